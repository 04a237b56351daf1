// The XA transport against the simulated host's database server: the bytes
// of every request as the host reads them, the host's codes with their sign,
// prepared transactions recovered on another connection, recover bounded by
// the caller's array, the scrambled open string and its keys from the
// settings, and the switch itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/service/PiSvMessage.hpp"
#include "base/settings/PiCfStorage.hpp"
#include "platform/build_config.hpp"
#include "support/hostsim.hpp"
#include "support/message_files.hpp"
#include "support/test_support.hpp"
#include "tqzco.h"
#include "tqzxa.h"
#include "xa/XA_Map.hpp"
#include "xa/xa_open_string.hpp"
#include "xa/xa_scramble_keys.hpp"

namespace {

using tqztest::HostSim;
// Lower case on purpose: the host reports this user as TQZUSER, which shows the ID was put in
// capitals on the way.
constexpr const char* kUser = "tqzuser";
constexpr const char* kPassword = "Secret12";

// Puts gtrid and bqual back to back in data: "tx-one" and "b" give lengths 6 and 1 and the bytes
// "tx-oneb". Together they must fit in data, which is not checked here. The bytes behind them stay
// zero, and the recover test relies on that when it compares all 128.
XID makeXid(long format, const std::string& gtrid, const std::string& bqual) {
  XID x{};
  x.formatID = format;
  x.gtrid_length = static_cast<long>(gtrid.size());
  x.bqual_length = static_cast<long>(bqual.size());
  std::memcpy(x.data, gtrid.data(), gtrid.size());
  std::memcpy(x.data + gtrid.size(), bqual.data(), bqual.size());
  return x;
}

std::string hexOf(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  // The loop variable is unsigned so that bytes from 0x80 up do not become negative table indexes.
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The scrambling's default keys, used when the settings name none.
const std::string kDefaultMask = hexOf("QRHZNDK4");
// Already in hex, unlike the mask, which is converted from its eight characters. Both end up as
// sixteen digits for eight key bytes.
const std::string kDefaultAdder = "5c2e9b13a47f0d68";

// The scrambled forms of the plain strings as the Python reading of the
// scheme makes them, in hex.
std::vector<std::string> oracleScrambled(const std::string& maskHex, const std::string& adderHex,
                                         const std::vector<std::string>& plains) {
  // The plain strings travel in hex because they may hold NUL bytes and quotes, which do not
  // survive as command arguments.
  std::vector<std::string> args{maskHex, adderHex};
  for (const std::string& p : plains) args.push_back(hexOf(p));
  std::vector<std::string> out;
  std::string text = tqztest::runPython("tests/unit/xa/xa_scramble.py", args);
  // One line comes back for each plain string. An empty line is kept as an empty entry so that
  // results stay at the index of their input; text behind the last newline is dropped.
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    out.push_back(text.substr(at, nl - at));
  return out;
}

// A value of the user's "XA" settings key.
void storeXaSetting(const char* name, const std::string& value) {
  // A failed ASSERT leaves only this helper, so the test that called it runs on, though it is
  // marked as failed.
  ASSERT_EQ(PiCfStorage().writeStringToStorage(TQZCF_TARGET_CURRENT_USER,
                                               "Software\\QEV\\Quenlar Express\\CurrentVersion\\XA", name,
                                               value.c_str(), TQZCF_NON_VOLATILE),
            0u);
}

tqz::xa::ScrambleKeys keysOf(const std::string& maskHex, const std::string& adderHex) {
  tqz::xa::ScrambleKeys keys{};
  // The keys are plain ASCII hex digits, so widening them character by character is enough for the
  // wide-string parser.
  const std::wstring m(maskHex.begin(), maskHex.end()), a(adderHex.begin(), adderHex.end());
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(tqz::xa::parseScrambleKey(m.c_str(), keys.mask));
  EXPECT_TRUE(tqz::xa::parseScrambleKey(a.c_str(), keys.adder));
  return keys;
}

// Each test gets its own simulated host, while the map of RMIDs is shared by the whole process.
// Whatever a test leaves recorded would be seen by the tests that expect the map to be empty, so
// open() and connectedSystem() note what TearDown has to release. RMIDs added with tqzXA_addRMID
// are not noted; the test deletes those itself.
class XA : public ::testing::Test {
 protected:
  void SetUp() override {
    tqztest::installMessageFiles();
    ASSERT_TRUE(host.running());
    host.command(R"("cmd": "security", "level": 2, "users": {")" + std::string(kUser) + R"(": ")" + kPassword +
                 R"("})");
  }
  void TearDown() override {
    // The info string must not be null, since close refuses that even for a known RMID. Results
    // are ignored here because this is only cleanup.
    for (int rmid : opened_) tqzXA_close(const_cast<char*>(""), rmid, 0);
    for (unsigned long h : systems_) tqzCO_DeleteSystem(h);
  }

  std::string plain(const std::string& database = "") const {
    // The password is quoted so that it could hold a semicolon. Without a database the DATABASE
    // field is left out altogether, not sent empty.
    std::string s = "SYSTEM=" + host.address() + ";UID=" + kUser + ";PWD=\"" + kPassword + "\";";
    if (!database.empty()) s += "DATABASE=" + database + ";";
    return s;
  }
  // The plain string tqzXA_addRMID scrambles: the system object keeps the
  // user ID in capitals.
  std::string handedOut(const std::string& database = "") const {
    std::string s = plain(database);
    s.replace(s.find(kUser), std::strlen(kUser), "TQZUSER");
    return s;
  }
  // Takes the string by value because the XA interface wants a writable char pointer. Only an RMID
  // that really opened is noted for TearDown.
  int open(int rmid, std::string info) {
    int rc = tqzXA_open(&info[0], rmid, TMNOFLAGS);
    if (rc == XA_OK) opened_.push_back(rmid);
    return rc;
  }
  void close(int rmid) {
    EXPECT_EQ(tqzXA_close(const_cast<char*>(""), rmid, TMNOFLAGS), XA_OK);
    // Forgetting the RMID here keeps TearDown from closing it a second time.
    opened_.erase(std::remove(opened_.begin(), opened_.end(), rmid), opened_.end());
  }
  // A system object of the C interface, connected to the database server as
  // the driver's connection is.
  unsigned long connectedSystem() {
    unsigned long h = 0;
    EXPECT_EQ(tqzCO_CreateSystem(host.address().c_str(), &h), 0u);
    EXPECT_EQ(tqzCO_SetUserIDEx(h, kUser), 0u);
    EXPECT_EQ(tqzCO_SetPassword(h, kPassword), 0u);
    EXPECT_EQ(tqzCO_Connect(h, 5, 0), 0u);
    systems_.push_back(h);
    return h;
  }
  // An empty name selects every XA request. The host's order is kept, so back() is the latest one.
  std::vector<std::string> xaRequests(const std::string& name = "") const {
    std::vector<std::string> out;
    for (const std::string& line : host.events("xa_request"))
      if (name.empty() || HostSim::text(line, "name") == name) out.push_back(line);
    return out;
  }

  // TearDown runs before the members are destroyed, so the host is still there while RMIDs are
  // closed and systems deleted.
  HostSim host;
  std::vector<int> opened_;
  std::vector<unsigned long> systems_;
};

TEST_F(XA, OpenWithoutADatabaseSendsTheShortExchange) {
  ASSERT_EQ(open(7, plain()), XA_OK);
  auto exchanges = host.waitForEvents("xa_exchange", 1);
  ASSERT_EQ(exchanges.size(), 1u);
  // 58 bytes is the exchange without a database name; the next test but one gets 84 with one.
  EXPECT_EQ(HostSim::number(exchanges[0], "length"), 58);
  EXPECT_EQ(HostSim::text(exchanges[0], "layout_ok"), "true") << HostSim::text(exchanges[0], "problems");
  EXPECT_EQ(HostSim::text(exchanges[0], "database"), "");
  EXPECT_EQ(HostSim::text(host.events("start_server").back(), "user"), "TQZUSER");
}

TEST_F(XA, OpenWithOnlyASystemNameSetsNoUserAndFailsWhereTheHostWantsOne) {
  // Nothing to sign on with: the connect is tried as the system stands and
  // the host refuses it; no RMID is kept.
  EXPECT_EQ(open(7, "SYSTEM=" + host.address() + ";"), XAER_RMFAIL);
  // Zero holds only because earlier tests released their RMIDs too.
  EXPECT_EQ(tqz::xa::XA_Map::instance().size(), 0u);
  // The refusal comes at sign-on, before any XA exchange is sent.
  EXPECT_TRUE(host.events("xa_exchange").empty());
}

TEST_F(XA, DatabaseNameGoesInEbcdicCutTo18Characters) {
  // The name has 30 characters; the host must see the first 18, A to R. The length grows from 58
  // to 84, which is 18 bytes of name and 8 around it.
  ASSERT_EQ(open(8, plain("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123")), XA_OK);
  auto exchanges = host.waitForEvents("xa_exchange", 1);
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(HostSim::number(exchanges[0], "length"), 84);
  EXPECT_EQ(HostSim::text(exchanges[0], "layout_ok"), "true") << HostSim::text(exchanges[0], "problems");
  EXPECT_EQ(HostSim::text(exchanges[0], "database"), "ABCDEFGHIJKLMNOPQR");
  auto starts = host.events("start_server");
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(HostSim::text(starts.back(), "ok"), "true");
}

TEST_F(XA, OpenRefusesWhatItCannotUseAndFailsWhenTheHostDoes) {
  // Arguments that cannot be used give XAER_INVAL, a refusal by the host gives XAER_RMFAIL. The
  // calls bypass open() because none of them is meant to succeed.
  EXPECT_EQ(tqzXA_open(nullptr, 9, 0), XAER_INVAL);
  std::string info = plain();
  EXPECT_EQ(tqzXA_open(&info[0], 0, 0), XAER_INVAL);  // RMID 0
  std::string noSystem = "UID=x;";
  EXPECT_EQ(tqzXA_open(&noSystem[0], 9, 0), XAER_INVAL);
  // The wrong password: the start-server exchange fails, no RMID is kept.
  std::string wrong = "SYSTEM=" + host.address() + ";UID=" + kUser + ";PWD=\"nope\";";
  EXPECT_EQ(tqzXA_open(&wrong[0], 9, 0), XAER_RMFAIL);
  EXPECT_EQ(tqz::xa::XA_Map::instance().size(), 0u);
}

// The flags and options of one start and the request length they must give. A bare start takes 206
// bytes; RMTO and RMLK add 10 each and LCS adds 7, so all three make 206 + 10 + 10 + 7 = 233.
struct StartCase {
  long flags;
  unsigned opts;
  long long length;
  int parameters;
};

TEST_F(XA, StartSendsEachFlagAndOptionCombinationAsTheHostExpects) {
  const unsigned long system = connectedSystem();
  const StartCase cases[] = {
      {TMNOFLAGS, 0, 206, 3},
      {TMNOFLAGS, TQZXA_OPT_RMTO, 216, 4},
      {TMNOFLAGS, TQZXA_OPT_RMLK, 216, 4},
      {TMNOFLAGS, TQZXA_OPT_LCS, 213, 4},
      {TMNOFLAGS, TQZXA_OPT_RMTO | TQZXA_OPT_RMLK | TQZXA_OPT_LCS, 233, 6},
      {TMJOIN, TQZXA_OPT_RMTO | TQZXA_OPT_RMLK | TQZXA_OPT_LCS, 233, 6},
      {TMRESUME, TQZXA_OPT_RMLK, 216, 4},
      {TMNOFLAGS, TQZXA_OPT_DBN | TQZXA_OPT_TMN, 206, 3},  // names never travel with start
  };
  int rmid = 100;
  for (const StartCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.flags) + "/" + std::to_string(k.opts));
    // The values are filled in for every row, while opts alone says which of them count. A value
    // sent without its bit would change the request length.
    tqzXA_addRMID_Options options{};
    options.opts = k.opts;
    std::strcpy(options.dbn, "DB1");
    options.rmto = 300;
    options.rmlk = 45;
    std::strcpy(options.tmn, "TM1");
    // Each row records a new RMID on the same connected system, so no row inherits options from
    // the one before.
    ASSERT_EQ(tqzXA_addRMID(++rmid, system, 5, &options, nullptr), XA_OK);
    XID xid = makeXid(0x1234, "gtrid-" + std::to_string(rmid), "b1");
    // The gtrid contains the RMID and is therefore new to the host in each row. Joining or
    // resuming it must fail, but the request has still been sent and its layout is checked all the
    // same.
    const int expected = k.flags == TMNOFLAGS ? XA_OK : XAER_NOTA;  // join/resume of an unknown branch
    EXPECT_EQ(tqzXA_start(&xid, rmid, k.flags), expected);
    auto starts = xaRequests("start");
    ASSERT_FALSE(starts.empty());
    const std::string& line = starts.back();
    EXPECT_EQ(HostSim::text(line, "layout_ok"), "true") << HostSim::text(line, "problems");
    EXPECT_EQ(HostSim::number(line, "length"), k.length);
    EXPECT_EQ(HostSim::number(line, "rmid"), rmid);
    EXPECT_EQ(HostSim::number(line, "flags"), k.flags);
    EXPECT_EQ(HostSim::number(line, "format"), 0x1234);
    EXPECT_EQ(HostSim::text(line, "gtrid"), hexOf("gtrid-" + std::to_string(rmid)));
    EXPECT_EQ(HostSim::text(line, "bqual"), hexOf("b1"));
    // Option values are read only when their bit is set; that the others are absent follows from
    // the length.
    if (k.opts & TQZXA_OPT_RMTO) {
      EXPECT_EQ(HostSim::number(line, "rmto"), 300);
    }
    if (k.opts & TQZXA_OPT_RMLK) {
      EXPECT_EQ(HostSim::number(line, "rmlk"), 45);
    }
    if (k.opts & TQZXA_OPT_LCS) {
      EXPECT_EQ(HostSim::text(line, "loose"), "e2");
    }
    // End carries no options, whatever the RM was recorded with.
    if (expected == XA_OK) {
      // The branch has to be ended before it can be rolled back, and rolling it back leaves
      // nothing open on the host when the RMID is deleted.
      EXPECT_EQ(tqzXA_end(&xid, rmid, TMSUCCESS), XA_OK);
      EXPECT_EQ(HostSim::number(xaRequests("end").back(), "length"), 206);
      EXPECT_EQ(tqzXA_rollback(&xid, rmid, TMNOFLAGS), XA_OK);
    }
    EXPECT_EQ(tqzXA_deleteRMID(rmid), XA_OK);
  }
}

TEST_F(XA, BranchesRunThroughPrepareCommitRollbackAndForgetWithTheHostsCodes) {
  ASSERT_EQ(open(21, plain()), XA_OK);
  // Branch a goes through the full two phases. Once committed it is no longer known to the host,
  // so the second commit gives XAER_NOTA.
  XID a = makeXid(1, "global-a", "branch");
  EXPECT_EQ(tqzXA_start(&a, 21, TMNOFLAGS), XA_OK);
  EXPECT_EQ(tqzXA_start(&a, 21, TMNOFLAGS), XAER_DUPID);
  EXPECT_EQ(tqzXA_end(&a, 21, TMSUCCESS), XA_OK);
  EXPECT_EQ(tqzXA_prepare(&a, 21, TMNOFLAGS), XA_OK);
  EXPECT_EQ(tqzXA_commit(&a, 21, TMNOFLAGS), XA_OK);
  EXPECT_EQ(tqzXA_commit(&a, 21, TMNOFLAGS), XAER_NOTA);

  XID b = makeXid(1, "global-b", "branch");
  EXPECT_EQ(tqzXA_start(&b, 21, TMNOFLAGS), XA_OK);
  // Ending with TMFAIL leaves the branch fit only for rollback. XA_RBROLLBACK is a positive code,
  // unlike the XAER ones, so both signs are covered by this test.
  EXPECT_EQ(tqzXA_end(&b, 21, TMFAIL), XA_RBROLLBACK);
  EXPECT_EQ(tqzXA_prepare(&b, 21, TMNOFLAGS), XA_RBROLLBACK);

  // An empty bqual is allowed. TMONEPHASE commits straight after the end, without a prepare.
  XID c = makeXid(1, "global-c", "");
  EXPECT_EQ(tqzXA_start(&c, 21, TMNOFLAGS), XA_OK);
  EXPECT_EQ(tqzXA_end(&c, 21, TMSUCCESS), XA_OK);
  EXPECT_EQ(tqzXA_commit(&c, 21, TMONEPHASE), XA_OK);

  XID d = makeXid(1, "global-d", "x");
  EXPECT_EQ(tqzXA_start(&d, 21, TMNOFLAGS), XA_OK);
  EXPECT_EQ(tqzXA_end(&d, 21, TMSUCCESS), XA_OK);
  EXPECT_EQ(tqzXA_prepare(&d, 21, TMNOFLAGS), XA_OK);
  EXPECT_EQ(tqzXA_rollback(&d, 21, TMNOFLAGS), XA_OK);

  XID h = makeXid(1, "heuristic", "h");
  // The same forget call is made twice: the branch is unknown at first, then the host is told of a
  // heuristic branch with exactly this format, gtrid and bqual.
  EXPECT_EQ(tqzXA_forget(&h, 21, TMNOFLAGS), XAER_NOTA);
  host.command(R"("cmd": "xa", "heuristic": {"format": 1, "gtrid": ")" + hexOf("heuristic") +
               R"(", "bqual": ")" + hexOf("h") + R"("})");
  EXPECT_EQ(tqzXA_forget(&h, 21, TMNOFLAGS), XA_OK);

  // Checks every request sent so far, including those the host answered with an error.
  for (const std::string& line : xaRequests())
    EXPECT_EQ(HostSim::text(line, "layout_ok"), "true") << line;
  EXPECT_EQ(tqzXA_start(nullptr, 21, 0), XAER_INVAL);
  // The XID is a valid one, so only the unknown RMID can be the reason for the refusal.
  EXPECT_EQ(tqzXA_commit(&a, 999, 0), XAER_INVAL);  // an RMID nobody opened
}

TEST_F(XA, RecoverOnAnotherConnectionReturnsThePreparedBranches) {
  ASSERT_EQ(open(31, plain()), XA_OK);
  // The two branches differ in both lengths, so a mixed-up or fixed length would be noticed.
  XID prepared[2] = {makeXid(7, "tx-one", "b"), makeXid(7, "tx-two", "bb")};
  for (XID& x : prepared) {
    ASSERT_EQ(tqzXA_start(&x, 31, TMNOFLAGS), XA_OK);
    ASSERT_EQ(tqzXA_end(&x, 31, TMSUCCESS), XA_OK);
    ASSERT_EQ(tqzXA_prepare(&x, 31, TMNOFLAGS), XA_OK);
  }
  // The prepared branches have to outlive the connection that made them, so it is closed before
  // the second one opens.
  close(31);
  ASSERT_EQ(open(32, plain()), XA_OK);
  EXPECT_GE(host.events("accept").size(), 2u);
  XID found[10] = {};
  // A successful recover returns the number of XIDs stored. Both scan flags together make this one
  // call the whole scan.
  ASSERT_EQ(tqzXA_recover(found, 10, 32, TMSTARTRSCAN | TMENDRSCAN), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(found[i].formatID, 7);
    EXPECT_EQ(found[i].gtrid_length, prepared[i].gtrid_length);
    EXPECT_EQ(found[i].bqual_length, prepared[i].bqual_length);
    // All 128 bytes can be compared because the unused tail is zero on both sides. The branches
    // come back in the order they were prepared.
    EXPECT_EQ(std::memcmp(found[i].data, prepared[i].data, 128), 0);
  }
  auto recovers = xaRequests("recover");
  ASSERT_EQ(recovers.size(), 1u);
  EXPECT_EQ(HostSim::number(recovers[0], "length"), 70);
  EXPECT_EQ(HostSim::number(recovers[0], "count"), 10);
  EXPECT_EQ(HostSim::text(recovers[0], "layout_ok"), "true");
  // Committing through the recovered XIDs proves they name the real branches; afterwards the scan
  // has to come back empty.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(tqzXA_commit(&found[i], 32, TMNOFLAGS), XA_OK);
  XID none[4] = {};
  EXPECT_EQ(tqzXA_recover(none, 4, 32, TMSTARTRSCAN | TMENDRSCAN), 0);
}

TEST_F(XA, RecoverStoresNoMoreThanTheCallersArrayHolds) {
  ASSERT_EQ(open(41, plain()), XA_OK);
  for (const char* g : {"p1", "p2", "p3"}) {
    XID x = makeXid(3, g, "q");
    ASSERT_EQ(tqzXA_start(&x, 41, TMNOFLAGS), XA_OK);
    ASSERT_EQ(tqzXA_end(&x, 41, TMSUCCESS), XA_OK);
    ASSERT_EQ(tqzXA_prepare(&x, 41, TMNOFLAGS), XA_OK);
  }
  host.command(R"("cmd": "xa", "ignore_count": true)");
  XID out[2];
  // Three branches are waiting but the call below offers room for one. The second slot is filled
  // with a known pattern, so a write past the count would show.
  std::memset(out, 0x5A, sizeof out);
  EXPECT_EQ(tqzXA_recover(out, 1, 41, TMSTARTRSCAN | TMENDRSCAN), 1);
  // "p1" has two bytes; the fill pattern would give a very different length, so the first slot was
  // really written.
  EXPECT_EQ(out[0].gtrid_length, 2);
  XID untouched;
  std::memset(&untouched, 0x5A, sizeof untouched);
  EXPECT_EQ(std::memcmp(&out[1], &untouched, sizeof untouched), 0);
}

TEST_F(XA, RecoverRefusesBadCountsAndBrokenItems) {
  ASSERT_EQ(open(51, plain()), XA_OK);
  XID out[4] = {};
  // A count of zero, a null array with a positive count and an RMID that is not open are each
  // refused.
  EXPECT_EQ(tqzXA_recover(out, 0, 51, TMSTARTRSCAN), XAER_INVAL);
  EXPECT_EQ(tqzXA_recover(nullptr, 4, 51, TMSTARTRSCAN), XAER_INVAL);
  EXPECT_EQ(tqzXA_recover(out, 4, 52, TMSTARTRSCAN), XAER_INVAL);
  host.command(R"("cmd": "xa", "other_item": true)");
  // The two item settings must be told apart: the first leads to no branches and no error, while
  // bad_item fails the whole call.
  EXPECT_EQ(tqzXA_recover(out, 4, 51, TMSTARTRSCAN | TMENDRSCAN), 0);
  host.command(R"("cmd": "xa", "clear": true, "bad_item": true)");
  EXPECT_EQ(tqzXA_recover(out, 4, 51, TMSTARTRSCAN | TMENDRSCAN), XAER_RMERR);
  // The host's negative code of a refused scan comes back with its sign.
  host.command(R"("cmd": "xa", "clear": true, "force_rc": -6)");
  // -6 is XAER_PROTO in the XA interface. Losing the sign would turn it into a count of six
  // recovered branches.
  EXPECT_EQ(tqzXA_recover(out, 4, 51, TMSTARTRSCAN), XAER_PROTO);
  XID x = makeXid(1, "g", "b");
  EXPECT_EQ(tqzXA_start(&x, 51, TMNOFLAGS), XAER_PROTO);
}

TEST_F(XA, HandedOutOpenStringIsScrambledWithTheDefaultKeysAndOpens) {
  const unsigned long system = connectedSystem();
  tqzXA_addRMID_Options options{};
  options.opts = TQZXA_OPT_DBN;
  std::strcpy(options.dbn, "SALESDB");
  char text[TQZXA_OPENSTRING_SIZE];
  // The fill has no zero byte, so the terminator found below was written by the call. Without it
  // the std::string made from text would run past the array.
  std::memset(text, 0x7F, sizeof text);
  ASSERT_EQ(tqzXA_addRMID(61, system, 5, &options, text), XA_OK);
  ASSERT_NE(std::memchr(text, 0, sizeof text), nullptr);
  const std::string scrambled(text);
  // The expected text has the user ID in capitals, since the string is built from the system
  // object and not from what the test passed in.
  EXPECT_EQ(hexOf(scrambled), oracleScrambled(kDefaultMask, kDefaultAdder, {handedOut("SALESDB")}).at(0));
  EXPECT_EQ(scrambled.find(kPassword), std::string::npos);

  // A second RMID is opened from the scrambled string alone. Just one exchange is expected, so
  // recording 61 must not have sent any.
  ASSERT_EQ(open(62, scrambled), XA_OK);
  auto exchanges = host.waitForEvents("xa_exchange", 1);
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(HostSim::text(exchanges[0], "database"), "SALESDB");
  EXPECT_EQ(HostSim::text(host.events("start_server").back(), "ok"), "true");
  // The trace shows it unscrambled, the password masked.
  std::string masked = handedOut("SALESDB");
  // The mask is five asterisks whatever the password's length, so the eight characters here do not
  // show; the quotes stay.
  masked.replace(masked.find(kPassword), std::strlen(kPassword), "*****");
  EXPECT_EQ(tqz::xa::traceableOpenString(text), masked);
  EXPECT_EQ(tqz::xa::traceableOpenString("not an open string"), "(scrambled)");
  // This RMID came from tqzXA_addRMID, so TearDown does not know about it.
  EXPECT_EQ(tqzXA_deleteRMID(61), XA_OK);
}

TEST_F(XA, ScramblingEscapesNulAndEscapeBytesAsTheSchemeDoes) {
  // Plain bytes chosen so that the scrambled ones are 0, ESC and '*' at
  // several places, besides the whole byte range and the empty string.
  const tqz::xa::ScrambleKeys keys = keysOf(kDefaultMask, kDefaultAdder);
  std::string crafted;
  // The bytes wanted after scrambling. The loop runs the scheme backwards: subtract the adder from
  // target XOR mask, modulo 256, with the mask repeating after seven bytes and the adder after
  // eight. For target 0 at index 0 that is 0x51 - 0x5c = 0xf5; adding 0x5c gives 0x51 again, and
  // XOR with 0x51 gives 0.
  const unsigned char targets[] = {0, 27, '*', 0, 0, 27, 27, 'A', 0};
  for (std::size_t i = 0; i < sizeof targets; ++i)
    crafted += static_cast<char>(static_cast<unsigned char>((targets[i] ^ keys.mask[i % 7]) - keys.adder[i % 8]));
  std::string all;
  // The counter is an int because an unsigned char could never reach 256 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::vector<std::string> plains{crafted, all, "", "SYSTEM=S;UID=U;PWD=\"p\";"};
  const std::vector<std::string> expected = oracleScrambled(kDefaultMask, kDefaultAdder, plains);
  ASSERT_EQ(expected.size(), plains.size());
  for (std::size_t i = 0; i < plains.size(); ++i) {
    const std::string scrambled = tqz::xa::scrambleOpenString(plains[i], keys);
    EXPECT_EQ(hexOf(scrambled), expected[i]) << i;
    // The result is handed around as a C string, so a NUL inside it would cut it short.
    EXPECT_EQ(scrambled.find('\0'), std::string::npos) << i;
    // The way back must also work where an escape byte is followed by a real '*', which the
    // crafted string contains.
    EXPECT_EQ(tqz::xa::unscrambleOpenString(scrambled, keys), plains[i]) << i;
  }
  // Makes sure the crafted string really reached both escape pairs, so the comparisons above cover
  // them.
  EXPECT_NE(tqz::xa::scrambleOpenString(crafted, keys).find("\x1b*"), std::string::npos);
  EXPECT_NE(tqz::xa::scrambleOpenString(crafted, keys).find("\x1b\x1b"), std::string::npos);
}

TEST_F(XA, KeysComeFromTheSettingsAndAStringOpensOnlyWithItsOwn) {
  const std::string mask = "0123456789abcdef", adder = "F0E1D2C3B4A59687";
  storeXaSetting("ScrambleMask", mask);
  storeXaSetting("ScrambleAdder", adder);
  const unsigned long system = connectedSystem();
  char text[TQZXA_OPENSTRING_SIZE];
  // Null options are accepted, and the string then has no DATABASE field.
  ASSERT_EQ(tqzXA_addRMID(71, system, 5, nullptr, text), XA_OK);
  EXPECT_EQ(hexOf(text), oracleScrambled(mask, adder, {handedOut()}).at(0));

  // With the default keys back, the string opens nothing; with its own, it opens.
  storeXaSetting("ScrambleMask", kDefaultMask);
  storeXaSetting("ScrambleAdder", kDefaultAdder);
  // Keys are read again on each open, so changing the settings within one process is enough. With
  // the wrong keys the text is no open string at all, hence XAER_INVAL and not a failed sign-on.
  EXPECT_EQ(open(72, text), XAER_INVAL);
  storeXaSetting("ScrambleMask", mask);
  EXPECT_EQ(open(72, text), XAER_INVAL);  // one key alone is not enough
  storeXaSetting("ScrambleAdder", adder);
  EXPECT_EQ(open(72, text), XA_OK);
  EXPECT_EQ(tqzXA_deleteRMID(71), XA_OK);
}

TEST_F(XA, MachineFileKeysHoldWhenTheUserHasNone) {
  const std::string adder = "0011223344556677";
  // Only the adder is set for the machine. The mask still comes from the default, so each key is
  // looked up on its own.
  tqztest::writeFile(tqz::platform::installDir() + "/etc/tqz_defaultprefs.ini",
                     "[TQZ_MACHINE\\Software\\QEV\\Quenlar\\CurrentVersion\\XA]\nScrambleAdder=attr_str:" + adder +
                         "\n");
  tqz::xa::ScrambleKeys keys{};
  tqz::xa::readScrambleKeys(keys);
  EXPECT_EQ(hexOf(tqz::xa::scrambleOpenString(plain(), keys)), oracleScrambled(kDefaultMask, adder, {plain()}).at(0));
  // The user's value happens to equal the default, but it differs from the machine's, so the
  // result shows that the user's setting wins.
  storeXaSetting("ScrambleAdder", kDefaultAdder);
  tqz::xa::readScrambleKeys(keys);
  EXPECT_EQ(hexOf(tqz::xa::scrambleOpenString(plain(), keys)),
            oracleScrambled(kDefaultMask, kDefaultAdder, {plain()}).at(0));
}

TEST_F(XA, MalformedKeySettingFallsBackToTheDefaultKey) {
  const std::string expected = oracleScrambled(kDefaultMask, kDefaultAdder, {plain()}).at(0);
  // Empty, one digit short, one too many, a letter outside hex, a leading blank and a 0x prefix.
  // The last two have the right length, and common number parsers would accept them.
  for (const char* bad : {"", "0123456789abcde", "0123456789abcdef0", "0123456789abcdeg", " 123456789abcdef",
                          "0x23456789abcdef"}) {
    for (const char* name : {"ScrambleMask", "ScrambleAdder"}) {
      // Both keys are put right first, so just one of them is bad in each round.
      storeXaSetting("ScrambleMask", kDefaultMask);
      storeXaSetting("ScrambleAdder", kDefaultAdder);
      storeXaSetting(name, bad);
      tqz::xa::ScrambleKeys keys{};
      tqz::xa::readScrambleKeys(keys);
      EXPECT_EQ(hexOf(tqz::xa::scrambleOpenString(plain(), keys)), expected) << name << "=" << bad;
    }
  }
  unsigned char key[tqz::xa::kScrambleKeySize] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The bad character comes last, after fifteen good digits, and still the last byte must keep its
  // old value.
  EXPECT_FALSE(tqz::xa::parseScrambleKey(L"0123456789ABCDEX", key));
  EXPECT_EQ(key[7], 8);  // untouched
  ASSERT_TRUE(tqz::xa::parseScrambleKey(L"A0b1C2d3E4f5a6B7", key));
  EXPECT_EQ(hexOf(std::string(reinterpret_cast<char*>(key), sizeof key)), "a0b1c2d3e4f5a6b7");
}

TEST_F(XA, OpenStringHelpersParseBoundTheFieldsAndMaskThePassword) {
  tqz::xa::OpenInfo info;
  // The semicolon inside the quotes belongs to the password and does not end the field.
  ASSERT_TRUE(tqz::xa::parseOpenString("SYSTEM=S1;UID=U1;PWD=\"p;w\";DATABASE=D1;", info));
  EXPECT_EQ(info.system, "S1");
  EXPECT_EQ(info.user, "U1");
  EXPECT_EQ(info.password, "p;w");
  EXPECT_EQ(info.database, "D1");
  tqz::xa::OpenInfo longUser;
  ASSERT_TRUE(tqz::xa::parseOpenString("SYSTEM=S1;UID=ABCDEFGHIJK;PWD=\"x\";", longUser));
  EXPECT_EQ(longUser.user, "");  // eleven characters: no user, rather than a cut one
  // The password goes with the user: without a user ID it is dropped too, although the string
  // itself still parses.
  EXPECT_EQ(longUser.password, "");
  tqz::xa::OpenInfo none;
  EXPECT_FALSE(tqz::xa::parseOpenString("SYSTEM=;", none));
  EXPECT_EQ(tqz::xa::traceableOpenString("SYSTEM=S1;UID=U1;PWD=\"secret\";"), "SYSTEM=S1;UID=U1;PWD=\"*****\";");
  // With the closing quote missing, everything to the end counts as password and is masked.
  EXPECT_EQ(tqz::xa::traceableOpenString("SYSTEM=S1;UID=U1;PWD=\"secret"), "SYSTEM=S1;UID=U1;PWD=\"*****");
  tqz::xa::OpenInfo quoted;
  quoted.system = "S";
  // A password containing a quote cannot be written between quotes, so building the string is
  // refused.
  quoted.password = "a\"b";
  std::string out;
  EXPECT_FALSE(tqz::xa::plainOpenString(quoted, out));
}

TEST_F(XA, RegistryAndSwitchBehaveAsTheTransactionManagerExpects) {
  const unsigned long system = connectedSystem();
  tqzXA_addRMID_Options first{};
  first.opts = TQZXA_OPT_RMTO;
  first.rmto = 1;
  ASSERT_EQ(tqzXA_addRMID(71, system, 5, &first, nullptr), XA_OK);
  tqzXA_addRMID_Options second = first;
  second.rmto = 2;
  // Adding a recorded RMID again together with a system is refused, and the start below shows that
  // its options did not change either.
  EXPECT_EQ(tqzXA_addRMID(71, system, 5, &second, nullptr), XAER_RMFAIL);
  XID x = makeXid(1, "keep", "first");
  ASSERT_EQ(tqzXA_start(&x, 71, TMNOFLAGS), XA_OK);
  EXPECT_EQ(HostSim::number(xaRequests("start").back(), "rmto"), 1);  // the first entry stayed
  // System handle 0 updates the options of a recorded RMID.
  ASSERT_EQ(tqzXA_addRMID(71, 0, 0, &second, nullptr), XA_OK);
  XID y = makeXid(1, "keep", "second");
  ASSERT_EQ(tqzXA_start(&y, 71, TMNOFLAGS), XA_OK);
  EXPECT_EQ(HostSim::number(xaRequests("start").back(), "rmto"), 2);
  // Updating needs an RMID that is already recorded; 72 is not. The next line fails for another
  // reason: its system handle does not exist.
  EXPECT_EQ(tqzXA_addRMID(72, 0, 0, &second, nullptr), XAER_INVAL);
  EXPECT_EQ(tqzXA_addRMID(73, 987654, 5, &first, nullptr), XAER_INVAL);
  EXPECT_EQ(tqzXA_close(nullptr, 71, 0), XAER_INVAL);  // a null info, even for a known RMID
  // Success here shows that the refused close left the entry in place. The second delete then
  // finds nothing.
  EXPECT_EQ(tqzXA_deleteRMID(71), XA_OK);
  EXPECT_EQ(tqzXA_deleteRMID(71), XAER_INVAL);

  EXPECT_EQ(tqzXA_complete(nullptr, nullptr, 71, 0), XAER_PROTO);
  struct xa_switch_t* sw = nullptr;
  EXPECT_EQ(GetXaSwitch(0, nullptr), XAER_INVAL);
  ASSERT_EQ(GetXaSwitch(0, &sw), XA_OK);
  // The caller gets the address of the one global switch, not a copy.
  ASSERT_EQ(sw, &g_tqzGlobalXASwitch);
  EXPECT_STREQ(sw->name, "Strada UDB");
  // No flags means that asynchronous calls are not offered, which fits complete answering
  // XAER_PROTO. The XA interface requires version 0.
  EXPECT_EQ(sw->flags, 0);
  EXPECT_EQ(sw->version, 0);
  EXPECT_EQ(sw->xa_open_entry, &tqzXA_open);
  EXPECT_EQ(sw->xa_recover_entry, &tqzXA_recover);
  EXPECT_EQ(sw->xa_complete_entry, &tqzXA_complete);
}

}  // namespace
