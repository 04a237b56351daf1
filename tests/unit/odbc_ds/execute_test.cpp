// Execute with bound parameters against the simulated host's SQLite: the
// marker format and value buffer the host reads in its own decoder, the
// rows it stores (read back from SQLite), the validation before anything is
// sent, parameter arrays in one request with the status array and processed
// count, and the reuse of the format and the value buffer.
#include <cstring>
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "odbcexec.hpp"
#include "odbcmsgids.hpp"
#include "odbcparse.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

class ExecuteTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE T (A INTEGER PRIMARY KEY, B VARCHAR(20), C DECIMALTEXT(9,2), )x"
             R"x(D TIMESTAMP, E CHAR(4), F DOUBLE, G SMALLINT DEFAULT 42, H BIGINT)"])x");
    connect();
    s_ = &statement();
  }
  unsigned int prepare(const std::wstring& text) {
    s_->req.execDirect = false;
    s_->errList.yesclear();
    return s_->prepare(text.data(), text.size() * sizeof(wchar_t), false);
  }
  // The rows of a query as the host's JSON answer renders them.
  std::string rows(const std::string& query) {
    const std::string answer = host.command(R"("cmd": "database", "query": ")" + query + "\"");
    const auto at = answer.find("\"rows\": ");
    return at == std::string::npos ? answer : answer.substr(at + 8, answer.size() - at - 9);
  }
  std::size_t count(const std::string& event, long long requestID = -1) { return events(event, requestID).size(); }
  std::string state() { return stateOf(stmt); }
  static std::string stateOf(SQLHANDLE h) {
    SQLCHAR st[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[512];
    SQLSMALLINT length = 0;
    if (odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, h, 1, st, &native, text, sizeof text, &length) != SQL_SUCCESS) {
      return "";
    }
    return reinterpret_cast<char*>(st);
  }
  SQLRETURN bind(SQLUSMALLINT n, SQLSMALLINT cType, SQLSMALLINT sqlType, void* data, SQLLEN bufferLength,
                 SQLLEN* ind, SQLULEN size = 0, SQLSMALLINT digits = 0) {
    return odbcapi::SQLBindParameter(stmt, n, SQL_PARAM_INPUT, cType, sqlType, size, digits, data, bufferLength,
                                     ind);
  }
  SQLRETURN setAttr(SQLINTEGER attribute, SQLULEN value) {
    return odbcapi::SQLSetStmtAttr(stmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
  }
  SQLRETURN setPtr(SQLINTEGER attribute, void* value) { return odbcapi::SQLSetStmtAttr(stmt, attribute, value, 0); }
  STATEMENT_INFO* s_ = nullptr;
};

TEST_F(ExecuteTest, AnInsertSendsFormatAndValuesAndTheHostStoresTheRow) {
  ASSERT_EQ(prepare(L"INSERT INTO T (A, B, C, E) VALUES (?, ?, ?, ?)"), 0u);
  SQLINTEGER a = 7;
  char b[] = "h\xC3\xA9llo";  // UTF-8 client text, é in CCSID 37 on the host
  char c[] = "-1234.5";
  char e[] = "ab";
  SQLLEN nts = SQL_NTS;
  ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, &a, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, SQL_VARCHAR, b, sizeof b, &nts, 20), SQL_SUCCESS);
  ASSERT_EQ(bind(3, SQL_C_CHAR, SQL_DECIMAL, c, sizeof c, &nts, 9, 2), SQL_SUCCESS);
  ASSERT_EQ(bind(4, SQL_C_CHAR, SQL_CHAR, e, sizeof e, &nts, 4), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(rows("SELECT A, B, C, E FROM T"), R"([[7, "h\u00e9llo", "-1234.50", "ab"]])");
  auto formats = host.events("param_format");
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(HostSim::text(formats[0], "types"), "497,449,485,453");
  EXPECT_EQ(HostSim::text(formats[0], "directions"), "F0,F0,F0,F0");
  EXPECT_EQ(count("param_error"), 0u);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kExecuted);
}

}  // namespace
}  // namespace dstest
