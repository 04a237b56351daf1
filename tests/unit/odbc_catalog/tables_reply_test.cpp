// The replies of SQLTables' catalog requests, built by the simulated host's
// own encoder (tests/hostsim/hostsim/catviews_tables.py), rebuilt directly:
// the five columns, the type names by mask, aliases dropped where the mask
// asks, delimited names, the user-library-list cache, and broken replies
// refused or empty without a read outside the reply (AddressSanitizer).
#include <clocale>
#include <string>
#include <vector>

#include "catalog_fixture.hpp"
#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbccat_stmt.hpp"
#include "odbcconn.hpp"
#include "odbcdefines.hpp"
#include "odbcds_reader.hpp"
#include "odbchandle.hpp"
#include "odbcmsgids.hpp"
#include "support/message_files.hpp"
#include "support/odbc_unopened.hpp"
#include "support/test_support.hpp"
#include "support/odbc_settings.hpp"

namespace {

using cattest::str;

// Gives the driver object behind a handle, looked up while the handle table is locked. The cast to
// T is unchecked, so T must match the handle's kind: CONNECT_INFO for a connection, STATEMENT_INFO
// for a statement. The lock ends with the return, and the reference is good only until the handle
// is freed.
template <class T>
T& object(SQLHANDLE h) {
  std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
  int rc = 0;
  odbcObject* o = htoobj::resolve(handleValue(h), kKindNone, rc);
  if (o == nullptr) throw std::runtime_error("handle does not resolve");
  return static_cast<T&>(*o);
}

// Runs the reply readers without a host: SetUp makes a statement on a connection that was never
// opened, load() puts a reply into it, and the test calls a reader and compares the rows it built.
class TablesReplyTest : public ::testing::Test {
 protected:
  // The ODBC version is set before the connection is allocated because ODBC refuses a connection
  // handle on an environment without one.
  void SetUp() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    tqztest::installMessageFiles();
    odbcload::initializeDriver();
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_SUCCESS);
    odbcapi::SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_SUCCESS);
    c_ = &object<CONNECT_INFO>(dbc_);
    // Client text is UTF-8 (1208) and host text is EBCDIC (37), so rows can be compared with plain
    // literals. Both are set before setConvPtrs, which takes no arguments and has only the
    // connection's own fields to go by.
    c_->clientCodePage = 1208;
    c_->hostCCSID = 37;
    c_->setConvPtrs();
    // tableRows() expects this name as TABLE_CAT in each row.
    c_->databaseName = L"HOSTDB";
    ASSERT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc_, &stmt_), SQL_SUCCESS);
    s_ = &object<STATEMENT_INFO>(stmt_);
  }
  // Frees the statement before its connection and the connection before its environment, the order
  // ODBC requires. GoogleTest calls this even when an ASSERT stopped SetUp halfway, hence the
  // checks for handles never allocated. The locale is process-wide, so it is put back for later
  // tests.
  void TearDown() override {
    if (stmt_ != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    if (dbc_ != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_ != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env_);
    std::setlocale(LC_ALL, "C");
  }

  // Makes the encoder's reply for a JSON fixture the statement's current reply. It may be called
  // repeatedly in one test, each call replacing the last reply. A failed ASSERT in here ends only
  // load(), not the test that called it.
  void load(const std::string& fixture) {
    const std::string hex = tqztest::runPython("tests/hostsim/hostsim/catviews_tables.py", {fixture});
    std::vector<unsigned char> params;
    // Two hex digits make one byte; the loop stops at the newline that ends the script's output.
    for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2)
      params.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    ParameterPointers& pp = s_->currentReply();
    pp.freeServerDataStream();
    const std::size_t length = 40 + params.size();
    // The buffer is exactly as long as the reply, so a read one byte past the end leaves the
    // allocation and AddressSanitizer reports it. The trailing () zeroes it, which leaves the
    // header bytes not written below at 0.
    pp.reply.reset(new unsigned char[length]());
    // The length counts the 40 header bytes too: 60 bytes of parameters give 100, stored
    // big-endian as 00 00 00 64.
    tqz::base::putU32BE(pp.reply.get(), static_cast<std::uint32_t>(length));
    tqz::base::putU16BE(pp.reply.get() + 6, 0xE006);
    std::copy(params.begin(), params.end(), pp.reply.get() + 40);
    pp.replyLength = static_cast<std::uint32_t>(length);
    ASSERT_EQ(odbcds::recordParameters(pp.reply.get(), length, pp), 0u);
    // Clears the diagnostics, state and row count of an earlier reader, so that a second load() in
    // the same test starts from a fresh statement.
    s_->errList.yesclear();
    s_->state = STATEMENT_INFO::kAllocated;
    s_->rowCount = 0;
  }
  // Rows as "schema|table|type|remarks" (TABLE_CAT checked on the way).
  std::vector<std::string> tableRows() {
    std::vector<std::string> out;
    for (const auto& row : cattest::rows(*s_)) {
      EXPECT_EQ(str(row[0]), "HOSTDB");
      out.push_back(str(row[1]) + "|" + str(row[2]) + "|" + str(row[3]) + "|" + str(row[4]));
    }
    return out;
  }

  SQLHANDLE env_ = SQL_NULL_HANDLE, dbc_ = SQL_NULL_HANDLE, stmt_ = SQL_NULL_HANDLE;
  CONNECT_INFO* c_ = nullptr;
  STATEMENT_INFO* s_ = nullptr;
};

// One row for each type code, the alias first and only T1 with a remark. This is a fragment of a
// JSON object: the tests add the request before it and the closing brace after it.
const char* kRows = R"("rows": [["LIB1", "AL1", "A", null], ["LIB1", "T1", "T", "text"], ["LIB1", "V1", "V", null],
                                 ["LIB1", "MQ", "M", null], ["LIB1", "LF", "L", null], ["LIB1", "PF", "P", null]])";

// The mask decides only what happens to aliases: ALIAS, SYNONYM or dropped. The other rows keep
// the type of their code whatever the mask, so V1 stays a VIEW even when TABLE alone is asked for.
// Code L reads as VIEW like V, and P as TABLE like T.
TEST_F(TablesReplyTest, TypeNamesFollowTheCodeAndTheMask) {
  const struct {
    unsigned int mask;
    std::vector<std::string> rows;
  } cases[] = {
      {64, {"LIB1|AL1|ALIAS|<NULL>", "LIB1|T1|TABLE|text", "LIB1|V1|VIEW|<NULL>",
            "LIB1|MQ|MATERIALIZED QUERY TABLE|<NULL>", "LIB1|LF|VIEW|<NULL>", "LIB1|PF|TABLE|<NULL>"}},
      // SYNONYM asked for: aliases are synonyms.
      {odbccat::kTypeSynonym | odbccat::kTypeTable, {"LIB1|AL1|SYNONYM|<NULL>", "LIB1|T1|TABLE|text",
            "LIB1|V1|VIEW|<NULL>", "LIB1|MQ|MATERIALIZED QUERY TABLE|<NULL>", "LIB1|LF|VIEW|<NULL>",
            "LIB1|PF|TABLE|<NULL>"}},
      // TABLE alone (and TABLE with VIEW): the leading alias goes.
      {odbccat::kTypeTable, {"LIB1|T1|TABLE|text", "LIB1|V1|VIEW|<NULL>", "LIB1|MQ|MATERIALIZED QUERY TABLE|<NULL>",
            "LIB1|LF|VIEW|<NULL>", "LIB1|PF|TABLE|<NULL>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    load(std::string(R"({"request": "tables", "bitmap": "B4000000", )") + kRows + "}");
    ASSERT_EQ(odbccat::addExtraSQLTablesColumns(*s_, c.mask), 0u);
    EXPECT_EQ(tableRows(), c.rows);
    EXPECT_EQ(cattest::columnNames(*s_),
              (std::vector<std::wstring>{L"TABLE_CAT", L"TABLE_SCHEM", L"TABLE_NAME", L"TABLE_TYPE", L"REMARKS"}));
  }
}

TEST_F(TablesReplyTest, LongCommentsUnderRemarks1AndOnlyAliasesLeaveNoRow) {
  c_->opt.REMARKS = 1;
  // Follows each direct change of an option here, before the next reader runs.
  tqztest::settingsChanged(*c_);
  load(std::string(R"({"request": "tables", "bitmap": "F0000000", )") + kRows + "}");
  ASSERT_EQ(odbccat::addExtraSQLTablesColumns(*s_, 64), 0u);
  // Index 1 is T1, because mask 64 keeps the alias in row 0.
  EXPECT_EQ(tableRows()[1], "LIB1|T1|TABLE|text");
  c_->opt.REMARKS = 0;
  tqztest::settingsChanged(*c_);
  load(R"({"request": "tables", "rows": [["LIB1", "A1", "A", null], ["LIB1", "A2", "A", null]]})");
  ASSERT_EQ(odbccat::addExtraSQLTablesColumns(*s_, odbccat::kTypeTable | odbccat::kTypeView), 0u);
  EXPECT_EQ(s_->rowCount, 0u);
  // An empty result still has its five column descriptors, so an application can describe it.
  EXPECT_EQ(s_->ird().records.count, 5u);
}

// Only the mixed-case name gets quotes; MYTAB and LIB1 are the same with or without them and stay
// bare.
TEST_F(TablesReplyTest, DelimitedNamesUnderDelimitNames1) {
  c_->opt.DELIMITNAMES = 1;
  tqztest::settingsChanged(*c_);
  load(R"({"request": "tables", "rows": [["LIB1", "MyTab", "T", null], ["LIB1", "MYTAB", "T", null]]})");
  ASSERT_EQ(odbccat::addExtraSQLTablesColumns(*s_, 64), 0u);
  EXPECT_EQ(tableRows(), (std::vector<std::string>{"LIB1|\"MyTab\"|TABLE|<NULL>", "LIB1|MYTAB|TABLE|<NULL>"}));
}

TEST_F(TablesReplyTest, LibraryListRowsAndTheCacheWithoutQuotes) {
  load(R"({"request": "libraries", "names": ["QGPL", "a'b", "LIB1"]})");
  ASSERT_EQ(odbccat::addExtraSchemaColumns(*s_), 0u);
  std::vector<std::string> schemas;
  for (const auto& row : cattest::rows(*s_)) {
    schemas.push_back(str(row[1]));
    // NULL in every column but TABLE_SCHEM.
    for (std::size_t c : {0u, 2u, 3u, 4u}) EXPECT_FALSE(row[c].has_value()) << c;
  }
  // As a result row, a'b is a delimited identifier because the apostrophe cannot stand in an
  // ordinary name.
  EXPECT_EQ(schemas, (std::vector<std::string>{"QGPL", "\"a'b\"", "LIB1"}));

  load(R"({"request": "libraries", "names": ["QGPL", "a'b", "LIB1"]})");
  ASSERT_EQ(odbccat::cacheUserLibraryList(*s_), 0u);
  EXPECT_TRUE(c_->userLibraryList.cached());
  // The cache holds the bare a'b. Had it kept the delimited form, the double quotes would end up
  // inside the SQL literal and match no library.
  EXPECT_EQ(odbccat::quoteLibraryList(c_->userLibraryList.names()), L"'QGPL','a''b','LIB1'");

  load(R"({"request": "libraries", "names": []})");
  // Drops the list cached above, so the check below sees only what the empty reply leaves.
  c_->userLibraryList.store({}, false);
  ASSERT_EQ(odbccat::cacheUserLibraryList(*s_), 0u);
  EXPECT_FALSE(c_->userLibraryList.cached());  // asked again next time
}

// Feeds each kind of damage to all three readers. A reader may accept the reply or refuse it, but
// a refusal must be kMalformedReply and no read may leave the buffer.
TEST_F(TablesReplyTest, BrokenRepliesAreRefusedOrEmpty) {
  for (const char* mode : {"rows_beyond", "indicators_0", "indicators_4", "field_longer", "short_format_ll",
                           "sx_format", "no_rows", "varying_long"}) {
    SCOPED_TRACE(mode);
    for (int reader = 0; reader < 3; ++reader) {
      const std::string fixture = reader == 0
                                   ? std::string(R"({"request": "tables", )") + kRows + R"(, "mode": ")" + mode + "\"}"
                                   : std::string(R"({"request": "libraries", "names": ["QGPL", "x"], "mode": ")") +
                                         mode + "\"}";
      load(fixture);
      const unsigned int rc = reader == 0   ? odbccat::addExtraSQLTablesColumns(*s_, 64)
                              : reader == 1 ? odbccat::addExtraSchemaColumns(*s_)
                                            : odbccat::cacheUserLibraryList(*s_);
      // Reader 2 fills the connection's cache and builds no result rows, so there are no cells to
      // walk after it succeeds.
      if (rc == 0 && reader != 2) {
        cattest::rows(*s_);  // every cell inside the reply or the side buffer
      } else if (rc != 0) {
        EXPECT_EQ(rc, odbcmsg::kMalformedReply);
      }
    }
  }
}

}  // namespace
