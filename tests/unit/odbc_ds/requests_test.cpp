// The statement requests to the database server as the simulated host
// decodes them: request parameter blocks, prepare and describe, execute
// immediate, execute, open, close and cursor positioning; and the rules
// that need no host (read-only cursor, server cursor type, blocking,
// prefetch, the SQLCA reader).
#include <algorithm>
#include <cstring>
#include <string>

#include "base/util/byte_order.hpp"
#include "ds_fixture.hpp"
#include "odbcmsgids.hpp"
#include "odbcparse.hpp"
#include "odbcreq.hpp"
#include "support/odbc_settings.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

// Tests the request methods of a statement one at a time, without going through prepare(). What
// prepare() would have set, such as the names, the kind and the parse flags, is therefore filled
// in by SetUp(), by kind() or by the test itself. Each test then compares the fields of the
// request as the host decoded them.
class RequestTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE T (A INTEGER, B VARCHAR(10))"])x");
    connect();
    s_ = &statement();
    // Four digits after STMT make a name of eight characters, the length that the tests pass to
    // changeSQLRPB().
    std::snprintf(s_->req.statementName, sizeof s_->req.statementName, "STMT%04u", s_->statementHandleNumber);
    std::snprintf(s_->cursorName, sizeof s_->cursorName, "SQL_CUR0001");
  }
  // The host's decoding of the statement requests named `name`.
  std::vector<std::string> decoded(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& line : host.events("sql_request")) {
      if (HostSim::text(line, "name") == name) out.push_back(line);
    }
    return out;
  }
  // Waits for the n-th decoded request of that name (requests without a
  // reply reach the host's log after the call has returned).
  std::string waitDecoded(const std::string& name, std::size_t n = 1) {
    host.waitFor([&] { return decoded(name).size() >= n; });
    const auto all = decoded(name);
    // Counts from 1. When the request did not arrive in time, the result is an empty string, not
    // an access past the end.
    return all.size() >= n ? all[n - 1] : std::string();
  }
  // Counts the replies the host sent for one request id, which shows whether a request asked for a
  // reply at all.
  std::size_t replies(long long requestID) { return events("reply", requestID).size(); }
  // Takes the place of the parser. The flags default to 0, so a plain call also removes flags such
  // as kForUpdate that an earlier call left.
  void kind(std::uint32_t k, std::uint32_t flags = 0) {
    s_->statementKind = static_cast<std::int32_t>(k);
    s_->parseFlags = flags;
  }
  STATEMENT_INFO* s_ = nullptr;
};

TEST_F(RequestTest, CreateBlockCarriesNameCursorTypeAndNoReplyIsAsked) {
  kind(sqlkind::kSelect);
  ASSERT_EQ(s_->createSQLRPB(), 0u);
  const std::string r = waitDecoded("create_rpb");
  EXPECT_EQ(HostSim::text(r, "reply"), "false");
  // The code points are compared as one string, so a parameter that is missing, added or out of
  // order fails the test.
  EXPECT_EQ(HostSim::text(r, "codepoints"), "3808 3809 3806 380B 3812");
  EXPECT_EQ(HostSim::number(r, "package_use"), 0);
  EXPECT_EQ(HostSim::number(r, "open_attributes"), 0x80) << "a SELECT at read-only concurrency is read-only";
  EXPECT_EQ(HostSim::text(r, "statement_name"), std::string(s_->req.statementName));
  EXPECT_EQ(HostSim::text(r, "cursor_name"), "SQL_CUR0001");
  EXPECT_EQ(HostSim::number(r, "statement_type"), 2);
  EXPECT_EQ(HostSim::number(r, "rpb_handle"), s_->statementHandleNumber);
  // The block names the same handle twice, and it is the statement's own number, as is the handle
  // of the block itself.
  EXPECT_EQ(HostSim::text(r, "ors_handles"),
            std::to_string(s_->statementHandleNumber) + "," + std::to_string(s_->statementHandleNumber));
  EXPECT_TRUE(s_->req.rpbCreated);
  // The statement remembers the name it sent, so a later change can tell whether the host already
  // has the current one.
  EXPECT_EQ(s_->req.cursorNameSent, "SQL_CUR0001");
  EXPECT_EQ(replies(0x1D00), 0u);
}

TEST_F(RequestTest, BlockOfAPackagedStatementNamesThePackageAndItsOption) {
  kind(sqlkind::kInsert);
  conn().package.library = "MYLIB";
  conn().package.name = "APPAAAA";
  tqztest::settingsChanged(conn());
  // 512 is 0x0200 and must arrive as the bytes 02 00; a little-endian copy would show up below as
  // 0002.
  conn().req.packageOption = 512;
  s_->req.usesPackage = true;
  ASSERT_EQ(s_->createSQLRPB(), 0u);
  const std::string r = waitDecoded("create_rpb");
  // Compared with the block without a package, 3804, 3801 and 3813 are new: the library, the name
  // and the option of the package.
  EXPECT_EQ(HostSim::text(r, "codepoints"), "3808 3804 3801 3813 3809 3806 380B 3812");
  EXPECT_EQ(HostSim::number(r, "package_use"), 1);
  EXPECT_EQ(HostSim::text(r, "package_library"), "MYLIB");
  EXPECT_EQ(HostSim::text(r, "package_name"), "APPAAAA");
  // The option value as create package sends it: big-endian.
  EXPECT_EQ(HostSim::text(r, "package_option"), "0200");
  EXPECT_EQ(HostSim::number(r, "open_attributes"), 0xF0);
}

TEST_F(RequestTest, StatementTypeOfEachKind) {
  // INSERT and MERGE appear twice because the type depends on the parse flags too: a block INSERT
  // is 7 instead of 1, a block MERGE 8 instead of 1.
  const struct {
    std::uint32_t kind, flags;
    long long type;
  } rows[] = {
      {sqlkind::kCall, 0, 3},          {sqlkind::kInsert, 0, 1},
      {sqlkind::kInsert, sqlflag::kBlockInsert, 7}, {sqlkind::kSelect, 0, 2},
      {sqlkind::kConnect, 0, 6},       {sqlkind::kDisconnect, 0, 6},
      {sqlkind::kMerge, 0, 1},         {sqlkind::kMerge, sqlflag::kBlockMerge, 8},
      {sqlkind::kUpdate, 0, 1},        {sqlkind::kReleaseSavepoint, 0, 1},
  };
  std::size_t n = 0;
  for (const auto& row : rows) {
    kind(row.kind, row.flags);
    // Cleared before each row, so the check at the end of the loop sees what this change did, not
    // what CONNECT left behind.
    conn().req.remoteConnection = false;
    ASSERT_EQ(s_->changeSQLRPB(s_->req.statementName, 8, nullptr, 0), 0u);
    // The counter goes up with each row, so the wait is for this row's own request and not for one
    // already in the log.
    const std::string r = waitDecoded("change_rpb", ++n);
    EXPECT_EQ(HostSim::number(r, "statement_type"), row.type) << row.kind;
    // Type 6 covers CONNECT and DISCONNECT, and sending either marks the connection as remote; the
    // other kinds leave the mark alone.
    EXPECT_EQ(conn().req.remoteConnection, row.type == 6) << row.kind;
  }
  // Without a package a change sends 0x3808 0 and an empty library; a name
  // not given is not sent.
  EXPECT_EQ(HostSim::text(decoded("change_rpb")[0], "codepoints"), "3808 3804 3809 3806 3812");
  EXPECT_EQ(HostSim::text(decoded("change_rpb")[0], "package_library"), "");
}

TEST_F(RequestTest, QueryTimeOutIsSentOnlyWhenItChanged) {
  kind(sqlkind::kSelect);
  // With 2 the host accepts query time-outs; the value 1 set near the end of the test stands for a
  // host that does not.
  conn().opt.QUERYTIMEOUT = 2;
  tqztest::settingsChanged(conn());
  ASSERT_EQ(s_->createSQLRPB(), 0u);
  EXPECT_EQ(HostSim::number(waitDecoded("create_rpb"), "query_timeout"), 0xFFFFFFFFll) << "0 means none";
  // Null names leave the statement and cursor names as they are. The time-out is still 0 and was
  // sent with the block, so it is left out.
  ASSERT_EQ(s_->changeSQLRPB(nullptr, 0, nullptr, 0), 0u);
  EXPECT_EQ(HostSim::text(waitDecoded("change_rpb", 1), "query_timeout"), "") << "unchanged: not resent";
  s_->req.queryTimeout = 30;
  ASSERT_EQ(s_->changeSQLRPB(nullptr, 0, "NEWCUR", 6), 0u);
  const std::string r = waitDecoded("change_rpb", 2);
  EXPECT_EQ(HostSim::number(r, "query_timeout"), 30);
  EXPECT_EQ(HostSim::text(r, "cursor_name"), "NEWCUR");
  EXPECT_EQ(s_->req.cursorNameSent, "NEWCUR");
  // A host that takes no query time-outs never sees one.
  conn().opt.QUERYTIMEOUT = 1;
  tqztest::settingsChanged(conn());
  // The value differs from the 30 sent last, so only the keyword can be the reason why nothing is
  // sent.
  s_->req.queryTimeout = 40;
  ASSERT_EQ(s_->changeSQLRPB(nullptr, 0, nullptr, 0), 0u);
  EXPECT_EQ(HostSim::text(waitDecoded("change_rpb", 3), "query_timeout"), "");
}

TEST_F(RequestTest, DeleteRequestsCarryOnlyTheirHandles) {
  ASSERT_EQ(s_->deleteORS(), 0u);
  ASSERT_EQ(s_->deleteSQLRPB(), 0u);
  // A marker format begins with its own length in four big-endian bytes, here 16, the size of the
  // whole array.
  const unsigned char format[16] = {0, 0, 0, 16};
  ASSERT_EQ(s_->createPMDesc(format, sizeof format), 0u);
  ASSERT_EQ(s_->deletePMDesc(), 0u);
  const long long h = s_->statementHandleNumber;
  EXPECT_EQ(HostSim::text(waitDecoded("delete_ors"), "codepoints"), "");
  EXPECT_EQ(HostSim::number(waitDecoded("delete_rpb"), "rpb_handle"), h);
  const std::string pm = waitDecoded("create_pm");
  EXPECT_EQ(HostSim::number(pm, "pm_handle"), h);
  EXPECT_EQ(HostSim::number(pm, "pm_format_length"), 16);
  EXPECT_EQ(HostSim::number(waitDecoded("delete_pm"), "pm_handle"), h);
  EXPECT_EQ(HostSim::text(waitDecoded("delete_pm"), "reply"), "false");
  // The mark has to go with the host's descriptor, or a later execute would count on a format that
  // the host no longer has.
  EXPECT_FALSE(s_->req.pmDescSent);
}

TEST_F(RequestTest, PrepareAsksForTheFormatsTheStatementNeeds) {
  const std::wstring select = L"SELECT A FROM T WHERE B = ?";
  kind(sqlkind::kSelect);
  // Set by hand since no parser ran; the marker is what makes the request ask for the marker
  // format.
  s_->req.markerCount = 1;
  ASSERT_EQ(s_->prepDesc(select.data(), select.size() * sizeof(wchar_t)), 0u);
  std::string r = waitDecoded("prepare_describe");
  EXPECT_EQ(HostSim::text(r, "reply"), "true");
  EXPECT_EQ(HostSim::text(r, "data_format"), "true");
  EXPECT_EQ(HostSim::text(r, "pm_format"), "true");
  EXPECT_EQ(HostSim::text(r, "ext_col_info"), "false");
  EXPECT_EQ(HostSim::text(r, "sql"), "SELECT A FROM T WHERE B = ?");
  EXPECT_EQ(HostSim::number(r, "sql_ccsid"), 37);
  EXPECT_EQ(HostSim::number(r, "cursor_type"), 0);
  EXPECT_EQ(HostSim::text(r, "codepoints"), "3831 380D");

  // A CALL whose only marker is its return value asks for no marker format;
  // EXTCOLINFO adds the extended column information; Unicode SQL goes as UTF-16.
  const std::wstring call = L"  call p(?) ";
  kind(sqlkind::kCall, sqlflag::kReturnValue);
  // The marker count is still 1 from the SELECT. That one marker is now the return value, which
  // leaves none for the host to describe.
  s_->returnValueMarker = true;
  conn().req.extColInfo = 1;
  tqztest::settingsChanged(conn());
  conn().unicodeSql = true;
  ASSERT_EQ(s_->prepDesc(call.data(), call.size() * sizeof(wchar_t)), 0u);
  r = waitDecoded("prepare_describe", 2);
  EXPECT_EQ(HostSim::text(r, "data_format"), "false");
  EXPECT_EQ(HostSim::text(r, "pm_format"), "false");
  EXPECT_EQ(HostSim::text(r, "ext_col_info"), "true");
  EXPECT_EQ(HostSim::number(r, "ext_col_info_cp"), 0xF1);
  EXPECT_EQ(HostSim::number(r, "sql_ccsid"), 1200);
  // The text goes out as it was given, with its leading and trailing blanks.
  EXPECT_EQ(HostSim::text(r, "sql"), "  call p(?) ");
  // The column information adds 3829, and 380D, which the SELECT carried, is not sent for a CALL.
  EXPECT_EQ(HostSim::text(r, "codepoints"), "3829 3831");
}

TEST_F(RequestTest, PrepareFailureIsAHostErrorAndFreesTheReply) {
  // 6147 is 0x1803, the id of the prepare request, so the host answers the prepare with this
  // error.
  database(R"("force": {"request_id": 6147, "class": 1, "rc": -204})");
  const std::wstring text = L"SELECT * FROM NOSUCH";
  kind(sqlkind::kSelect);
  EXPECT_EQ(s_->prepDesc(text.data(), text.size() * sizeof(wchar_t)), odbcmsg::kHostError);
  // Checked after the failure: the error path must release the reply as well, while the SQLCODE
  // stays in the statement.
  EXPECT_EQ(s_->currentReply().reply, nullptr);
  EXPECT_EQ(s_->lastReturnCode, -204);
}

TEST_F(RequestTest, ExecuteImmediateAndItsConnectForm) {
  const std::wstring del = L"DELETE FROM T";
  kind(sqlkind::kDelete);
  ASSERT_EQ(s_->execImmediate(del.data(), del.size() * sizeof(wchar_t)), 0u);
  std::string r = waitDecoded("execute_immediate");
  EXPECT_EQ(HostSim::text(r, "codepoints"), "3831 380B");
  EXPECT_EQ(HostSim::text(r, "sql"), "DELETE FROM T");
  EXPECT_EQ(HostSim::text(r, "cursor_name"), "SQL_CUR0001");
  const std::wstring connect = L"CONNECT TO OTHER";
  // A CONNECT uses a request of its own, which carries the statement type in 3812 besides the text
  // and the cursor name.
  kind(sqlkind::kConnect);
  ASSERT_EQ(s_->execImmediate(connect.data(), connect.size() * sizeof(wchar_t)), 0u);
  r = waitDecoded("execute_immediate_connect");
  EXPECT_EQ(HostSim::number(r, "statement_type"), 6);
  EXPECT_EQ(HostSim::text(r, "codepoints"), "3831 380B 3812");
}

TEST_F(RequestTest, ExecuteSendsParameterDataWithTheMarkerHandle) {
  const unsigned char data[] = {0, 0, 0, 1, 0xC1, 0xC2};
  kind(sqlkind::kInsert);
  ASSERT_EQ(s_->flowExecute(data, sizeof data, 0), 0u);
  const std::string r = waitDecoded("execute");
  EXPECT_EQ(HostSim::text(r, "parameter_data"), "00000001c1c2");
  EXPECT_EQ(HostSim::number(r, "pm_handle"), s_->statementHandleNumber);
  ASSERT_EQ(s_->flowExecute(nullptr, 0, 0), 0u);
  // Without parameter data there is nothing for a marker format to describe, so the handle is 0
  // instead of the statement's number.
  EXPECT_EQ(HostSim::number(waitDecoded("execute", 2), "pm_handle"), 0);
}

TEST_F(RequestTest, BlockInsertFailureCountsTheRowsTheSqlcaReportsWithinItsLength) {
  // The host's generic reply carries no SQLCA: no rows done, an error.
  database(R"("force": {"request_id": 6149, "class": 1, "rc": -803})");
  kind(sqlkind::kInsert, sqlflag::kBlockInsert);
  EXPECT_EQ(s_->flowExecute(nullptr, 0, 0), odbcmsg::kHostError);
  // No rows done plus the one that failed makes 1. The count of affected rows is -1 because it is
  // not known.
  EXPECT_EQ(s_->req.paramsProcessed, 1u);
  EXPECT_EQ(s_->req.rowsAffected, -1);
}

TEST_F(RequestTest, CloseWaitsForItsReplyOnlyWhenNotLazy) {
  kind(sqlkind::kSelect);
  ASSERT_EQ(s_->odbcClose(0xF1), 0u);
  std::string r = waitDecoded("close");
  EXPECT_EQ(HostSim::text(r, "reply"), "true");
  EXPECT_EQ(HostSim::number(r, "close_reason"), 0xF1);
  EXPECT_EQ(replies(0x180A), 1u);

  conn().req.lazyClose = 1;
  ASSERT_EQ(s_->odbcClose(0xF1), 0u);
  r = waitDecoded("close", 2);
  EXPECT_EQ(HostSim::text(r, "reply"), "false") << "a lazy close asks for no reply";
  // The next request goes at once and gets its own reply.
  const std::wstring text = L"SELECT 1 FROM T";
  // If the lazy close had left a reply waiting, this prepare could read it in place of its own.
  // The two counts below show that the close got none and the prepare got one.
  ASSERT_EQ(s_->prepDesc(text.data(), text.size() * sizeof(wchar_t)), 0u);
  EXPECT_EQ(replies(0x180A), 1u);
  EXPECT_EQ(replies(0x1803), 1u);

  // Not lazy for a FOR UPDATE cursor, a cursor that is not read-only or an
  // isolation above 3.
  kind(sqlkind::kSelect, sqlflag::kForUpdate);
  ASSERT_EQ(s_->odbcClose(0xF2), 0u);
  EXPECT_EQ(HostSim::text(waitDecoded("close", 3), "reply"), "true");
  kind(sqlkind::kSelect);
  // The flags are plain again, so only the isolation level can be what makes this close wait.
  conn().txnIsolation = SQL_TXN_REPEATABLE_READ;
  tqztest::settingsChanged(conn());
  ASSERT_EQ(s_->odbcClose(0xF2), 0u);
  EXPECT_EQ(HostSim::text(waitDecoded("close", 4), "reply"), "true");
  // Of the four closes, the lazy one alone had no reply.
  EXPECT_EQ(replies(0x180A), 3u);
}

TEST_F(RequestTest, PositioningAForwardOnlyCursorSendsNothing) {
  // A forward-only cursor cannot be positioned, so the call fails in the driver before a request
  // is built. Setting scrollable lets the same call through.
  EXPECT_EQ(s_->setCursorPos(7, -3), odbcmsg::kFetchBeforeFirstRowset);
  s_->req.scrollable = true;
  ASSERT_EQ(s_->setCursorPos(7, -3), 0u);
  ASSERT_EQ(s_->setCursorPos(3, 0), 0u);
  const auto all = host.waitForEvents("sql_request", 2);
  ASSERT_EQ(decoded("fetch").size(), 2u) << "the forward-only try sent nothing";
  std::string r = decoded("fetch")[0];
  // The first argument is the orientation and the second the offset, which is signed: -3 must
  // arrive as -3.
  EXPECT_EQ(HostSim::number(r, "orientation"), 7);
  EXPECT_EQ(HostSim::number(r, "offset"), -3);
  EXPECT_EQ(HostSim::number(r, "block_rows"), 1);
  EXPECT_EQ(HostSim::text(r, "codepoints"), "380E 380C 380B");
  r = decoded("fetch")[1];
  EXPECT_EQ(HostSim::number(r, "position_length"), 2);
  // 6155 is 0x180B, the fetch that positions the cursor. The host answers with code 100, the SQL
  // code for no row found.
  database(R"("force": {"request_id": 6155, "class": 2, "rc": 100})");
  const std::size_t before = s_->errList.count();
  EXPECT_EQ(s_->setCursorPos(4, 0), odbcmsg::kHostError);
  // The error is only returned, so a caller for which the end of the data is normal has no record
  // to take back.
  EXPECT_EQ(s_->errList.count(), before) << "the caller decides what to report";
}

TEST_F(RequestTest, OpenWithoutPrefetchTellsWhy) {
  kind(sqlkind::kSelect);
  // Prefetch is switched on, so what turns it off here is the scrollable cursor and not the
  // setting.
  conn().req.prefetch = 1;
  s_->attrs.cursorScrollable = 1;  // SQL_ATTR_CURSOR_SCROLLABLE
  s_->cursorType = SQL_CURSOR_STATIC;
  s_->req.maxRows = 50;
  ASSERT_EQ(s_->odbcOpen(nullptr, 0), 0u);
  // The name of the request shows the choice: without prefetch the open only describes, with it
  // the rows are fetched in the same request.
  const std::string r = waitDecoded("open_describe");
  EXPECT_EQ(HostSim::text(r, "prefetch"), "false");
  EXPECT_EQ(HostSim::number(r, "open_bits"), 0x80);
  EXPECT_EQ(HostSim::number(r, "cursor_type"), 2);
  EXPECT_EQ(HostSim::number(r, "max_rows"), 50);
  EXPECT_EQ(HostSim::text(r, "codepoints"), "3809 380D 3827 380B 3806");
  EXPECT_EQ(HostSim::text(r, "statement_name"), std::string(s_->req.statementName));
}

TEST_F(RequestTest, OpenWithPrefetchAsksForABlockInBytes) {
  kind(sqlkind::kSelect);
  conn().req.prefetch = 1;
  conn().req.blockSize = 64;
  s_->rowLength = 100;
  // The host's generic reply brings no result data: the open fails cleanly.
  EXPECT_EQ(s_->odbcOpen(nullptr, 0), odbcmsg::kMalformedReply);
  const std::string r = waitDecoded("open_describe_fetch");
  EXPECT_EQ(HostSim::text(r, "prefetch"), "true");
  EXPECT_EQ(HostSim::number(r, "block_unit"), 0xE8);
  // The block size is kept in KiB and sent in bytes: 64 becomes 65536.
  EXPECT_EQ(HostSim::number(r, "block_bytes"), 64 * 1024);
  EXPECT_EQ(HostSim::text(r, "codepoints"), "3809 380D 3833 3834 380B 3806");
}

// ---- rules without a host

TEST(RequestRules, ServerCursorTypeOverTheCursorAttributes) {
  // A sensitivity that was set goes before the keyword: a forward-only cursor with keyword 2 gets
  // 4, but with sensitivity 1 it gets 5. For scrollable cursors in the table a set sensitivity
  // gives 3; without one a static cursor gets 2, a keyset cursor 1 and a dynamic cursor the type
  // its keyword chooses.
  const struct {
    bool scrollable;
    std::uint32_t sensitivity;
    bool set;
    std::uint32_t type;
    std::uint16_t keyword;
    std::uint16_t expected;
    bool stillScrollable;
  } rows[] = {
      {false, 0, false, SQL_CURSOR_FORWARD_ONLY, 0, 0, false},
      {false, 2, true, SQL_CURSOR_FORWARD_ONLY, 0, 4, false},
      {false, 1, true, SQL_CURSOR_FORWARD_ONLY, 2, 5, false},
      {false, 0, false, SQL_CURSOR_FORWARD_ONLY, 2, 4, false},
      {true, 0, false, SQL_CURSOR_STATIC, 2, 2, true},
      {true, 0, false, SQL_CURSOR_KEYSET_DRIVEN, 0, 1, true},
      {true, 2, true, SQL_CURSOR_KEYSET_DRIVEN, 0, 3, true},
      {true, 0, false, SQL_CURSOR_DYNAMIC, 1, 2, true},
      {true, 1, true, SQL_CURSOR_DYNAMIC, 1, 3, true},
      {true, 0, false, SQL_CURSOR_DYNAMIC, 0, 1, true},
  };
  for (const auto& r : rows) {
    // A copy, because serverCursorType() can change the variable it is given; the check after the
    // call compares it with what the row expects.
    bool scrollable = r.scrollable;
    EXPECT_EQ(odbcreq::serverCursorType(scrollable, r.sensitivity, r.set, r.type, r.keyword), r.expected)
        << r.scrollable << " " << r.sensitivity << " " << r.set << " " << r.type << " " << r.keyword;
    EXPECT_EQ(scrollable, r.stillScrollable);
  }
}

TEST(RequestRules, SqlcaIsReadOnlyWithinItsLength) {
  // The size is the smallest that the reader accepts, and the first four bytes hold that length.
  unsigned char sqlca[142] = {};
  tqz::base::putU32BE(sqlca, 142);
  tqz::base::putU32BE(sqlca + odbcreq::kSqlcaErrd3, 7);
  sqlca[odbcreq::kSqlcaWarn5] = 0xF1;
  std::uint32_t v = 0;
  std::uint8_t b = 0;
  ASSERT_TRUE(odbcreq::sqlcaU32(sqlca, odbcreq::kSqlcaErrd3, v));
  EXPECT_EQ(v, 7u);
  ASSERT_TRUE(odbcreq::sqlcaByte(sqlca, odbcreq::kSqlcaWarn5, b));
  EXPECT_EQ(b, 0xF1);
  // Four bytes from 139 would end at 143, one past the 142 that the area states.
  EXPECT_FALSE(odbcreq::sqlcaU32(sqlca, 139, v)) << "past SQLSTATE";
  // One byte less makes the whole area unreadable, even for a field far before its end. The reader
  // must also leave the caller's variable as it was, which the value 99 shows.
  tqz::base::putU32BE(sqlca, 141);
  v = 99;
  EXPECT_FALSE(odbcreq::sqlcaU32(sqlca, odbcreq::kSqlcaErrd3, v));
  EXPECT_EQ(v, 99u);
  EXPECT_FALSE(odbcreq::sqlcaByte(nullptr, 0, b));
}


}  // namespace
}  // namespace dstest

namespace dstest {
namespace {

TEST_F(RequestTest, BlockingOverBlockSizeFieldLengthAndLobs) {
  kind(sqlkind::kSelect);
  // A block of 256 KiB has 262144 bytes. Rows of 100 bytes give 2621; rows of 1 byte would give
  // 262144 but are held at 32767; a length of 0 gives 1. Two LOB columns make a row of 2 * 32768 +
  // 100 = 65636 bytes, so 3 fit. With 8 KiB and one LOB column none fits, and the count is raised
  // to 1.
  const struct {
    std::uint32_t blockSize, maxFieldLen, lobs, rowLength, blockRowsAttribute, requested, debug;
    std::uint32_t rows, bytes;
  } rows[] = {
      // BLOCKSIZE KiB over the row: rows, and the block in bytes.
      {256, 32, 0, 100, 0, 1, 0, 2621, 256 * 1024},
      {256, 32, 0, 1, 0, 1, 0, 32767, 256 * 1024},
      {256, 32, 0, 0, 0, 1, 0, 1, 256 * 1024},
      // Each LOB column counts MAXFIELDLEN KiB.
      {256, 32, 2, 100, 0, 1, 0, 3, 256 * 1024},
      {8, 32, 1, 100, 0, 1, 0, 1, 8 * 1024},
      // A smaller block-rows attribute replaces the count.
      {256, 32, 0, 100, 10, 1, 0, 10, 256 * 1024},
      {256, 32, 0, 100, 1, 1, 0, 2621, 256 * 1024},
      // DEBUG bit 1024: rows only.
      {256, 32, 0, 100, 0, 1, 1024, 2621, 0},
      // A rowset of more than one row is asked for as it is.
      {256, 32, 0, 100, 0, 20, 0, 20, 0},
  };
  for (const auto& r : rows) {
    conn().req.blockSize = r.blockSize;
    conn().opt.MAXFIELDLEN = r.maxFieldLen;
    conn().opt.DEBUG = r.debug;
    tqztest::settingsChanged(conn());
    s_->lobLocatorColumns = r.lobs;
    s_->rowLength = r.rowLength;
    s_->req.blockRowsAttribute = r.blockRowsAttribute;
    s_->req.requestedRows = r.requested;
    // The argument is the orientation of the fetch; 0 here lets the block be filled, while 3
    // further down asks for the rowset alone.
    s_->updateBlockingFactor(0);
    EXPECT_EQ(s_->req.rowsPerBlock, r.rows) << r.blockSize << " " << r.lobs << " " << r.rowLength;
    EXPECT_EQ(s_->req.blockBytes, r.bytes) << r.blockSize << " " << r.lobs << " " << r.rowLength;
  }
  // A FOR UPDATE cursor fetches a row at a time until the host says it can
  // be updated in place; scrolling orientations and cursors ask for the rowset.
  s_->req.requestedRows = 1;
  kind(sqlkind::kSelect, sqlflag::kForUpdate);
  s_->updateBlockingFactor(0);
  EXPECT_EQ(s_->req.rowsPerBlock, 1u);
  EXPECT_EQ(s_->req.blockBytes, 0u);
  // The new kind also removes the FOR UPDATE flag, so the single row that follows is due to the
  // orientation alone.
  kind(sqlkind::kSelect);
  s_->updateBlockingFactor(3);
  EXPECT_EQ(s_->req.rowsPerBlock, 1u);
  EXPECT_EQ(s_->req.blockBytes, 0u);
  // With block fetch off, no size in bytes is set even for a plain forward fetch.
  conn().req.blockFetch = 0;
  s_->req.blockRowsAttribute = 0;
  s_->updateBlockingFactor(0);
  EXPECT_EQ(s_->req.blockBytes, 0u);
}

TEST_F(RequestTest, PrefetchReasonsInTheirOrder) {
  kind(sqlkind::kSelect);
  // The reasons are tested from the last one checked to the first. Nothing set along the way is
  // undone, so each new reason has to win over those already present. Moving a check in
  // prefetchWanted() would show here as a different text.
  const char* why = nullptr;
  EXPECT_FALSE(s_->prefetchWanted(&why));
  EXPECT_STREQ(why, "Prefetch disabled by user");
  conn().req.prefetch = 1;
  EXPECT_TRUE(s_->prefetchWanted(&why));
  // The reason is cleared when prefetch is wanted, so a caller never sees the text of an earlier
  // refusal.
  EXPECT_EQ(why, nullptr);
  s_->req.catalogResult = true;
  EXPECT_FALSE(s_->prefetchWanted(&why));
  EXPECT_STREQ(why, "Prefetch disabled because of an internal reason");
  s_->req.execDirect = true;
  EXPECT_FALSE(s_->prefetchWanted(&why));
  EXPECT_STREQ(why, "Prefetch disabled because SQLExecDirect was used");
  kind(sqlkind::kSelect, sqlflag::kForUpdate);
  EXPECT_FALSE(s_->prefetchWanted(&why));
  EXPECT_STREQ(why, "Prefetch disabled because \"FOR UPDATE\" was specified");
  s_->req.concurrency = SQL_CONCUR_LOCK;
  EXPECT_FALSE(s_->prefetchWanted(&why));
  EXPECT_STREQ(why, "Prefetch disabled because concurrency is not set to read-only");
  s_->cursorType = SQL_CURSOR_DYNAMIC;
  EXPECT_FALSE(s_->prefetchWanted(&why));
  EXPECT_STREQ(why, "Prefetch disabled because the cursor type is dynamic ");
  s_->req.scrollable = true;
  EXPECT_FALSE(s_->prefetchWanted(&why));
  EXPECT_STREQ(why, "Prefetch disabled because the cursor is scrollable");
  // The statement's own setting wins over the keyword.
  s_->req.prefetchSetting = 1;
  EXPECT_FALSE(s_->prefetchWanted(&why));
  EXPECT_STREQ(why, "Prefetch disabled by user");
}

TEST_F(RequestTest, ReadOnlyRule) {
  // FOR UPDATE wins over everything that speaks for read-only, and a CALL is not read-only even in
  // read-only mode. For other SELECTs the access mode or the kReadOnly flag is enough by itself;
  // without them the concurrency has to be read-only and the keyword 0.
  const struct {
    std::uint32_t kind, flags, accessMode, concurrency, keyword;
    bool readOnly;
  } rows[] = {
      {sqlkind::kSelect, 0, 0, SQL_CONCUR_READ_ONLY, 0, true},
      {sqlkind::kSelect, 0, 0, SQL_CONCUR_READ_ONLY, 1, false},
      {sqlkind::kSelect, 0, 0, SQL_CONCUR_LOCK, 0, false},
      {sqlkind::kSelect, 0, 1, SQL_CONCUR_LOCK, 1, true},
      {sqlkind::kSelect, sqlflag::kReadOnly, 0, SQL_CONCUR_LOCK, 1, true},
      {sqlkind::kSelect, sqlflag::kForUpdate | sqlflag::kReadOnly, 1, SQL_CONCUR_READ_ONLY, 0, false},
      {sqlkind::kCall, 0, 1, SQL_CONCUR_READ_ONLY, 0, false},
  };
  for (const auto& r : rows) {
    kind(r.kind, r.flags);
    conn().accessMode = r.accessMode;
    tqztest::settingsChanged(conn());
    s_->req.concurrency = r.concurrency;
    conn().opt.CONCURRENCY = static_cast<std::uint16_t>(r.keyword);
    tqztest::settingsChanged(conn());
    EXPECT_EQ(s_->isReadOnlyCursor(), r.readOnly) << r.kind << " " << r.flags << " " << r.accessMode;
  }
}


}  // namespace
}  // namespace dstest

namespace dstest {
namespace {

using Bytes = std::vector<unsigned char>;

// Builds an SQLCA parameter of ll bytes: the code at 18, SQLERRD(3) with the rows done at 110 and
// SQLERRD(4) at 114, counted from the length field. A field is written only if it fits, so a test
// can ask for an area that is cut short.
Bytes sqlcaParam(std::int32_t code, std::uint32_t rows, std::uint32_t errd4 = 0, std::uint32_t ll = 142) {
  Bytes p(ll < 6 ? 6 : ll, 0);
  tqz::base::putU32BE(p.data(), ll);
  tqz::base::putU16BE(p.data() + 4, 0x3807);
  if (p.size() >= 22) tqz::base::putU32BE(p.data() + 18, static_cast<std::uint32_t>(code));
  if (p.size() >= 114) tqz::base::putU32BE(p.data() + 110, rows);
  if (p.size() >= 118) tqz::base::putU32BE(p.data() + 114, errd4);
  return p;
}

Bytes param(std::uint16_t cp, const Bytes& body) {
  Bytes p(6 + body.size());
  // The length includes the six bytes of the length and the code point themselves: a body of 8
  // bytes gives 14.
  tqz::base::putU32BE(p.data(), static_cast<std::uint32_t>(p.size()));
  tqz::base::putU16BE(p.data() + 4, cp);
  std::copy(body.begin(), body.end(), p.begin() + 6);
  return p;
}

// The statement's current reply: the given class, return code and parameters.
void loadReply(STATEMENT_INFO& s, std::uint16_t cls, std::int32_t rc, const std::vector<Bytes>& params) {
  // A reply has 40 bytes before its parameters, with the error class at 34 and the return code at
  // 36.
  Bytes r(40, 0);
  tqz::base::putU16BE(r.data() + 34, cls);
  tqz::base::putU32BE(r.data() + 36, static_cast<std::uint32_t>(rc));
  for (const Bytes& p : params) r.insert(r.end(), p.begin(), p.end());
  ParameterPointers& pp = s.currentReply();
  // The old reply goes first, because the recorded pointers lead into its buffer.
  pp.freeServerDataStream();
  pp.reply.reset(new unsigned char[r.size()]);
  std::memcpy(pp.reply.get(), r.data(), r.size());
  pp.replyLength = static_cast<std::uint32_t>(r.size());
  // The parameters are recorded from the copy that the statement owns, not from r, which is gone
  // when this function returns. A failed ASSERT ends only this helper, and the test that called it
  // goes on.
  ASSERT_EQ(odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp), 0u);
  pp.errorClass = cls;
  pp.returnCode = rc;
}

TEST_F(RequestTest, BlockInsertFailureWithRowsDoneUnderAutocommitIsAWarning) {
  kind(sqlkind::kInsert, sqlflag::kBlockInsert);
  conn().autocommit = true;
  loadReply(*s_, 1, -803, {sqlcaParam(-803, 2)});
  EXPECT_EQ(s_->executeReplyRule(0), 0u);
  // SQLERRD(3) says that two rows were done, and the row that failed is counted as processed too,
  // so the result is 3.
  EXPECT_EQ(s_->req.paramsProcessed, 3u);
  EXPECT_EQ(s_->req.rowsAffected, -1);
  EXPECT_EQ(records(s_->errList).size(), 1u);
  // Without autocommit, or with no row done, it is an error.
  conn().autocommit = false;
  // The same reply as before, so autocommit alone makes the difference between a warning and an
  // error.
  loadReply(*s_, 1, -803, {sqlcaParam(-803, 2)});
  EXPECT_EQ(s_->executeReplyRule(0), odbcmsg::kHostError);
  conn().autocommit = true;
  loadReply(*s_, 1, -803, {sqlcaParam(-803, 0)});
  EXPECT_EQ(s_->executeReplyRule(0), odbcmsg::kHostError);
  EXPECT_EQ(s_->req.paramsProcessed, 1u);
}

TEST_F(RequestTest, ReplyFieldsPastTheirParameterAreRefused) {
  // An SQLCA one byte short of SQLSTATE's end is not read at all.
  kind(sqlkind::kInsert, sqlflag::kBlockInsert);
  // The length of 141 is the only thing wrong here: the code and the row count are inside it, yet
  // neither may be used.
  loadReply(*s_, 1, -803, {sqlcaParam(-803, 2, 0, 141)});
  EXPECT_EQ(s_->executeReplyRule(0), odbcmsg::kMalformedReply);
  kind(sqlkind::kSelect);
  loadReply(*s_, 1, -438, {sqlcaParam(-438, 0, 0, 100)});
  EXPECT_EQ(s_->executeReplyRule(0), odbcmsg::kMalformedReply);
  // Cursor attributes too short for their byte 7; result data too short for its row count.
  loadReply(*s_, 0, 0, {param(0x3814, {0})});
  // The attribute parameter has 6 + 1 = 7 bytes, so its last one is byte 6 and byte 7 lies
  // outside.
  EXPECT_EQ(s_->openReplyRule(false), odbcmsg::kMalformedReply);
  loadReply(*s_, 0, 0, {param(0x380E, Bytes(7, 0))});
  // The row count takes bytes 10 to 13, and 6 + 7 = 13 bytes end one short of that.
  EXPECT_EQ(s_->openReplyRule(true), odbcmsg::kMalformedReply);
  // An open with prefetch whose reply has no result data is broken too.
  loadReply(*s_, 0, 0, {});
  EXPECT_EQ(s_->openReplyRule(true), odbcmsg::kMalformedReply);
}

TEST_F(RequestTest, SqlcaMessageCodesAndOpenFields) {
  kind(sqlkind::kSelect);
  loadReply(*s_, 1, -438, {sqlcaParam(-438, 0, 0)});
  // An SQLCA came with this failure, so the code is kHostSqlca and not the plain kHostError. The
  // positive 438 below is only a warning and returns 0.
  EXPECT_EQ(s_->executeReplyRule(0), odbcmsg::kHostSqlca);
  loadReply(*s_, 1, 438, {sqlcaParam(438, 0, 0)});
  EXPECT_EQ(s_->executeReplyRule(0), 0u);
  EXPECT_EQ(s_->req.rowsAffected, -1);
  // A pending -913 of an open is kept, not reported.
  s_->req.requestKind = 3;
  loadReply(*s_, 1, -913, {sqlcaParam(-913, 0)});
  EXPECT_EQ(s_->executeReplyRule(0), 0u);
  // Returning 0 here does not mean success: the code waits in pendingCode for a later step.
  EXPECT_EQ(s_->req.pendingCode, -913);
  // A static cursor's open takes its row count from SQLERRD(2) and becomes
  // read-only; the cursor attributes say whether it scrolls.
  s_->cursorType = SQL_CURSOR_STATIC;
  Bytes ca = sqlcaParam(0, 0);
  // SQLERRD(2) is at 106, just before the count of rows done at 110.
  tqz::base::putU32BE(ca.data() + 106, 42);
  Bytes attributes(2, 0);
  // Index 1 of the body is byte 7 of the parameter, after the six bytes of length and code point.
  attributes[1] = 0xF1;
  loadReply(*s_, 0, 0, {ca, param(0x3814, attributes)});
  EXPECT_EQ(s_->openReplyRule(false), 0u);
  EXPECT_EQ(s_->rowCount, 42u);
  EXPECT_TRUE(s_->readOnly);
  EXPECT_TRUE(s_->req.scrollable);
  // Prefetched rows are counted from the result data.
  Bytes result(14, 0);
  // Index 4 of the body is byte 10 of the parameter, where the count of prefetched rows is read.
  tqz::base::putU32BE(result.data() + 4, 7);
  loadReply(*s_, 0, 0, {param(0x380E, result)});
  EXPECT_EQ(s_->openReplyRule(true), 0u);
  EXPECT_EQ(s_->rowCount, 7u);
  // A FOR UPDATE cursor the host lets update in place.
  kind(sqlkind::kSelect, sqlflag::kForUpdate);
  Bytes updatable = sqlcaParam(0, 0);
  // 131 is SQLWARN5 counted from the start of the parameter; it tells whether the cursor can be
  // updated in place.
  updatable[131] = 0xF1;
  loadReply(*s_, 0, 0, {updatable});
  EXPECT_EQ(s_->openReplyRule(false), 0u);
  EXPECT_TRUE(s_->req.updatablePositioned);
}

TEST_F(RequestTest, PrepareForFetchTakesRowsFromTheReplyWithinItsParameters) {
  Bytes format(16, 0);
  tqz::base::putU32BE(format.data() + 12, 24);  // row length at 18 from the LL
  Bytes result(8, 0);
  tqz::base::putU32BE(result.data() + 4, 5);   // rows at 10 from the LL
  loadReply(*s_, 0, 0, {param(0x380C, format), param(0x380E, result)});
  // With no row count and no row length given, both are taken from the reply. The first argument
  // ends up in subKind.
  ASSERT_EQ(s_->odbcPrepareForFetch(2, 0, 0), 0u);
  EXPECT_EQ(s_->rowCount, 5u);
  EXPECT_EQ(s_->rowLength, 24u);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kResultOpen);
  EXPECT_EQ(s_->statementKind, 85);
  EXPECT_EQ(s_->req.subKind, 2);
  EXPECT_EQ(s_->req.cursorPosition, 0);
  // No result data: no rows, the cursor after the last row.
  loadReply(*s_, 0, 0, {param(0x380C, format)});
  // A missing result parameter is a valid empty result here, unlike the open with prefetch, where
  // it is an error. The data format is still required.
  ASSERT_EQ(s_->odbcPrepareForFetch(2, 0, 0), 0u);
  EXPECT_EQ(s_->rowCount, 0u);
  EXPECT_EQ(s_->req.cursorPosition, 2);
  // A data format too short for its row length, or none at all.
  loadReply(*s_, 0, 0, {param(0x380C, Bytes(15, 0))});
  // The row length takes bytes 18 to 21, and 6 + 15 = 21 bytes leave out the last one.
  EXPECT_EQ(s_->odbcPrepareForFetch(2, 0, 0), odbcmsg::kMalformedReply);
  loadReply(*s_, 0, 0, {});
  EXPECT_EQ(s_->odbcPrepareForFetch(2, 0, 0), odbcmsg::kMalformedReply);
  // Rows given by the caller need no reply.
  EXPECT_EQ(s_->odbcPrepareForFetch(4, 3, 10), 0u);
  // The current reply has no parameters at all, so the 3 rows and the length of 10 can come only
  // from the arguments.
  EXPECT_EQ(s_->rowCount, 3u);
  EXPECT_EQ(s_->rowLength, 10u);
}

TEST_F(RequestTest, WriteLobDataCarriesLocatorRangeAndData) {
  const unsigned char data[] = {0xC1, 0xC2, 0xC3};
  // No such locator on this connection: the host refuses the write, and
  // its request is read all the same.
  EXPECT_EQ(s_->writeLOBData(0x01020304u, 5, 3, data, sizeof data, 37), odbcmsg::kHostError);
  const std::string r = waitDecoded("write_lob");
  EXPECT_EQ(HostSim::text(r, "reply"), "true");
  // The four bytes of the locator all differ, so a swapped byte order cannot go unseen.
  EXPECT_EQ(HostSim::number(r, "locator"), 0x01020304);
  EXPECT_EQ(HostSim::number(r, "lob_start"), 5);
  EXPECT_EQ(HostSim::number(r, "lob_length"), 3);
  EXPECT_EQ(HostSim::number(r, "lob_ccsid"), 37);
  // The log shows the data in hex as it was passed in: the CCSID travels beside it and the bytes
  // are not converted.
  EXPECT_EQ(HostSim::text(r, "lob_data"), "c1c2c3");
  EXPECT_EQ(HostSim::text(r, "codepoints"), "3818 3819 381A 381D");
  // 6167 is the id that the write request goes out under. The error is forced so that a write with
  // no data at all, a null pointer and length 0, also reports the host's failure.
  database(R"("force": {"request_id": 6167, "class": 1, "rc": -302})");
  EXPECT_EQ(s_->writeLOBData(1, 0, 0, nullptr, 0, 37), odbcmsg::kHostError);
}

}  // namespace
}  // namespace dstest
