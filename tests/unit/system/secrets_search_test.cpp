// With the detail trace and the history log on, sign on through the sign-on
// server, connect, change the password and verify credentials at every host
// password level; then neither file nor the settings file may hold the
// password (in any of its encodings), a substitute or a protected password.
// The secrets are taken from the simulated host's log of the requests.
#include <algorithm>
#include <cctype>

#include "base/settings/signon_cache_store.hpp"
#include "base/trace/PiSvRuntimeConfig.hpp"
#include "platform/return_codes.hpp"
#include "support/test_support.hpp"
#include "system_test_util.hpp"

namespace systest {
namespace {

using tqztest::HostSim;

std::string hexOf(const std::string& bytes, bool upper) {
  static const char* const kDigits[2] = {"0123456789abcdef", "0123456789ABCDEF"};
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[upper][c >> 4]);
    out.push_back(kDigits[upper][c & 15]);
  }
  return out;
}

std::string utf16(const std::string& ascii, bool bigEndian) {
  std::string out;
  for (char c : ascii) {
    if (bigEndian) out.push_back('\0');
    out.push_back(c);
    if (!bigEndian) out.push_back('\0');
  }
  return out;
}

std::string utf32(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += std::string(1, c) + std::string(3, '\0');
  return out;
}

// The bodies of the items of a request's data with the given code points.
std::vector<std::string> itemsOf(const std::string& data, std::initializer_list<unsigned> codePoints) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at + 6 <= data.size()) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    const std::size_t ll = (std::size_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    const unsigned cp = (p[4] << 8) | p[5];
    if (ll < 6 || at + ll > data.size()) break;
    if (std::find(codePoints.begin(), codePoints.end(), cp) != codePoints.end())
      out.push_back(data.substr(at + 6, ll - 6));
    at += ll;
  }
  return out;
}

class SecretsSearch : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    tqz::config::SignonCacheStore::instance().clear();
    const std::string dir = tqztest::makeTempDir("secrets");
    tracePath_ = dir + "/detail.csv";
    historyPath_ = dir + "/history.csv";
    tqz::trace::QueueSettings settings;
    ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, tracePath_, settings));
    ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::HistoryLog, historyPath_, settings));
    tqz::trace::startGlobalTraceObjects();
  }
  std::string tracePath_, historyPath_;
};

TEST_F(SecretsSearch, NoPasswordSubstituteOrProtectedPasswordReachesTraceHistoryOrSettings) {
  const char* const kNew[5] = {"Chg0pw", "Chg1pw", "Changed2pw", "Changed3pw", "Changed4pw"};
  for (int level = 0; level <= 4; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    hostSecurity(level, R"(, "force_rc": null)");
    host.command(R"("cmd": "signon", "server_level": 5, "messages": [{"id": "CPI0001", "text": "WELCOME"}])");
    SystemPtr system = makeSystem();
    system->setResourceSignon(1);
    system->setResourceTextW(L"*SIGNON");
    ASSERT_EQ(system->signon(), 0u);
    ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
    EXPECT_EQ(system->verifyUserIDPassword(kUser, "Wrong0pw"), tqz::rc::kSignonPasswordIncorrect);
    ASSERT_EQ(system->changePassword(kUser, kPassword, kNew[level]), 0u);
    ASSERT_EQ(system->disconnect(kDatabase, 0), 0u);
    // The next connect signs on with the new password; the host knows the
    // old one again for the next level.
    ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
    ASSERT_EQ(system->disconnect(kDatabase, 0), 0u);
  }

  std::vector<std::string> secrets;
  for (const std::string& text : {std::string(kPassword), std::string("SECRET12"), std::string("Wrong0pw")}) {
    secrets.push_back(text);
    secrets.push_back(utf16(text, true));
    secrets.push_back(utf16(text, false));
    secrets.push_back(utf32(text));
  }
  for (const char* text : kNew) {
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& t : {std::string(text), upper}) {
      secrets.push_back(t);
      secrets.push_back(utf16(t, true));
      secrets.push_back(utf32(t));
    }
  }
  std::size_t fromRequests = 0;
  for (const std::string& line : host.events("request")) {
    const long long id = HostSim::number(line, "request_id");
    if (id != 0x7002 && id != 0x7004 && id != 0x7005 && id != 0x7007) continue;
    for (const std::string& item : itemsOf(HostSim::bytes(line, "data"), {0x1105, 0x110C, 0x110D, 0x1115})) {
      secrets.push_back(item);
      ++fromRequests;
    }
  }
  EXPECT_GE(fromRequests, 5u * 5u);  // substitutes and protected passwords of every level

  const std::string trace = tqztest::readFile(tracePath_);
  const std::string history = tqztest::readFile(historyPath_);
  const std::string settings = tqztest::readFile(tqztest::homeDir() + "/.TalvexAccess/tqz_userprefs.ini");
  // The files were written: the searches below look at real content.
  EXPECT_NE(trace.find("sock::getSignonInfo send"), std::string::npos);
  EXPECT_NE(trace.find("send:"), std::string::npos);
  EXPECT_NE(history.find("WELCOME"), std::string::npos);
  EXPECT_NE(history.find("1401"), std::string::npos);
  EXPECT_FALSE(settings.empty());
  struct File {
    const char* name;
    const std::string& text;
  } files[] = {{"detail trace", trace}, {"history log", history}, {"settings", settings}};
  for (const File& f : files) {
    for (const std::string& secret : secrets) {
      ASSERT_FALSE(secret.empty());
      for (const std::string& form : {secret, hexOf(secret, true), hexOf(secret, false)})
        EXPECT_EQ(f.text.find(form), std::string::npos) << f.name << " holds " << hexOf(secret, true);
    }
  }
}

}  // namespace
}  // namespace systest
