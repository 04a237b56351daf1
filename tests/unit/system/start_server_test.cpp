// The start-server exchange of a new connection, against the simulated
// host, which recomputes each substitute with its own implementation.
#include "platform/return_codes.hpp"
#include "signon/PiSySocket.hpp"
#include "system_test_util.hpp"

namespace systest {
namespace {

using tqztest::HostSim;

// Connects system objects to the simulated host's database service and checks return codes,
// messages and the events the host logs. The host's password rules are set before connect, because
// the whole exchange under test runs inside that call. Where a test reads events it waits for them
// first, then judges their count, order or bytes. The last two tests need no host: they hand raw
// bytes and code pairs straight to the reply parser and the return code mapper.
class StartServer : public SystemTest {};

TEST_F(StartServer, DatabaseConnectCarriesTheSubstituteTheHostExpectsAtEachLevel) {
  for (int level = 0; level <= 4; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    hostSecurity(level);
    SystemPtr system = makeSystem();
    // The host's log keeps growing over the passes of this loop, so the count is taken before
    // connecting. Waiting for one more than that makes the last event the one that belongs to this
    // level.
    const std::size_t before = host.events("start_server").size();
    ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
    auto seeds = host.waitForEvents("seed_exchange", before + 1);
    auto starts = host.waitForEvents("start_server", before + 1);
    ASSERT_EQ(starts.size(), before + 1);
    const std::string& start = starts.back();
    EXPECT_EQ(HostSim::text(start, "ok"), "true");
    EXPECT_EQ(HostSim::text(start, "user"), "TQZUSER");
    // Two empty byte strings would compare equal below, so emptiness is ruled out first.
    EXPECT_FALSE(HostSim::bytes(start, "substitute").empty());
    EXPECT_EQ(HostSim::bytes(start, "substitute"), HostSim::bytes(start, "expected"));
    // The level picks the type and, with it, the substitute's length. Level 3 is not below 2 but
    // is below 4, so it gives type 3 and 20 bytes; level 1 gives type 1 and 8 bytes, level 4 type
    // 7 and 64.
    const long long type = level < 2 ? 1 : level < 4 ? 3 : 7;
    EXPECT_EQ(HostSim::number(start, "encryption"), type);
    EXPECT_EQ(HostSim::bytes(start, "substitute").size(), level < 2 ? 8u : level < 4 ? 20u : 64u);
    // 99 is no level this loop uses, so a call that returned 0 without filling the variable would
    // be noticed.
    unsigned int known = 99;
    EXPECT_EQ(system->getHostPasswordLevel(&known), 0u);
    EXPECT_EQ(known, static_cast<unsigned int>(level));
    EXPECT_EQ(system->disconnect(kDatabase, 0), 0u);
  }
}

TEST_F(StartServer, SeedExchangeComesBeforeTheStartServerRequestOnTheSameConnection) {
  hostSecurity(2);
  SystemPtr system = makeSystem();
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  auto requests = host.waitForEvents("request", 2);
  // Stops here if fewer than two requests arrived, since both are indexed below.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(HostSim::number(requests[0], "request_id"), 0x7001);
  EXPECT_EQ(HostSim::number(requests[0], "server_id"), 0xE004);
  EXPECT_EQ(HostSim::number(requests[1], "request_id"), 0x7002);
  EXPECT_EQ(HostSim::number(requests[0], "conn"), HostSim::number(requests[1], "conn"));
}

TEST_F(StartServer, WrongPasswordGives8002WithItsMessage) {
  hostSecurity(2);
  // Declared ahead of the system object that is given its address, so that it is destroyed after
  // it.
  RecordingCallback callback;
  SystemPtr system = makeSystem(kUser, "NotTheOne");
  system->setStatusCallback(&callback);
  EXPECT_EQ(system->connect(kDatabase, nullptr), tqz::rc::kSignonPasswordIncorrect);
  bool logged = false;
  for (const PiSvMessage& m : PiSvMessage::getMessageList()) logged = logged || m.getHelpID() == 1401;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(callback.saw(1401));
  // The refused credentials are not taken as signed on: they can be mended.
  EXPECT_FALSE(system->isValidated());
  EXPECT_EQ(system->setPassword(kPassword), 0u);
  EXPECT_EQ(system->connect(kDatabase, nullptr), 0u);
}

TEST_F(StartServer, PasswordLevelFiveIsRefusedBeforeAnyStartServerRequest) {
  hostSecurity(5);
  SystemPtr system = makeSystem();
  EXPECT_EQ(system->connect(kDatabase, nullptr), tqz::rc::kPasswordLevelOrConversion);
  // That no start-server request was sent can only be judged once the connection is over, hence
  // the wait for its close.
  host.waitForEvents("close", 1);
  EXPECT_EQ(requestsWithID(0x7001).size(), 1u);
  EXPECT_TRUE(requestsWithID(0x7002).empty());
}

TEST_F(StartServer, ACredentialFailureIsNotRetriedWhenNoPromptCouldCureIt) {
  hostSecurity(2);
  SystemPtr system = makeSystem(kUser, "wrong");
  EXPECT_EQ(system->connect(kDatabase, nullptr), tqz::rc::kSignonPasswordIncorrect);
  host.waitForEvents("start_server", 1);
  EXPECT_EQ(host.events("start_server").size(), 1u);
}

TEST_F(StartServer, ShortOrMalformedSeedRepliesGive8006) {
  for (int cut : {22, 28}) {
    SCOPED_TRACE(cut);
    // The text is appended to the host's security command and so begins with a comma, as in: ,
    // "seed_length": 22.
    hostSecurity(2, R"(, "seed_length": )" + std::to_string(cut));
    SystemPtr system = makeSystem();
    EXPECT_EQ(system->connect(kDatabase, nullptr), tqz::rc::kSignonMalformedReply);
  }
}

TEST_F(StartServer, ALeadingDigitPasswordAtLevelZeroIsSentWithQInFront) {
  // The host is told the password without the Q. The Q itself is not looked at here; the host
  // accepting the connection is the sign that both sides derived the same substitute.
  host.command(R"("cmd": "security", "level": 0, "users": {"TQZUSER": "1abc"})");
  SystemPtr system = makeSystem(kUser, "1abc");
  EXPECT_EQ(system->connect(kDatabase, nullptr), 0u);
}

TEST(StartServerReplies, ItemWalkStopsAtABadLengthWithoutReadingPastTheReply) {
  // Header (total 36), return codes 0/0, then an item claiming 200 bytes.
  unsigned char reply[36] = {0, 0, 0, 36, 0, 0, 0xE0, 0x04};
  reply[17] = 4;
  // The item begins at byte 24, and its length is big-endian, so 200 goes into the fourth byte.
  // Only 36 - 24 = 12 bytes are left for it.
  reply[24 + 3] = 200;
  reply[24 + 5] = 0x04;
  reply[24 + 4] = 0x11;
  tqz::signon::StartServerReply parsed;
  // The return value and the malformed flag are separate answers: return codes 0/0 still give 0
  // here, and only the flag tells of the bad item. A caller has to look at both.
  EXPECT_EQ(tqz::signon::parseStartServerReply(reply, sizeof reply, parsed), 0u);
  EXPECT_TRUE(parsed.malformed);
  // 23 is one byte short of the 24 that reach to the end of the return codes, so this time the
  // call itself fails.
  EXPECT_EQ(tqz::signon::parseStartServerReply(reply, 23, parsed), tqz::rc::kSignonMalformedReply);
  reply[3] = 40;  // declared length beyond the bytes
  EXPECT_EQ(tqz::signon::parseStartServerReply(reply, sizeof reply, parsed), tqz::rc::kSignonMalformedReply);
}

TEST(StartServerReplies, HostReturnCodesMapAsTheSignOnServerTableSays) {
  struct Case {
    std::uint16_t primary, secondary;
    unsigned int rc;
  } cases[] = {{0, 9, 0},       {1, 7, 8015},    {1, 8, 8004},    {1, 2, 8006},    {2, 1, 8001},
               {2, 2, 8011},    {2, 9, 8007},    {3, 7, 8264},    {3, 8, 8263},    {3, 11, 8002},
               {3, 12, 8270},   {3, 13, 8003},   {3, 14, 8007},   {3, 20, 8007},   {5, 4, 8027},
               {5, 1, 8026},    {6, 3, 8006},    {6, 4, 8006},    {6, 9, 8057},    {6, 14, 8058},
               {6, 16, 8007},   {7, 0, 8007}};
  // A primary code of 0 counts as success even with secondary 9. Secondary codes without an entry
  // of their own share a general code, as 3/20 and 2/9 do with 8007.
  for (const Case& c : cases)
    EXPECT_EQ(tqz::signon::mapHostRC(c.primary, c.secondary, false), c.rc) << c.primary << "/" << c.secondary;
  // The third argument changes the meaning of a pair: 2/1 is 8001 in the table above, where it is
  // false, and 8058 here.
  EXPECT_EQ(tqz::signon::mapHostRC(2, 1, true), 8058u);
}

}  // namespace
}  // namespace systest
