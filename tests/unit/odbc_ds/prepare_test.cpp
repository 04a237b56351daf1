// Prepare against the simulated host's SQLite: descriptions from the
// schema, markers described, execute immediate of simple statements, the
// connection's restrictions, the length limit, host errors, the credential
// mask of the trace and the close of a cursor.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/trace/PiSvRuntimeConfig.hpp"
#include "ds_fixture.hpp"
#include "base/util/byte_order.hpp"
#include "odbcmsgids.hpp"
#include "odbcpkg_cache.hpp"
#include "odbcparse.hpp"
#include "odbctrcd.hpp"
#include "support/test_support.hpp"
#include "support/odbc_settings.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

// Each test starts on a connected statement over table T. The tests call prepare() on that
// statement, then check two sides: the fields left in the statement, and the requests the
// simulated host logged. The log builds up over a test, so the counts of requests include those of
// earlier prepares in the same test.
class PrepareTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    // The columns have different types, and those with a length or precision have different ones
    // (20, 9 and 4), so a description taken from the wrong column shows up as a mismatch.
    database(R"x("sql": ["CREATE TABLE T (A INTEGER, B VARCHAR(20), C DECIMAL(9,2), D TIMESTAMP, )x"
             R"x(E CHAR(4), F DOUBLE, G DATE, H SMALLINT)"])x");
    connect();
    s_ = &statement();
  }
  // Sets execDirect on each call, so a direct run does not carry over into the next prepare, and
  // empties the diagnostics so that back() and count() speak of this call. The length goes down in
  // bytes, not characters; the last argument, false, marks the text as the application's own, not
  // an internal one.
  unsigned int prepare(const std::wstring& text, bool execDirect = false) {
    s_->req.execDirect = execDirect;
    s_->errList.yesclear();
    return s_->prepare(text.data(), text.size() * sizeof(wchar_t), false);
  }
  // Filters the log as it stands and does not wait. Where a request may still be on its way,
  // settle() or a wait on the host has to come first, or an index into the result could run past
  // its end.
  std::vector<std::string> decoded(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& line : host.events("sql_request")) {
      if (HostSim::text(line, "name") == name) out.push_back(line);
    }
    return out;
  }
  // Waits until the host has logged n requests in all.
  void settle(std::size_t n) { host.waitForEvents("sql_request", n); }
  // Points to the statement that statement() returned by reference; the fixture class does not
  // delete it.
  STATEMENT_INFO* s_ = nullptr;
};

TEST_F(PrepareTest, SelectDescribesAsTheSchemaDeclares) {
  ASSERT_EQ(prepare(L"SELECT A, B, C, D, E, F, G, H FROM T WHERE A = ?"), 0u);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kPrepared);
  EXPECT_EQ(s_->req.subKind, 1);
  EXPECT_EQ(s_->statementKind, 85);
  DESCRIPTOR_INFO& ird = s_->ird();
  ASSERT_EQ(ird.records.count, 8u);
  // A precision or length of 0 means that the loop leaves the field unchecked, and the scale is
  // compared for the DECIMAL column alone.
  const struct {
    SQLSMALLINT type;
    int precision, scale;
    std::uint64_t length;
  } want[] = {{SQL_INTEGER, 10, 0, 0},       {SQL_VARCHAR, 0, 0, 20}, {SQL_DECIMAL, 9, 2, 0},
              {SQL_TYPE_TIMESTAMP, 0, 0, 0}, {SQL_CHAR, 0, 0, 4},     {SQL_DOUBLE, 0, 0, 0},
              {SQL_TYPE_DATE, 0, 0, 0},      {SQL_SMALLINT, 5, 0, 0}};
  for (std::size_t i = 0; i < 8; ++i) {
    // Records are numbered from 1, as ODBC numbers columns: with a count of 8 the columns sit at 1
    // to 8, so want[0] belongs to record 1.
    const COLUMN_INFO& r = ird.records[i + 1];
    EXPECT_EQ(r.type, want[i].type) << i;
    if (want[i].precision != 0) {
      EXPECT_EQ(r.precision, want[i].precision) << i;
    }
    if (want[i].type == SQL_DECIMAL) {
      EXPECT_EQ(r.scale, want[i].scale);
    }
    if (want[i].length != 0) {
      EXPECT_EQ(r.columnLength, want[i].length) << i;
    }
  }
  wchar_t name[32] = {};
  SQLSMALLINT nameLength = 0, type = 0;
  ASSERT_EQ(ird.getRec(2, name, 32, &nameLength, &type, nullptr, nullptr, nullptr, nullptr, nullptr, s_->errList),
            0u);
  // The returned length counts characters, not bytes: it is used directly as the length of a wide
  // string.
  EXPECT_EQ(std::wstring(name, static_cast<std::size_t>(nameLength)), L"B");
  // The marker meets column A: an INTEGER.
  SQLSMALLINT ptype = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  ASSERT_EQ(s_->describeParam(1, ptype, size, digits, nullable), 0u);
  EXPECT_EQ(ptype, SQL_INTEGER);
  settle(2);
  const auto prep = decoded("prepare_describe");
  ASSERT_EQ(prep.size(), 1u);
  EXPECT_EQ(HostSim::text(prep[0], "sql"), "SELECT A, B, C, D, E, F, G, H FROM T WHERE A = ?");
  EXPECT_EQ(HostSim::text(decoded("create_rpb")[0], "statement_name"),
            [&] {
              char n[16];
              // The host's name for the statement comes from its handle number, padded to four
              // digits: handle 7 gives STMT0007. Sixteen bytes are enough even for ten digits and
              // the terminator.
              std::snprintf(n, sizeof n, "STMT%04u", s_->statementHandleNumber);
              return std::string(n);
            }());
}

TEST_F(PrepareTest, InsertMarkersAreDescribedAndOnePastIsRefused) {
  ASSERT_EQ(prepare(L"INSERT INTO T (A, B, C) VALUES (?, ?, ?)"), 0u);
  SQLSMALLINT type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  // A marker in VALUES takes its description from the column in the same place of the column list:
  // marker 2 from B VARCHAR(20), marker 3 from C DECIMAL(9,2), where the size is the precision and
  // the digits are the scale.
  ASSERT_EQ(s_->describeParam(2, type, size, digits, nullable), 0u);
  EXPECT_EQ(type, SQL_VARCHAR);
  EXPECT_EQ(size, 20u);
  ASSERT_EQ(s_->describeParam(3, type, size, digits, nullable), 0u);
  EXPECT_EQ(type, SQL_DECIMAL);
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(digits, 2);
  // The three markers have the numbers 1 to 3, so 4 is one too many and 0, below, is one too few.
  // Both are refused with the same code.
  EXPECT_EQ(s_->describeParam(4, type, size, digits, nullable), odbcmsg::kInvalidDescriptorIndex);
  EXPECT_EQ(records(s_->errList).back().state, "07009");
  EXPECT_EQ(s_->describeParam(0, type, size, digits, nullable), odbcmsg::kInvalidDescriptorIndex);
}

TEST_F(PrepareTest, ExecDirectDeleteRunsAtOnceAndReportsNoData) {
  // Adds rows to the table SetUp made, with A as 1, 2 and 3. No row has 99, and two are below 3,
  // which gives the row counts 0 and 2 further down.
  database(R"x("sql": ["INSERT INTO T (A) VALUES (1)", "INSERT INTO T (A) VALUES (2)", "INSERT INTO T (A) VALUES (3)"])x");
  ASSERT_EQ(prepare(L"DELETE FROM T WHERE A = 99", true), 0u);
  // Finding no row is not an error: the return code is 0 and only the flag in the list tells of
  // it.
  EXPECT_TRUE(s_->errList.flags & ERROR_LIST_INFO::kNoData) << "nothing matched";
  EXPECT_EQ(s_->req.rowsAffected, 0);
  EXPECT_EQ(s_->req.requestKind, 2);
  ASSERT_EQ(prepare(L"DELETE FROM T WHERE A < 3", true), 0u);
  // The flag set by the first DELETE must not survive into a run that did match rows.
  EXPECT_FALSE(s_->errList.flags & ERROR_LIST_INFO::kNoData);
  EXPECT_EQ(s_->req.rowsAffected, 2);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kPrepared);
  settle(4);
  // A direct statement without markers goes out in one request with its text; no prepare comes
  // before it.
  EXPECT_EQ(decoded("execute_immediate").size(), 2u);
  EXPECT_EQ(decoded("prepare_describe").size(), 0u);
  // The same text prepared by SQLPrepare is prepared and described.
  ASSERT_EQ(prepare(L"DELETE FROM T WHERE A < 3"), 0u);
  settle(6);
  EXPECT_EQ(decoded("prepare_describe").size(), 1u);
  // Still the two earlier direct runs: a plain prepare must not execute the DELETE.
  EXPECT_EQ(decoded("execute_immediate").size(), 2u);
}

TEST_F(PrepareTest, ConnectionTypeRestrictsStatements) {
  // Type 1 refuses the UPDATE but lets a CALL and a SELECT through; type 2, set further down,
  // refuses the application's CALL as well.
  conn().req.connType = 1;
  EXPECT_EQ(prepare(L"UPDATE T SET A = 1"), odbcmsg::kConnTypeRefusesStatement);
  EXPECT_EQ(records(s_->errList).back().state, "42000");
  EXPECT_EQ(prepare(L"CALL P", true), 0u) << "a CALL runs";
  EXPECT_EQ(prepare(L"SELECT A FROM T"), 0u);
  conn().req.connType = 2;
  EXPECT_EQ(prepare(L"CALL P", true), odbcmsg::kReadOnlyRefusesStatement);
  // Calls the statement directly because the helper passes false as the last argument. With true
  // the same text passes the check that refused it one line earlier. The length is the six
  // characters of the text in bytes.
  EXPECT_EQ(s_->prepare(L"CALL P", 6 * sizeof(wchar_t), true), 0u) << "an internal CALL runs";
  // Back to type 0, so that the refusals that follow can come only from the read-only access mode.
  conn().req.connType = 0;
  conn().accessMode = SQL_MODE_READ_ONLY;
  tqztest::settingsChanged(conn());
  EXPECT_EQ(prepare(L"DELETE FROM T"), odbcmsg::kReadOnlyRefusesStatement);
  EXPECT_EQ(prepare(L"CALL P", true), odbcmsg::kReadOnlyRefusesStatement);
  // Lifts the read-only refusal for a CALL; the access mode itself stays read-only.
  conn().req.allowProcCalls = 1;
  EXPECT_EQ(prepare(L"CALL P", true), 0u);
  // The refused ones sent nothing: the block and the statement of the
  // accepted ones only.
  host.waitFor([&] { return decoded("execute_immediate_connect").empty() && decoded("execute_immediate").size() == 3; });
  // The three are the direct CALL under type 1, the internal CALL under type 2 and the last one
  // with allowProcCalls set. The accepted SELECT was prepared, so it is not among them.
  for (const std::string& line : decoded("execute_immediate")) EXPECT_EQ(HostSim::text(line, "sql"), "CALL P");
}

TEST_F(PrepareTest, StatementLengthLimit) {
  conn().req.maxStatementLength = 2097152;
  // The text ends by opening an SQL comment, so any number of filling characters leaves a valid
  // SELECT.
  const std::wstring head = L"SELECT A FROM T --";
  // The head has 18 characters, so 2097134 are added to reach exactly the limit. The limit counts
  // characters: the byte length passed to prepare() is larger by the size of a wchar_t, and the
  // text is still accepted.
  std::wstring text = head + std::wstring(2097152 - head.size(), L'x');
  ASSERT_EQ(prepare(text), 0u);
  // One character more, 2097153 in all, is the smallest length that must be refused.
  text += L'x';
  EXPECT_EQ(prepare(text), odbcmsg::kStatementTooLong);
  EXPECT_EQ(records(s_->errList).back().state, "HY090");
  settle(2);
  EXPECT_EQ(decoded("prepare_describe").size(), 1u) << "nothing sent for the long one";
}

TEST_F(PrepareTest, MissingTableIsAHostErrorWithItsSqlcode) {
  EXPECT_EQ(prepare(L"SELECT * FROM NOSUCH"), odbcmsg::kHostError);
  const auto diags = records(s_->errList);
  // Stops the test here when the list is empty, because back() below needs at least one record.
  ASSERT_FALSE(diags.empty());
  // The return value only says that the host failed; the SQLCODE itself is kept in the statement
  // and repeated as the native error of the diagnostic.
  EXPECT_EQ(s_->lastReturnCode, -204);
  EXPECT_NE(s_->state, STATEMENT_INFO::kPrepared);
  EXPECT_EQ(diags.back().native, -204);
  EXPECT_EQ(diags.back().state, "42S02");
  EXPECT_NE(diags.back().text.find("SQL0204"), std::string::npos) << diags.back().text;
}

TEST_F(PrepareTest, EscapesAreRewrittenAndRunAsDatetimeSays) {
  database(R"x("sql": ["INSERT INTO T (A, D) VALUES (1, '2024-01-31-10.00.00.000000')"])x");
  ASSERT_EQ(prepare(L"DELETE FROM T WHERE {fn TIMESTAMPADD(SQL_TSI_MONTH, 1, D)} = {ts '2024-02-29 10:00:00'}",
                    true),
            0u);
  EXPECT_EQ(s_->req.rowsAffected, 1) << "January 31st plus a month is February 29th in 2024";
  // sql_run holds the text the database ran, after the escapes were replaced. The affected row
  // proves the date arithmetic, and this proves the form it was sent in.
  const auto run = host.waitForEvents("sql_run", 1);
  EXPECT_NE(HostSim::text(run[0], "sql").find("timestamp(D) + (1) months"), std::string::npos);
}

TEST_F(PrepareTest, CloseCursorReturnsToPreparedOrAllocated) {
  ASSERT_EQ(prepare(L"SELECT A FROM T"), 0u);
  // The state is set by hand, so no cursor was opened on the host; closeCursor() goes by the
  // state. Since execDirect is false, the prepared statement is still there to return to.
  s_->state = STATEMENT_INFO::kFetched;
  EXPECT_EQ(s_->closeCursor(0xF1), 0u);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kPrepared);
  host.waitForEvents("sql_request", 3);
  ASSERT_EQ(decoded("close").size(), 1u);
  EXPECT_EQ(HostSim::number(decoded("close")[0], "close_reason"), 0xF1);
  // A close the host refuses is a warning; the statement is closed all the same.
  s_->req.execDirect = true;
  s_->state = STATEMENT_INFO::kResultOpen;
  // Request 6154 is 0x180A, the close. Its reply is forced to an error, which must come back as a
  // warning only. With execDirect set there is no prepared statement to return to, hence
  // kAllocated.
  database(R"("force": {"request_id": 6154, "class": 2, "rc": -501})");
  const unsigned int rc = s_->closeCursor(0xF1);
  EXPECT_TRUE(odbcmsg::isWarning(rc));
  EXPECT_EQ(s_->state, STATEMENT_INFO::kAllocated);
  // Nothing is sent when the host closed the cursor itself.
  s_->state = STATEMENT_INFO::kResultOpen;
  s_->req.hostCursorClosed = true;
  EXPECT_EQ(s_->closeCursor(0xF1), 0u);
  // The count stays at two, the accepted close and the refused one, so the third call sent
  // nothing.
  EXPECT_EQ(decoded("close").size(), 2u);
}

TEST_F(PrepareTest, TraceMasksTheConnectPassword) {
  const std::string path = tqztest::makeTempDir("trace") + "/detail.csv";
  ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, path, tqz::trace::QueueSettings()));
  ASSERT_TRUE(dTraceODBC.startup());
  // The results of both calls are ignored: the text must be masked in the trace whether or not the
  // host accepts it.
  prepare(L"CONNECT TO OTHERDB USER JOE USING 'S3cretPw'", true);
  prepare(L"SET ENCRYPTION PASSWORD = 'Hidden42'", true);
  const std::string trace = tqztest::readFile(path);
  // Looking for the masked text first matters: an empty trace would also hold no password, and the
  // two checks for absence would then prove nothing.
  EXPECT_NE(trace.find("input statement text is: CONNECT TO OTHERDB USER JOE USING ****"), std::string::npos);
  EXPECT_NE(trace.find("SET ENCRYPTION PASSWORD = ****"), std::string::npos);
  EXPECT_EQ(trace.find("S3cretPw"), std::string::npos);
  EXPECT_EQ(trace.find("Hidden42"), std::string::npos);
}

}  // namespace
}  // namespace dstest

namespace dstest {
namespace {

TEST_F(PrepareTest, OnePackagePerConnectionAndAnExistingOneIsUsed) {
  // The package settings are written straight into the connection, so settingsChanged() has to
  // follow before the first prepare.
  conn().usesPackage = true;
  conn().package.library = "PKGLIB";
  conn().package.name = "APPAAAA";
  tqztest::settingsChanged(conn());
  ASSERT_EQ(prepare(L"INSERT INTO T (A) VALUES (?)"), 0u);
  EXPECT_TRUE(s_->req.usesPackage);
  ASSERT_EQ(prepare(L"SELECT A FROM T WHERE A = ?"), 0u);
  ASSERT_EQ(prepare(L"DELETE FROM T WHERE A = ?"), 0u);
  EXPECT_FALSE(s_->req.usesPackage) << "a searched DELETE with markers stays out of the package";
  const auto creates = host.waitForEvents("package_create", 1);
  host.waitForEvents("sql_request", 7);
  // The INSERT and the SELECT both ran with the package in use, yet one creation was sent: the
  // first prepare makes the package and the later ones find it present.
  EXPECT_EQ(host.events("package_create").size(), 1u);
  EXPECT_EQ(HostSim::text(creates[0], "library"), "PKGLIB");
  EXPECT_EQ(HostSim::text(decoded("create_rpb")[0], "package_name"), "APPAAAA");
  // Another connection finds it there (-601): present, no diagnostic.
  conn().req.packagePresent = false;
  s_->errList.yesclear();
  conn().errList.yesclear();
  // Clearing packagePresent makes this connection behave like a new one, so createPkg() asks the
  // host again. The host answers that the package exists, which counts as success.
  EXPECT_EQ(conn().createPkg(conn(), *conn().settings()), 0u);
  EXPECT_TRUE(conn().req.packagePresent);
  EXPECT_EQ(conn().errList.count(), 0);
  EXPECT_EQ(HostSim::text(host.waitForEvents("package_create", 2)[1], "exists"), "true");
}

TEST_F(PrepareTest, PackageThatCannotBeCreatedStopsPackageUse) {
  conn().usesPackage = true;
  conn().package.library = "PKGLIB";
  conn().package.name = "APPBBBB";
  // This number chooses what happens when the package cannot be created: 0 makes the prepare fail,
  // 1 lets it go on with a warning.
  conn().package.numbers[2] = 0;
  tqztest::settingsChanged(conn());
  database(R"("force": {"request_id": 6159, "class": 1, "rc": -999999})");
  s_->errList.yesclear();
  conn().errList.yesclear();
  EXPECT_EQ(prepare(L"INSERT INTO T (A) VALUES (?)"), odbcmsg::kPackageNotCreated);
  // The failure turns package use off for the whole connection, which is why the second half of
  // the test has to switch it on again.
  EXPECT_FALSE(conn().usesPackage);
  // The failing statement's prepare says why, on the statement: a call on
  // the statement writes no record of the connection's.
  ASSERT_EQ(s_->errList.count(), 1);
  // Message ids are unsigned while the native error is a signed 32-bit number, so the id is cast
  // for the comparison. Records are numbered from 1.
  EXPECT_EQ(s_->errList.record(1)->nativeError, static_cast<std::int32_t>(odbcmsg::kPackageNotCreated));
  EXPECT_EQ(conn().errList.count(), 0);
  // Action 1 only warns; the statement goes on without the package.
  conn().usesPackage = true;
  conn().package.numbers[2] = 1;
  tqztest::settingsChanged(conn());
  database(R"("force": {"request_id": 6159, "class": 1, "rc": -551})");
  s_->errList.yesclear();
  EXPECT_EQ(prepare(L"INSERT INTO T (A) VALUES (?)"), 0u);
  EXPECT_FALSE(conn().usesPackage);
  EXPECT_FALSE(s_->req.usesPackage);
  // The warning carries the host's own code, from the reply to the request
  // the statement sent.
  ASSERT_EQ(s_->errList.count(), 1);
  EXPECT_EQ(s_->errList.record(1)->nativeError, -551);
  EXPECT_EQ(conn().errList.count(), 0);
}

}  // namespace
}  // namespace dstest

namespace dstest {
namespace {

TEST_F(PrepareTest, CachedPackageStatementNeedsNoPrepare) {
  conn().usesPackage = true;
  conn().package.library = "PKGLIB";
  conn().package.name = "APPCCCC";
  conn().package.numbers[1] = 1;  // use the package's cached statements
  tqztest::settingsChanged(conn());
  const std::wstring text = L"INSERT INTO T (A, B) VALUES (?, ?)";
  ASSERT_EQ(prepare(text), 0u);
  host.waitForEvents("sql_request", 3);
  EXPECT_EQ(decoded("prepare_describe").size(), 1u);
  // A later connection finds the package (-601) and reads its statements.
  conn().req.packagePresent = false;
  // Together with the cleared packagePresent this puts the connection back to the point where it
  // has not yet looked for the package, so the next prepare reads the cached statements.
  conn().req.packageCacheUnavailable = false;
  ASSERT_EQ(prepare(text), 0u);
  host.waitForEvents("package_info", 1);
  host.waitForEvents("sql_request", 6);
  EXPECT_EQ(decoded("prepare_describe").size(), 1u) << "a cache hit sends no prepare";
  ASSERT_NE(s_->req.packageEntry, nullptr);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kPrepared);
  SQLSMALLINT type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  // No prepare was sent this time, so the descriptions of the markers come from the package
  // information.
  ASSERT_EQ(s_->describeParam(1, type, size, digits, nullable), 0u);
  EXPECT_EQ(type, SQL_INTEGER);
  ASSERT_EQ(s_->describeParam(2, type, size, digits, nullable), 0u);
  EXPECT_EQ(type, SQL_VARCHAR);
  // The block names the statement as the package has it. Its change asks
  // no reply, so the host may log it after the prepare has returned.
  ASSERT_TRUE(host.waitFor([&] { return !decoded("change_rpb").empty(); }));
  const auto changes = decoded("change_rpb");
  EXPECT_EQ(HostSim::text(changes.back(), "statement_name").substr(0, 8), std::string(s_->req.statementName));
  // Another text is prepared on the host.
  ASSERT_EQ(prepare(L"INSERT INTO T (A) VALUES (?)"), 0u);
  host.waitForEvents("sql_request", 8);
  EXPECT_EQ(decoded("prepare_describe").size(), 2u);
  // A text that the package does not hold must also drop the entry of the statement before it, or
  // the old entry would be taken for the new text.
  EXPECT_EQ(s_->req.packageEntry, nullptr);
}

TEST(PackageCache, EntriesPastTheReplyMakeTheWholeCacheUnused) {
  // Builds a package reply with at most one entry: the length in the first four bytes, the CCSID
  // at 10, the entry count at 30 and entries of 64 bytes from 44. An entry starts with an 18-byte
  // name and has its text's offset at 20 and length at 24. The buffer has at least 44 bytes, so
  // the header fits even when the stated length is smaller.
  auto build = [](std::uint16_t count, std::uint32_t textAt, std::uint32_t textBytes, std::uint32_t ll) {
    std::vector<unsigned char> p(ll < 44 ? 44 : ll, 0);
    tqz::base::putU32BE(p.data(), ll);
    tqz::base::putU16BE(p.data() + 4, 0x380B);
    tqz::base::putU16BE(p.data() + 10, 37);
    tqz::base::putU16BE(p.data() + 30, count);
    if (count > 0 && p.size() >= 44 + 64) {
      std::memset(p.data() + 44, 0xC1, 18);
      tqz::base::putU32BE(p.data() + 44 + 20, textAt);
      tqz::base::putU32BE(p.data() + 44 + 24, textBytes);
    }
    return p;
  };
  // Stands in for the name conversion and gives the same name for any input, so the layout is
  // tested without a code page.
  auto name = [](const unsigned char*, std::size_t) { return std::wstring(L"A"); };
  PackageCache cache;
  // The entry ends at 44 + 64 = 108, where its text starts, and 108 + 4 = 112 is exactly the
  // stated length.
  auto good = build(1, 108, 4, 112);
  ASSERT_EQ(odbcpkg::readPackageInfo(good.data(), cache, name), 0u);
  ASSERT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.entries[0].textBytes, 4u);
  EXPECT_EQ(good[44], 0xC1) << "the reply is not changed: names convert elsewhere";
  // 108 + 5 = 113 is one byte past the end. The cache still holds the entry of the good reply, and
  // the failed read has to empty it.
  EXPECT_EQ(odbcpkg::readPackageInfo(build(1, 108, 5, 112).data(), cache, name), odbcmsg::kMalformedReply);
  EXPECT_TRUE(cache.entries.empty());
  // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would look like a text inside the reply; the
  // bounds check has to hold without that sum.
  EXPECT_EQ(odbcpkg::readPackageInfo(build(1, 0xFFFFFFFFu, 2, 112).data(), cache, name), odbcmsg::kMalformedReply);
  EXPECT_EQ(odbcpkg::readPackageInfo(build(2, 108, 4, 112).data(), cache, name), odbcmsg::kMalformedReply)
      << "two entries do not fit";
  // One byte short of the 44 bytes before the first entry, so not even an empty package can be
  // read from it.
  EXPECT_EQ(odbcpkg::readPackageInfo(build(0, 0, 0, 43).data(), cache, name), odbcmsg::kMalformedReply);
  // UTF-16 names of a Unicode package (a surrogate pair kept whole).
  auto unicode = build(1, 108, 4, 112);
  tqz::base::putU16BE(unicode.data() + 10, 1200);
  // The bytes are S, then the pair D83D DE00, which is 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600,
  // then a blank that must be trimmed. The result differs from the name that the converter gives,
  // so UTF-16 names do not go through it.
  const unsigned char n[] = {0, 'S', 0xD8, 0x3D, 0xDE, 0x00, 0, ' '};
  std::memcpy(unicode.data() + 44, n, sizeof n);
  std::memset(unicode.data() + 44 + sizeof n, 0, 18 - sizeof n);
  ASSERT_EQ(odbcpkg::readPackageInfo(unicode.data(), cache, name), 0u);
  EXPECT_EQ(cache.entries[0].name, std::wstring(L"S\U0001F600"));
}

TEST_F(PrepareTest, AfterAConnectStatementBlocksAreMadeAnewAndCursorsRenamed) {
  ASSERT_EQ(prepare(L"SELECT A FROM T"), 0u);
  ASSERT_EQ(prepare(L"CONNECT TO OTHERDB", true), 0u);
  // CONNECT moves the work to another database, so the blocks made before it no longer serve the
  // statement and the next prepare has to make new ones.
  EXPECT_TRUE(conn().req.remoteConnection);
  ASSERT_EQ(prepare(L"SELECT A FROM T"), 0u);
  host.waitForEvents("sql_request", 8);
  // Made anew at the first prepare after the statement's allocation and
  // after the CONNECT.
  EXPECT_EQ(decoded("create_rpb").size(), 2u);
  EXPECT_EQ(decoded("delete_rpb").size(), 2u);
  EXPECT_EQ(decoded("delete_ors").size(), 2u);
  char expected[16];
  std::snprintf(expected, sizeof expected, "CRSR%04u", s_->statementHandleNumber);
  // Index 1 is the block made after the CONNECT; its cursor name is built from the handle number
  // like the statement name, so handle 7 gives CRSR0007.
  EXPECT_EQ(HostSim::text(decoded("create_rpb")[1], "cursor_name"), std::string(expected));
}

}  // namespace
}  // namespace dstest
