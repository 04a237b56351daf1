// The sign-on server against the simulated host, which recomputes every
// substitute and takes protected passwords apart with its own
// implementation: validation, host return codes, malformed replies, sign-on
// data, the central server's CCSID, password change and profile tokens.
#include <cstring>

#include "base/settings/PiAdSignonCacheKeys.hpp"
#include "base/settings/signon_cache_store.hpp"
#include "platform/return_codes.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "system_test_util.hpp"

namespace systest {
namespace {

using tqztest::HostSim;

// A test sets the simulated host's behaviour with hostSecurity or a command, runs an operation on
// a PiCoSystem, and checks both ends: the return code and the object's state here, and the logged
// requests and events there. A host setting can outlast the operation it was made for, so tests
// that go on afterwards take it back. The log grows during a test, so loops note a count first and
// wait for one event more. SetUp clears the sign-on cache store, so that no earlier record stands
// in for an exchange.
class SignonServer : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    tqz::config::SignonCacheStore::instance().clear();
  }
  // A resource sign-on: the decision asks the sign-on server itself.
  static void askSignonServer(PiCoSystem& system) {
    system.setResourceSignon(1);
    system.setResourceTextW(L"*SIGNON");
  }
  bool logged(unsigned int id) const {
    // The list is not cleared here, so a message issued earlier and still listed also counts.
    for (const PiSvMessage& m : PiSvMessage::getMessageList())
      if (m.getHelpID() == id) return true;
    return false;
  }
  std::vector<std::string> signonRequests(long long requestID) const {
    std::vector<std::string> out;
    // The request ID is not enough: the server ID 0xE009 keeps out requests sent to the host's
    // other servers.
    for (const std::string& line : requestsWithID(requestID))
      if (HostSim::number(line, "server_id") == 0xE009) out.push_back(line);
    return out;
  }
};

TEST_F(SignonServer, TheRightPasswordIsAcceptedAtEveryPasswordLevelAndAWrongOneRefused) {
  for (int level = 0; level <= 4; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    hostSecurity(level);
    SystemPtr system = makeSystem(nullptr, nullptr);
    const std::size_t before = host.events("signon_credentials").size();
    EXPECT_EQ(system->verifyUserIDPassword(kUser, kPassword), 0u);
    auto checks = host.waitForEvents("signon_credentials", before + 1);
    ASSERT_EQ(checks.size(), before + 1);
    EXPECT_EQ(HostSim::text(checks.back(), "ok"), "true");
    EXPECT_EQ(HostSim::bytes(checks.back(), "substitute"), HostSim::bytes(checks.back(), "expected"));
    // The encryption type follows the password level: 1 for levels 0 and 1, 3 for levels 2 and 3,
    // and 7 for level 4.
    EXPECT_EQ(HostSim::number(checks.back(), "encryption"), level < 2 ? 1 : level < 4 ? 3 : 7);
    // The object's own credentials are not those it was asked to check.
    wchar_t user[11];
    system->getUserIDW(user);
    EXPECT_STREQ(user, L"");
    EXPECT_EQ(system->verifyUserIDPassword(kUser, "Wrong999"), tqz::rc::kSignonPasswordIncorrect);
    EXPECT_TRUE(logged(1401));
  }
}

TEST_F(SignonServer, EveryOperationExchangesAttributesTwiceOnItsOwnConnection) {
  hostSecurity(2);
  SystemPtr system = makeSystem(nullptr, nullptr);
  ASSERT_EQ(system->verifyUserIDPassword(kUser, kPassword), 0u);
  // Waits for the connection to close, so that the whole exchange is in the log before requests
  // are counted.
  host.waitForEvents("close", 1);
  auto attributes = signonRequests(0x7003);
  auto signons = signonRequests(0x7004);
  ASSERT_EQ(attributes.size(), 2u);
  ASSERT_EQ(signons.size(), 1u);
  // Both attribute exchanges and the sign-on request carry the same connection number.
  EXPECT_EQ(HostSim::number(attributes[0], "conn"), HostSim::number(signons[0], "conn"));
  EXPECT_EQ(HostSim::number(attributes[1], "conn"), HostSim::number(signons[0], "conn"));
  EXPECT_EQ(HostSim::number(attributes[0], "length"), 52);
  // The connection is ended with the sign-on server's end-of-job request.
  auto ends = host.waitForEvents("end_template", 1);
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(HostSim::number(ends.back(), "server_id"), 0xE009);
}

TEST_F(SignonServer, HostReturnCodePairsBecomeTheirCodes) {
  // The two codes count together: 3 with 11 is 8002, while 3 with 13 is 8003. Different pairs may
  // also meet in one code, as 3/14 and 9/9 do in 8007.
  struct Case {
    int primary, secondary;
    unsigned int rc;
  } cases[] = {{1, 7, 8015}, {1, 8, 8004}, {2, 1, 8001}, {2, 2, 8011}, {3, 7, 8264}, {3, 8, 8263},
               {3, 11, 8002}, {3, 13, 8003}, {3, 14, 8007}, {5, 4, 8027}, {5, 9, 8026}, {6, 3, 8006},
               {6, 9, 8057}, {9, 9, 8007}};
  hostSecurity(2);
  SystemPtr system = makeSystem(nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.primary) + "/" + std::to_string(c.secondary));
    // The credentials sent are right, so the forced pair is the one reason for the result.
    host.command(R"("cmd": "signon", "force_rc": {"0x7004": [)" + std::to_string(c.primary) + ", " +
                 std::to_string(c.secondary) + "]}");
    EXPECT_EQ(system->verifyUserIDPassword(kUser, kPassword), c.rc);
  }
}

TEST_F(SignonServer, MalformedRepliesEndIn8006OrTheVerifyTokenMismatchWithoutHanging) {
  struct Case {
    const char* request;
    const char* mode;
    unsigned int rc;
  } cases[] = {{"0x7004", "short", 8006},    {"0x7004", "zero_ll", 8006},  {"0x7004", "past_end", 8006},
               {"0x7004", "wrong_ll", 8006}, {"0x7004", "bad_verify", 8019}, {"0x7003", "short", 8006},
               {"0x7003", "zero_ll", 8006}};
  // Levels 0 and 2 use different verify tokens, DES and SHA-1, so both ways through the sign-on
  // are covered.
  for (int level : {0, 2}) {
    hostSecurity(level);
    SystemPtr system = makeSystem(nullptr, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.request) + " " + c.mode + " level " + std::to_string(level));
      host.command(std::string(R"("cmd": "signon", "misreply": {")") + c.request + R"(": ")" + c.mode + R"("})");
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(system->verifyUserIDPassword(kUser, kPassword), c.rc);
      // A walk that stood still on a zero length, or a read waiting for bytes that never come,
      // would show as a long run.
      EXPECT_LT(elapsedMs(start), 5000);
      // The empty map takes the misreply back before the next case sets its own.
      host.command(R"("cmd": "signon", "misreply": {})");
    }
  }
}

// The whole token is checked, not a leading part of it: one changed bit in
// the first, a middle or the last byte of either kind is a mismatch.
TEST_F(SignonServer, AVerifyTokenWrongInAnyOneByteEndsIn8019) {
  struct Case {
    int level;  // 0: the 8-byte DES token, 2: the 20-byte SHA-1 token
    // With -1 the changed byte is index 7 of the 8-byte token and index 19 of the 20-byte one.
    int byte;   // negative: counted from the end
  } cases[] = {{0, 0}, {0, 4}, {0, -1}, {2, 0}, {2, 10}, {2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " byte " + std::to_string(c.byte));
    hostSecurity(c.level);
    SystemPtr system = makeSystem(nullptr, nullptr);
    host.command(R"("cmd": "signon", "misreply": {"0x7004": "bad_verify"}, "verify_byte": )" +
                 std::to_string(c.byte));
    EXPECT_EQ(system->verifyUserIDPassword(kUser, kPassword), tqz::rc::kSignonVerifyMismatch);
    host.command(R"("cmd": "signon", "misreply": {})");
    // The same object is accepted as soon as the host answers properly again, so a mismatch leaves
    // no lasting state in it.
    EXPECT_EQ(system->verifyUserIDPassword(kUser, kPassword), 0u);
  }
}

TEST_F(SignonServer, AResourceSignonKeepsTheHostsVersionCcsidAndDates) {
  hostSecurity(2);
  // 460032 is 0x070500. The values differ from one another so that a mix-up between fields would
  // be noticed.
  host.command(R"("cmd": "signon", "vrm": 460032, "ccsid": 273, "expires": {"TQZUSER": "2031-12-24"},)"
               R"( "failed": 2, "admin": {"indicator": 1, "type": 2})");
  SystemPtr system = makeSystem();
  askSignonServer(*system);
  ASSERT_EQ(system->signon(), 0u);
  EXPECT_TRUE(system->isValidated());
  unsigned long vrm = 0, ccsid = 0;
  EXPECT_EQ(system->getHostVRM(&vrm), 0u);
  EXPECT_EQ(vrm, 460032u);
  EXPECT_EQ(system->getHostCCSID(&ccsid), 0u);
  EXPECT_EQ(ccsid, 273u);
  _tqz_DateTime expires{};
  EXPECT_EQ(system->getPasswordExpireDate(&expires), 0u);
  EXPECT_EQ(expires.year, 2031);
  EXPECT_EQ(expires.month, 12);
  EXPECT_EQ(expires.day, 24);
  unsigned short failed = 0;
  EXPECT_EQ(system->getFailedSignons(&failed), 0u);
  EXPECT_EQ(failed, 2);
  _tqz_DateTime usage{}, function{}, hierarchy{};
  EXPECT_EQ(system->getAdminTimeStamps(&usage, &function, &hierarchy), 0u);
  EXPECT_EQ(usage.year, 2023);
  tqz_AppAdminInfoW info{};
  // The size is filled in by the caller before the call.
  info.size = sizeof info;
  EXPECT_EQ(system->getAppAdminInfoW(&info), 0u);
  EXPECT_STREQ(info.localizedProfileID, L"LOCPROF");
  EXPECT_EQ(info.adminProfileType, 2);
  // The national-language code finds the CCSID for the system.
  unsigned long nls = 0;
  EXPECT_EQ(PiAdSignonCacheKeys().getHostCCSID(system->getSystemName(), &nls), 0u);
  EXPECT_EQ(nls, 273u);
  // A second sign-on does not ask again.
  const std::size_t asked = signonRequests(0x7004).size();
  ASSERT_EQ(system->signon(), 0u);
  EXPECT_EQ(signonRequests(0x7004).size(), asked);
}

TEST_F(SignonServer, WithoutACcsidFromTheSignonServerTheCentralServerIsAsked) {
  hostSecurity(3);
  // The sign-on succeeds but brings no CCSID, which leaves the central server as the source. The
  // value set there, 1141, is the one the object must report in the end.
  host.command(R"("cmd": "signon", "send_ccsid": false)");
  host.command(R"("cmd": "central", "ccsid": 1141)");
  SystemPtr system = makeSystem();
  askSignonServer(*system);
  ASSERT_EQ(system->signon(), 0u);
  auto central = host.waitForEvents("central_attributes", 1);
  ASSERT_EQ(central.size(), 1u);
  // The same client CCSID that the sign-on request carries as 0x34b0.
  EXPECT_EQ(HostSim::number(central[0], "client_ccsid"), 13488);
  // The central server's connection was started with the user's credentials.
  bool started = false;
  for (const std::string& line : host.events("start_server"))
    started = started || HostSim::text(line, "ok") == "true";
  EXPECT_TRUE(started);
  unsigned long ccsid = 0;
  EXPECT_EQ(system->getHostCCSID(&ccsid), 0u);
  EXPECT_EQ(ccsid, 1141u);
}

TEST_F(SignonServer, TheHostCcsidIsSavedWithTheSystemForTheNextProcess) {
  hostSecurity(2);
  host.command(R"("cmd": "signon", "ccsid": 297, "vrm": 459776)");
  std::string name;
  {
    // The block destroys the first object before the checks. Only the system's name is carried out
    // of it, so the values found later cannot come from that object.
    SystemPtr system = makeSystem();
    askSignonServer(*system);
    ASSERT_EQ(system->signon(), 0u);  // persistence mode 0: the system is saved
    name = system->getSystemName();
  }
  // What a new process has: no sign-on record, the settings file.
  tqz::config::SignonCacheStore::instance().clear();
  unsigned long ccsid = 0;
  EXPECT_EQ(PiAdSignonCacheKeys().getHostCCSID(name.c_str(), &ccsid), 0u);
  EXPECT_EQ(ccsid, 297u);
  SystemPtr later = makeSystem();
  // Set back to 0 so that the next check cannot pass on the 297 left by the lookup above.
  ccsid = 0;
  // This object never signs on, so both values have to come from the saved settings. 459776 is
  // 0x070400.
  EXPECT_EQ(later->getHostCCSID(&ccsid), 0u);
  EXPECT_EQ(ccsid, 297u);
  unsigned long vrm = 0;
  EXPECT_EQ(later->getHostVRM(&vrm), 0u);
  EXPECT_EQ(vrm, 459776u);
}

TEST_F(SignonServer, HostMessagesOfASignonReachTheHistoryList) {
  hostSecurity(2);
  host.command(R"("cmd": "signon", "server_level": 5, "messages": [{"id": "CPF2345", "text": "PASSWORD EXPIRES SOON",)"
               R"( "severity": 30}])");
  SystemPtr system = makeSystem();
  askSignonServer(*system);
  ASSERT_EQ(system->signon(), 0u);
  auto signons = host.waitForEvents("get_signon", 1);
  // The request itself must ask for messages; the host's log shows that it did.
  EXPECT_EQ(HostSim::text(signons[0], "return_messages"), "true");
  // PiCoSystem::signon clears the list on success: look before it does.
  bool seen = false;
  PiSvMessage::clearMessageList();
  // The object is already validated from the sign-on above. Without forceValidate the next sign-on
  // would not ask the host and no message would arrive.
  system->security().forceValidate();
  ASSERT_EQ(system->security().signon(), 0u);
  for (const PiSvMessage& m : PiSvMessage::getMessageList()) {
    const std::wstring text = m.getText();
    if (text.find(L"PASSWORD EXPIRES SOON") != std::wstring::npos) {
      seen = true;
      // The host's severity 30 is kept as the message class.
      EXPECT_EQ(m.getMessageClass(), 30u);
      EXPECT_NE(text.find(L"CPF2345"), std::wstring::npos);
    }
  }
  EXPECT_TRUE(seen);
}

TEST_F(SignonServer, APasswordChangeAtEveryLevelIsTakenApartByTheHostAndUsedByTheNextConnect) {
  for (int level = 0; level <= 4; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    // The round before has changed the password, so this call must also give the user the original
    // one again, or the change below would be refused.
    hostSecurity(level);
    SystemPtr system = makeSystem();
    // Levels 0 and 1 allow ten characters at most, so the 15-character password is kept for level
    // 2 and up.
    const char* fresh = level < 2 ? "Newpw34" : "NeuesKennwort77";
    const std::size_t before = host.events("change_password").size();
    ASSERT_EQ(system->changePassword(kUser, kPassword, fresh), 0u);
    auto changes = host.waitForEvents("change_password", before + 1);
    ASSERT_EQ(changes.size(), before + 1);
    EXPECT_EQ(HostSim::text(changes.back(), "old_ok"), "true");
    std::string expected = fresh;
    // At levels 0 and 1 passwords are in upper case, so the host finds NEWPW34 where Newpw34 was
    // given.
    if (level < 2)
      for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(HostSim::text(changes.back(), "new_password"), expected);
    // The object holds the new password, not yet validated.
    wchar_t held[300];
    ASSERT_EQ(system->getPasswordW(held), 0u);
    // The object keeps the password as the caller wrote it, even at the levels where the host sees
    // upper case.
    EXPECT_EQ(PiNlWString::other(held), std::string(fresh));
    EXPECT_FALSE(system->isValidated());
    const std::size_t starts = host.events("start_server").size();
    // The change itself does not validate the object. This connect sends the new password, and the
    // host's acceptance of it does.
    ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
    auto started = host.waitForEvents("start_server", starts + 1);
    EXPECT_EQ(HostSim::text(started.back(), "ok"), "true");
    EXPECT_TRUE(system->isValidated());
    system->disconnect(kDatabase, 0);
  }
}

TEST_F(SignonServer, PasswordChangeRefusesItsArgumentsBeforeAnyExchange) {
  hostSecurity(2);
  SystemPtr system = makeSystem();
  EXPECT_EQ(system->changePasswordW(L"TQZUSER", L"Secret12", nullptr), tqz::rc::kNullPointer);
  EXPECT_TRUE(logged(4014));
  // Eleven characters, one over the limit for a user ID.
  EXPECT_EQ(system->changePasswordW(L"ELEVENCHARS", L"Secret12", L"x"), tqz::rc::kBadUserID);
  EXPECT_TRUE(logged(1421));
  // 257 characters are refused whatever the level, so this too needs nothing from the host.
  EXPECT_EQ(system->changePasswordW(L"TQZUSER", std::wstring(257, L'a').c_str(), L"x"),
            tqz::rc::kPasswordTooLong);
  // Neither a change request nor an attribute exchange was sent, so the refusals came before any
  // talk with the sign-on server.
  EXPECT_TRUE(signonRequests(0x7005).empty());
  EXPECT_TRUE(signonRequests(0x7003).empty());
  // Level 0 and 1 take ten characters at most.
  hostSecurity(0);
  EXPECT_EQ(system->changePasswordW(L"TQZUSER", L"Secret12", L"Elevenchars"), tqz::rc::kNewPasswordTooLong);
  // Only the change request is ruled out here. The limit depends on the host's password level,
  // which has to be learnt from the host first.
  EXPECT_TRUE(signonRequests(0x7005).empty());
  // The host refusing the old password.
  hostSecurity(2);
  EXPECT_EQ(system->changePasswordW(L"TQZUSER", L"NotTheOld1", L"Other77"), tqz::rc::kSignonPasswordIncorrect);
  // After the host's refusal the security object still names the user it concerned.
  EXPECT_STREQ(system->security().getErrorUserID(), "TQZUSER");
}

TEST_F(SignonServer, ProfileTokensNeedASignedOnObjectOrAToken) {
  hostSecurity(2);
  SystemPtr system = makeSystem();
  unsigned char token[32] = {};
  PiSvMessage::clearMessageList();
  EXPECT_EQ(system->generateProfileToken(1, 3600, nullptr, token), tqz::rc::kNotSignedOn);
  // Not being signed on is reported by the code alone, without a message.
  EXPECT_TRUE(PiSvMessage::getMessageList().empty());
  // The accepted connect is what makes the object signed on; after it the same call succeeds.
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  ASSERT_EQ(system->generateProfileToken(1, 3600, nullptr, token), 0u);
  auto issued = host.waitForEvents("profile_token_issued", 1);
  ASSERT_EQ(issued.size(), 1u);
  // A token may contain zero bytes, so the string is built with its length of 32.
  EXPECT_EQ(HostSim::bytes(issued[0], "token"), std::string(reinterpret_cast<char*>(token), 32));
  auto asked = host.events("profile_token");
  EXPECT_EQ(HostSim::number(asked[0], "timeout"), 3600);
  // At password level 2 the request carries a password substitute, type 3. The renewal below
  // offers the token instead and is marked as type 2.
  EXPECT_EQ(HostSim::number(asked[0], "encryption"), 3);
  // A token gives a new one.
  unsigned char renewed[32] = {};
  ASSERT_EQ(system->generateProfileToken(2, 60, token, renewed), 0u);
  EXPECT_NE(std::memcmp(token, renewed, 32), 0);
  EXPECT_EQ(HostSim::number(host.waitForEvents("profile_token", 2)[1], "encryption"), 2);
  // A host of server level 1 gives none.
  host.command(R"("cmd": "signon", "server_level": 1)");
  EXPECT_EQ(system->generateProfileToken(1, 60, nullptr, renewed), tqz::rc::kRequestNotSupported);
}

TEST_F(SignonServer, APasswordExpiringWithinTheWarningIntervalIsAWarningAndKeptWhenItIsOff) {
  hostSecurity(2);
  char soon[16];
  const std::time_t in3Days = std::time(nullptr) + 3 * 86400;
  // The date carries no time of day, so the days left are counted by date and come to 3.
  std::strftime(soon, sizeof soon, "%Y-%m-%d", std::localtime(&in3Days));
  host.command(std::string(R"("cmd": "signon", "expires": {"TQZUSER": ")") + soon + R"("})");
  SystemPtr system = makeSystem(nullptr, nullptr);
  // The warning is a return code other than 0, yet the credentials are accepted: the object,
  // created without any, holds the password afterwards.
  EXPECT_EQ(system->security().validateW(L"TQZUSER", L"Secret12", nullptr), tqz::rc::kPasswordExpiresSoon);
  wchar_t held[300];
  system->getPasswordW(held);
  EXPECT_STREQ(held, L"Secret12");
  EXPECT_EQ(system->security().getDaysRemainingW(L"TQZUSER"), 3u);
  // The interval is now shorter than the 3 days left, so the same password validates with 0. An
  // interval of 0 switches the warning off altogether.
  ASSERT_EQ(PiSySecurityConfig().setWarningDays(2), 0u);
  EXPECT_EQ(system->security().validateW(L"TQZUSER", L"Secret12", nullptr), 0u);
  ASSERT_EQ(PiSySecurityConfig().setWarningDays(0), 0u);
  EXPECT_EQ(system->security().validateW(L"TQZUSER", L"Secret12", nullptr), 0u);
}

}  // namespace
}  // namespace systest

namespace systest {
namespace {

TEST_F(SignonServer, AdministrationDatesTheHostDidNotReportGive8050) {
  hostSecurity(2);
  host.command(R"("cmd": "signon", "admin": {"indicator": 0, "type": 1, "hierarchy": ""})");
  SystemPtr system = makeSystem();
  askSignonServer(*system);
  ASSERT_EQ(system->signon(), 0u);
  _tqz_DateTime usage{}, function{}, hierarchy{};
  // One missing date fails the whole call, and the dates that are known are not handed out either.
  EXPECT_EQ(system->getAdminTimeStamps(&usage, &function, &hierarchy), tqz::rc::kAdminDateUnknown);
  EXPECT_EQ(usage.year, 0);  // nothing written
  // A null pointer for one of the dates is refused with message 4014.
  EXPECT_EQ(system->getAdminTimeStamps(nullptr, &function, &hierarchy), tqz::rc::kNullPointer);
  EXPECT_TRUE(logged(4014));
}

}  // namespace
}  // namespace systest
