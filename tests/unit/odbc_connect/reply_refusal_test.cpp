// What a connect must refuse: a reply of the sign-on or start-server
// exchanges that answers no request of ours, a malformed sign-on reply (a
// protocol failure, never a wrong password), and a connection string with
// a brace or quote left open, refused before anything reaches the host.
#include <string>

#include "connect_fixture.hpp"

namespace connecttest {
namespace {

void expectRefused(SQLHDBC h, const char* state, SQLINTEGER native) {
  const auto d = diagnostics(SQL_HANDLE_DBC, h);
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0].state, state);
  EXPECT_EQ(d[0].native, native);
}

struct Step {
  const char* name;
  unsigned int port;
  int after;  // replies of that connection that go out untouched first
  bool changePassword;
};

TEST_F(ConnectTest, AReplyWhoseCorrelationIdNamesNoRequestIsRefused) {
  const Step steps[] = {
      {"seed exchange", 8471, 0, false},
      {"start server", 8471, 1, false},
      {"sign-on attributes of a password change", 8476, 0, true},
      {"password change", 8476, 1, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    host.command(R"("cmd": "clear")");
    host.misbehave(s.port, "bad_correlation", 1, R"("value": "00000007", "after": )" + std::to_string(s.after));
    std::string text = baseString() + "TIMEOUT=20;LOGINTIMEOUT=30;";
    if (s.changePassword) text += "NEWPWD=Newpass9;";
    SQLHDBC h = newConnection();
    EXPECT_EQ(driverConnect(h, text), SQL_ERROR);
    expectRefused(h, "08S01", 8416);
    // The host closed nothing: the driver ended the link after the reply.
    const auto d = diagnostics(SQL_HANDLE_DBC, h);
    ASSERT_FALSE(d.empty());
    EXPECT_NE(d[0].text.find("The driver closed the connection after a reply from the host that it could not trust"),
              std::string::npos)
        << d[0].text;
    EXPECT_EQ(d[0].text.find("The host closed"), std::string::npos) << d[0].text;
    EXPECT_EQ(conn(h).systemHandle, 0u);
  }
  host.command(R"("cmd": "clear")");
  security(2);  // whatever the change left
  EXPECT_EQ(driverConnect(newConnection(), baseString()), SQL_SUCCESS);
}

TEST_F(ConnectTest, AMalformedSignOnReplyIsALinkFailureNotABadPassword) {
  struct Case {
    const char* name;
    const char* spoil;
    const char* mend;
  };
  const Case cases[] = {
      {"seed reply cut inside its template", R"("cmd": "security", "seed_length": 24)",
       R"("cmd": "security", "seed_length": null)"},
      // The sign-on server is met by a password change.
      {"sign-on attributes reply cut short", R"("cmd": "signon", "misreply": {"0x7003": "short"})",
       R"("cmd": "signon", "misreply": {})"},
      {"password change reply cut short", R"("cmd": "signon", "misreply": {"0x7005": "short"})",
       R"("cmd": "signon", "misreply": {})"},
      {"password change item of length zero", R"("cmd": "signon", "misreply": {"0x7005": "zero_ll"})",
       R"("cmd": "signon", "misreply": {})"},
      {"password change item past the end", R"("cmd": "signon", "misreply": {"0x7005": "past_end"})",
       R"("cmd": "signon", "misreply": {})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.command(c.spoil);
    security(2);  // a change that went through is undone
    SQLHDBC h = newConnection();
    EXPECT_EQ(driverConnect(h, baseString() + "TIMEOUT=20;LOGINTIMEOUT=30;NEWPWD=Newpass9;"), SQL_ERROR);
    const std::string state = firstState(SQL_HANDLE_DBC, h);
    EXPECT_TRUE(state == "08S01" || state == "08001") << state;
    host.command(c.mend);
  }
  security(2);
  EXPECT_EQ(driverConnect(newConnection(), baseString()), SQL_SUCCESS);
}

TEST_F(ConnectTest, AConnectionStringWithABraceOrQuoteLeftOpenIsRefusedBeforeAnySignOn) {
  const std::string system = "SYSTEM=" + host.address() + ";";
  const std::string user = "UID=" + std::string(kUser) + ";";
  // The message names the character where the pair that is left open
  // begins, counted from 1, and never the value (a password here).
  const struct {
    std::string text;
    std::size_t position;
  } cases[] = {
      {system + "PWD={" + kPassword + ";" + user, system.size() + 1},
      {system + "PWD=\"" + kPassword + ";" + user, system.size() + 1},
      {system + user + "PWD='" + kPassword, system.size() + user.size() + 1},
      {user + "DESC={a}};" + system + "PWD=" + kPassword + ";", user.size() + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SQLHDBC h = newConnection();
    EXPECT_EQ(driverConnect(h, c.text), SQL_ERROR);
    expectRefused(h, "HY000", 30137);
    const auto d = diagnostics(SQL_HANDLE_DBC, h);
    ASSERT_FALSE(d.empty());
    EXPECT_NE(d[0].text.find("not well formed at character " + std::to_string(c.position) + "."), std::string::npos)
        << d[0].text;
    EXPECT_EQ(d[0].text.find(kPassword), std::string::npos) << d[0].text;
  }
  EXPECT_TRUE(host.events("accept").empty());
}

}  // namespace
}  // namespace connecttest
