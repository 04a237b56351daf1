// Replies whose structure the link changed in one place, as the simulated
// host damages them on request. A description a known type cannot have (a
// column's or a marker's) ends in a clean error (30187, 08S01: the driver
// gave the connection up), never in a success over wrong data. The shapes a
// host may send as normal replies are read as such, the connection going
// on: a reply without the SQLCA its request asked for (row count -1), any
// negative null indicator (NULL, also in a column described NOT NULL), a
// column or marker of a type the driver does not know (character data
// whose values alone are refused).
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"
#include "support/odbc_settings.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

constexpr int kPrepareDescribe = 0x1803;
constexpr int kOpen = 0x1804;
constexpr int kExecute = 0x1805;
constexpr int kExecuteImmediate = 0x1806;
// The first reply that carries the parameter, whichever request it answers
// (the block comes with the open or with the first fetch).
constexpr int kAnyRequest = 0;
constexpr int kSqlca = 0x3807;
constexpr int kBasicFormat = 0x380C;
constexpr int kResultData = 0x380E;
constexpr int kMarkerFormat = 0x3813;
// Offsets in a basic data format (64-byte entries from 22) and an SX
// parameter-marker format (48-byte entries from 22), counted from the LL.
constexpr int basicEntry(int column) { return 22 + 64 * (column - 1); }
constexpr int markerEntry(int marker) { return 22 + 48 * (marker - 1); }

// Readable names for the cases of a table: gtest's (letters, digits and
// underscores) and the one printed for the value.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != '\0'; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

class DamagedReply : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE P (ID INTEGER NOT NULL, NAME VARCHAR(20), AMOUNT DECIMAL(9,2))", )x"
             R"x("INSERT INTO P VALUES (1, NULL, 1.25)", "INSERT INTO P VALUES (2, 'two', 2.50)", )x"
             R"x("INSERT INTO P VALUES (3, 'three', 3.75)"])x");
    connect();
    statement();
  }

  // The next reply to the request (0: any) has hex written at offset in its
  // parameter cp, `repeat` times.
  void damage(int requestID, int cp, int offset, const std::string& hex, int repeat = 1) {
    std::string members = R"("damage": {"cp": )" + std::to_string(cp) + R"(, "offset": )" + std::to_string(offset) +
                          R"(, "bytes": ")" + hex + R"(", "repeat": )" + std::to_string(repeat);
    if (requestID != 0) members += R"(, "request_id": )" + std::to_string(requestID);
    database(members + "}");
  }
  // The next reply to the request (0: any) has hex appended to its parameter
  // cp, whose LL grows to hold it, or (cp 0) to the whole reply.
  void append(int requestID, int cp, const std::string& hex) {
    std::string members = R"("damage": {"bytes": ")" + hex + R"(", "append": true)";
    if (cp != 0) members += R"(, "cp": )" + std::to_string(cp);
    if (requestID != 0) members += R"(, "request_id": )" + std::to_string(requestID);
    database(members + "}");
  }
  std::size_t damaged() const { return host.events("damaged").size(); }

  Diag first(SQLSMALLINT kind, SQLHANDLE h) {
    SQLCHAR st[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[512] = {};
    SQLSMALLINT length = 0;
    Diag d;
    if (odbcapi::SQLGetDiagRec(kind, h, 1, st, &native, text, sizeof text, &length) == SQL_SUCCESS) {
      d = {reinterpret_cast<char*>(st), native, reinterpret_cast<char*>(text)};
    }
    return d;
  }
  SQLRETURN execDirect(const char* sql) {
    return odbcapi::SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
  }
  SQLRETURN prepare(const char* sql) {
    return odbcapi::SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
  }

  // The call that met the damaged reply failed with 30187 as a link the
  // driver gave up (08S01), and a new statement on it gets 08S01 too.
  void expectRefused(SQLRETURN rc) {
    EXPECT_EQ(rc, SQL_ERROR);
    const Diag d = first(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(d.native, 30187) << d.state << " " << d.text;
    EXPECT_EQ(d.state, "08S01");
    EXPECT_FALSE(conn().isConnected());
    SQLHANDLE other = SQL_NULL_HANDLE;
    ASSERT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &other), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLExecDirect(other, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT ID FROM P")),
                                     SQL_NTS),
              SQL_ERROR);
    EXPECT_EQ(first(SQL_HANDLE_STMT, other).state, "08S01");
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, other);
  }

  // The IDs of P, in order, as a new statement on the same connection reads
  // them: the connection is still usable.
  std::vector<int> idsOnANewStatement() {
    EXPECT_TRUE(conn().isConnected());
    std::vector<int> ids;
    SQLHANDLE other = SQL_NULL_HANDLE;
    EXPECT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &other), SQL_SUCCESS);
    const SQLRETURN rc = odbcapi::SQLExecDirect(
        other, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT ID FROM P ORDER BY ID")), SQL_NTS);
    EXPECT_EQ(rc, SQL_SUCCESS) << first(SQL_HANDLE_STMT, other).state << " " << first(SQL_HANDLE_STMT, other).text;
    SQLINTEGER id = 0;
    SQLLEN ind = 0;
    odbcapi::SQLBindCol(other, 1, SQL_C_SLONG, &id, 0, &ind);
    while (rc == SQL_SUCCESS && odbcapi::SQLFetch(other) == SQL_SUCCESS) ids.push_back(id);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, other);
    return ids;
  }

  // Whether the statement's diagnostics hold a record of that state and
  // native code.
  bool hasRecord(const std::string& state, SQLINTEGER native) {
    for (SQLSMALLINT i = 1;; ++i) {
      SQLCHAR st[6] = {};
      SQLINTEGER n = 0;
      SQLSMALLINT length = 0;
      if (odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, stmt, i, st, &n, nullptr, 0, &length) != SQL_SUCCESS) return false;
      if (state == reinterpret_cast<char*>(st) && n == native) return true;
    }
  }

  std::string text(SQLUSMALLINT column) {
    char buffer[32] = {};
    SQLLEN ind = 0;
    const SQLRETURN rc = odbcapi::SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &ind);
    if (rc != SQL_SUCCESS) return "error " + first(SQL_HANDLE_STMT, stmt).state;
    return ind == SQL_NULL_DATA ? "NULL" : std::string(buffer);
  }
};

// ---- the SQLCA

struct SqlcaCase {
  const char* what;
  int requestID;
  const char* sql;
  // What the request gives without the SQLCA: the row count (-1: not
  // available), or the IDs the SELECT reads.
  SQLLEN rowCount;
  std::vector<int> read;
  std::vector<int> idsAfter;
};
void PrintTo(const SqlcaCase& k, std::ostream* os) { *os << k.what; }

constexpr int kFetchRequest = 0x180B;

class MissingSqlca : public DamagedReply, public ::testing::WithParamInterface<SqlcaCase> {};

TEST_P(MissingSqlca, AReplyWithoutTheSqlcaItsRequestAskedForIsReadAsTheRequestReadsItTheLinkKept) {
  const SqlcaCase& k = GetParam();
  SCOPED_TRACE(k.what);
  // The fetch asks for the SQLCA when the host's own SQLSTATEs are wanted;
  // a block of one row is no block that ends the cursor (class 0, its
  // SQLCA with it).
  if (k.requestID == kFetchRequest) {
    conn().opt.StradaSQLSTATES = 1;
    tqztest::settingsChanged(conn());
    conn().req.blockFetch = 0;
  }
  // Bytes 44-45 of the reply: the SQLCA's code point 0x3807 becomes 0x3F07.
  damage(k.requestID, kSqlca, 4, "3F");
  SQLRETURN rc = SQL_SUCCESS;
  SQLINTEGER id = 10;
  if (k.requestID == kExecute) {
    ASSERT_EQ(prepare(k.sql), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr),
              SQL_SUCCESS);
    rc = odbcapi::SQLExecute(stmt);
  } else if (k.requestID == kExecuteImmediate || k.requestID == kFetchRequest) {
    rc = execDirect(k.sql);
  } else {
    ASSERT_EQ(prepare(k.sql), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
    rc = odbcapi::SQLExecute(stmt);
  }
  EXPECT_EQ(rc, SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).state << " " << first(SQL_HANDLE_STMT, stmt).text;
  if (k.read.empty()) {
    SQLLEN rows = -2;
    EXPECT_EQ(odbcapi::SQLRowCount(stmt, &rows), SQL_SUCCESS);
    EXPECT_EQ(rows, k.rowCount);
  } else {
    std::vector<int> read;
    SQLLEN ind = 0;
    odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, &ind);
    while (rc == SQL_SUCCESS && (rc = odbcapi::SQLFetch(stmt)) == SQL_SUCCESS) read.push_back(id);
    EXPECT_EQ(rc, SQL_NO_DATA) << first(SQL_HANDLE_STMT, stmt).state << " " << first(SQL_HANDLE_STMT, stmt).text;
    EXPECT_EQ(read, k.read);
  }
  EXPECT_EQ(damaged(), 1u);
  EXPECT_EQ(idsOnANewStatement(), k.idsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, MissingSqlca,
    ::testing::Values(
        SqlcaCase{"execute of a prepared INSERT", kExecute, "INSERT INTO P (ID) VALUES (?)", -1, {}, {1, 2, 3, 10}},
        SqlcaCase{"execute immediate of an INSERT", kExecuteImmediate, "INSERT INTO P (ID) VALUES (11)", -1, {},
                  {1, 2, 3, 11}},
        // With its SQLCA the host's +100 would make this SQL_NO_DATA; without
        // it nothing tells, and the row count is not available.
        SqlcaCase{"execute immediate of a DELETE that deletes nothing", kExecuteImmediate,
                  "DELETE FROM P WHERE ID = 99", -1, {}, {1, 2, 3}},
        SqlcaCase{"prepare of a SELECT", kPrepareDescribe, "SELECT ID FROM P ORDER BY ID", 0, {1, 2, 3}, {1, 2, 3}},
        SqlcaCase{"open of a SELECT", kOpen, "SELECT ID FROM P ORDER BY ID", 0, {1, 2, 3}, {1, 2, 3}},
        SqlcaCase{"fetch of a SELECT", kFetchRequest, "SELECT ID FROM P ORDER BY ID", 0, {1, 2, 3}, {1, 2, 3}}),
    caseName<SqlcaCase>);

// ---- null indicators of a block

struct IndicatorCase {
  const char* what;
  const char* hex;
  bool null;
};
void PrintTo(const IndicatorCase& k, std::ostream* os) { *os << k.what; }

class BlockIndicator : public DamagedReply, public ::testing::WithParamInterface<IndicatorCase> {
 protected:
  // The next block has the indicator written at NAME of row 2 and at ID of
  // row 3, AMOUNT of row 2 between them left a value (indicators from 26, a
  // row's ID, NAME, AMOUNT side by side); NAME of row 1 is NULL as the host
  // sends it.
  void damageRows() {
    const std::string k = GetParam().hex;
    damage(kAnyRequest, kResultData, 26 + 8, k + "0000" + k);
  }
  std::string expectedName() const { return GetParam().null ? "NULL" : "two"; }
  std::string expectedId() const { return GetParam().null ? "NULL" : "3"; }
};

TEST_P(BlockIndicator, AnyNegativeIndicatorIsNullAnyOtherAValueAlsoInAColumnDescribedNotNull) {
  const IndicatorCase& k = GetParam();
  SCOPED_TRACE(k.what);
  // The host describes every column of a SELECT as nullable; ID's
  // description loses its nullable bit (INTEGER 496, not 497).
  damage(kPrepareDescribe, kBasicFormat, basicEntry(1) + 2, "01F0");
  ASSERT_EQ(prepare("SELECT ID, NAME, AMOUNT FROM P ORDER BY ID"), SQL_SUCCESS);
  SQLSMALLINT type = 0, digits = 0, nullable = -1;
  SQLULEN size = 0;
  ASSERT_EQ(odbcapi::SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, &type, &size, &digits, &nullable), SQL_SUCCESS);
  ASSERT_EQ(nullable, SQL_NO_NULLS) << "ID is described NOT NULL";

  // Bound columns, a rowset of the three rows.
  damageRows();
  SQLINTEGER ids[3] = {-1, -1, -1};
  SQLLEN idInd[3] = {0, 0, 0}, nameInd[3] = {0, 0, 0};
  char names[3][24] = {};
  SQLULEN fetched = 0;
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(3), 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, ids, 0, idInd), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 2, SQL_C_CHAR, names, sizeof names[0], nameInd), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
  EXPECT_EQ(damaged(), 2u);
  ASSERT_EQ(fetched, 3u);
  EXPECT_EQ(nameInd[0], SQL_NULL_DATA) << "row 1's NAME as the host sent it";
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(nameInd[1] == SQL_NULL_DATA ? "NULL" : std::string(names[1]), expectedName());
  EXPECT_EQ(idInd[2] == SQL_NULL_DATA ? "NULL" : std::to_string(ids[2]), expectedId());
  EXPECT_EQ(std::string(names[2]), "three");
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_NO_DATA);
  ASSERT_EQ(odbcapi::SQLCloseCursor(stmt), SQL_SUCCESS);

  // The same rows one at a time through SQLGetData.
  odbcapi::SQLFreeStmt(stmt, SQL_UNBIND);
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0), SQL_SUCCESS);
  damageRows();
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
  std::vector<std::string> read;
  while (odbcapi::SQLFetch(stmt) == SQL_SUCCESS) {
    read.push_back(text(1));
    read.push_back(text(2));
  }
  EXPECT_EQ(damaged(), 3u);
  EXPECT_EQ(read, (std::vector<std::string>{"1", "NULL", "2", expectedName(), expectedId(), "three"}));
  EXPECT_EQ(idsOnANewStatement(), (std::vector<int>{1, 2, 3}));
}

// -2: NULL for a value the host could not map; -3 and -32768 no host
// sends, yet negative: NULL all the same. A positive one is a value.
INSTANTIATE_TEST_SUITE_P(Blocks, BlockIndicator,
                         ::testing::Values(IndicatorCase{"-1", "FFFF", true}, IndicatorCase{"-2", "FFFE", true},
                                           IndicatorCase{"-3", "FFFD", true}, IndicatorCase{"-32768", "8000", true},
                                           IndicatorCase{"0", "0000", false}, IndicatorCase{"1", "0001", false},
                                           IndicatorCase{"5", "0005", false}),
                         caseName<IndicatorCase>);

TEST_F(DamagedReply, ARunOfNegativeIndicatorsIsARowOfNullsTheLinkKept) {
  damage(kAnyRequest, kResultData, 26, "CF00", 4);
  SQLINTEGER id = -1;
  SQLLEN idInd = 0;
  ASSERT_EQ(prepare("SELECT ID, NAME, AMOUNT FROM P ORDER BY ID"), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, &idInd), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
  ASSERT_EQ(damaged(), 1u);
  EXPECT_EQ(idInd, SQL_NULL_DATA);
  EXPECT_EQ(text(2), "NULL");
  EXPECT_EQ(text(3), "NULL");
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(idInd, SQL_NULL_DATA) << "row 2's ID, the fourth indicator";
  EXPECT_EQ(text(2), "two");
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_NO_DATA);
  EXPECT_EQ(idsOnANewStatement(), (std::vector<int>{1, 2, 3}));
}

// ---- column descriptions

struct DescriptionCase {
  const char* what;
  const char* sql;
  int cp;
  int offset;
  const char* hex;
};
void PrintTo(const DescriptionCase& k, std::ostream* os) { *os << k.what; }


class ImpossibleDescription : public DamagedReply, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(ImpossibleDescription, IsRefusedBeforeAnythingIsBuiltOrSent) {
  const DescriptionCase& k = GetParam();
  SCOPED_TRACE(k.what);
  damage(kPrepareDescribe, k.cp, k.offset, k.hex);
  const SQLRETURN rc = prepare(k.sql);
  ASSERT_EQ(damaged(), 1u);
  expectRefused(rc);
  // Neither a marker format nor values went out.
  EXPECT_TRUE(events("db_request", 0x1E00).empty());
  EXPECT_TRUE(events("db_request", kExecute).empty());
}

constexpr const char* kSelect = "SELECT ID, NAME, AMOUNT FROM P ORDER BY ID";
constexpr int kId = basicEntry(1), kName = basicEntry(2), kAmount = basicEntry(3);

INSTANTIATE_TEST_SUITE_P(
    Columns, ImpossibleDescription,
    ::testing::Values(DescriptionCase{"INTEGER of scale 233", kSelect, kBasicFormat, kId + 8, "00E9"},
                      DescriptionCase{"INTEGER of 5 bytes", kSelect, kBasicFormat, kId + 4, "00000005"},
                      DescriptionCase{"DECIMAL(9,2) of scale 10", kSelect, kBasicFormat, kAmount + 8, "000A"},
                      DescriptionCase{"DECIMAL(9,2) in 3 bytes", kSelect, kBasicFormat, kAmount + 4, "00000003"},
                      DescriptionCase{"DECIMAL of 64 digits", kSelect, kBasicFormat, kAmount + 10, "0040"},
                      DescriptionCase{"VARCHAR shorter than its length prefix", kSelect, kBasicFormat, kName + 4,
                                      "00000001"},
                      // Type 257 of 1 MiB in a row of 31 bytes: a field past its row.
                      DescriptionCase{"a type the driver does not know, longer than its row", kSelect, kBasicFormat,
                                      kId + 2, "010100100000"}),
    caseName<DescriptionCase>);

// Offset 26 of a marker format: the high byte of the first entry's length.
INSTANTIATE_TEST_SUITE_P(
    Markers, ImpossibleDescription,
    ::testing::Values(DescriptionCase{"INTEGER of 83,886,084 bytes", "INSERT INTO P (ID) VALUES (?)", kMarkerFormat,
                                      markerEntry(1) + 4, "05"},
                      DescriptionCase{"VARCHAR beyond the host's row", "INSERT INTO P (NAME) VALUES (?)",
                                      kMarkerFormat, markerEntry(1) + 4, "05"},
                      DescriptionCase{"DECIMAL of scale above its precision", "INSERT INTO P (AMOUNT) VALUES (?)",
                                      kMarkerFormat, markerEntry(1) + 8, "0010"}),
    caseName<DescriptionCase>);

// ---- a type the driver does not know

TEST_F(DamagedReply, AColumnOfATypeTheDriverDoesNotKnowIsCharacterDataWhoseValuesAloneAreRefused) {
  // ID's type becomes 257: 256, nullable, a type no table of the driver has.
  damage(kPrepareDescribe, kBasicFormat, kId + 2, "0101");
  ASSERT_EQ(prepare(kSelect), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
  ASSERT_EQ(damaged(), 1u);
  SQLSMALLINT type = 0, digits = -1, nullable = -1;
  SQLULEN size = 0;
  ASSERT_EQ(odbcapi::SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, &type, &size, &digits, &nullable), SQL_SUCCESS);
  EXPECT_EQ(type, SQL_CHAR);
  EXPECT_EQ(size, 4u) << "its field's length";
  EXPECT_EQ(nullable, SQL_NULLABLE);
  ASSERT_EQ(odbcapi::SQLDescribeCol(stmt, 2, nullptr, 0, nullptr, &type, &size, &digits, &nullable), SQL_SUCCESS);
  EXPECT_EQ(type, SQL_VARCHAR);
  EXPECT_EQ(size, 20u);

  // Bound, it makes its row the fetch's error: no conversion takes it.
  char id[8] = {};
  char name[24] = {};
  SQLLEN idInd = 0, nameInd = 0;
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 1, SQL_C_CHAR, id, sizeof id, &idInd), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameInd), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_ERROR);
  EXPECT_TRUE(hasRecord("07006", 30009)) << first(SQL_HANDLE_STMT, stmt).state << " " << first(SQL_HANDLE_STMT, stmt).text;
  EXPECT_TRUE(conn().isConnected());

  // Unbound, the rows go on: the other columns read, its own value is the
  // error of SQLGetData alone, in any C type.
  ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
  EXPECT_EQ(text(1), "error 07006");
  EXPECT_EQ(text(2), "two");
  EXPECT_EQ(text(3), "2.50");
  for (SQLSMALLINT cType : {SQL_C_SLONG, SQL_C_BINARY, SQL_C_WCHAR, SQL_C_DEFAULT}) {
    SCOPED_TRACE(cType);
    unsigned char buffer[16];
    SQLLEN ind = 0;
    EXPECT_EQ(odbcapi::SQLGetData(stmt, 1, cType, buffer, sizeof buffer, &ind), SQL_ERROR);
    EXPECT_EQ(first(SQL_HANDLE_STMT, stmt).state, "07006");
  }
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(text(2), "three");
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_NO_DATA);
  EXPECT_EQ(idsOnANewStatement(), (std::vector<int>{1, 2, 3}));
}

TEST_F(DamagedReply, AMarkerOfATypeTheDriverDoesNotKnowIsDescribedAsCharacterDataAndItsExecuteRefused) {
  damage(kPrepareDescribe, kMarkerFormat, markerEntry(1) + 2, "0101");
  ASSERT_EQ(prepare("INSERT INTO P (ID) VALUES (?)"), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
  ASSERT_EQ(damaged(), 1u);
  SQLSMALLINT type = 0, digits = -1, nullable = -1;
  SQLULEN size = 0;
  ASSERT_EQ(odbcapi::SQLDescribeParam(stmt, 1, &type, &size, &digits, &nullable), SQL_SUCCESS);
  EXPECT_EQ(type, SQL_CHAR);
  EXPECT_EQ(size, 4u);
  SQLINTEGER id = 12;
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr),
            SQL_SUCCESS);
  // A host type no marker format entry can be sent as: refused before
  // anything goes out.
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
  const Diag d = first(SQL_HANDLE_STMT, stmt);
  EXPECT_EQ(d.state, "HY000");
  EXPECT_EQ(d.native, static_cast<SQLINTEGER>(odbcmsg::kParameterTypeNotSent)) << d.text;
  EXPECT_TRUE(events("db_request", 0x1E00).empty());
  EXPECT_TRUE(events("db_request", kExecute).empty());
  EXPECT_EQ(idsOnANewStatement(), (std::vector<int>{1, 2, 3}));
}

// ---- bytes the reply does not account for

struct TrailingCase {
  const char* what;
  int requestID;
  int cp;  // 0: after the reply's last item
  std::string hex;
  // A reply that breaks its layout gives the link up; a block of rows that
  // breaks its layout fails the fetch (30187, HY000) as any broken block does.
  bool linkDropped;
};
void PrintTo(const TrailingCase& k, std::ostream* os) { *os << k.what; }

class TrailingBytes : public DamagedReply, public ::testing::WithParamInterface<TrailingCase> {};

TEST_P(TrailingBytes, BytesNoItemOrFieldHoldsMakeTheReplyMalformed) {
  const TrailingCase& k = GetParam();
  SCOPED_TRACE(k.what);
  append(k.requestID, k.cp, k.hex);
  SQLINTEGER id = -1;
  SQLLEN idInd = 0;
  ASSERT_EQ(prepare("SELECT ID, NAME, AMOUNT FROM P ORDER BY ID"), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, &idInd), SQL_SUCCESS);
  SQLRETURN rc = odbcapi::SQLExecute(stmt);
  while (rc == SQL_SUCCESS) rc = odbcapi::SQLFetch(stmt);
  ASSERT_EQ(damaged(), 1u);
  EXPECT_NE(rc, SQL_NO_DATA) << "every row fetched, the last ID " << id;
  if (k.linkDropped) {
    expectRefused(rc);
    return;
  }
  EXPECT_EQ(rc, SQL_ERROR);
  const Diag d = first(SQL_HANDLE_STMT, stmt);
  EXPECT_EQ(d.native, 30187) << d.state << " " << d.text;
  EXPECT_EQ(d.state, "HY000");
}

// A row of P: ID (4 bytes), NAME (2 + 20), AMOUNT (5 packed): 31 bytes.
INSTANTIATE_TEST_SUITE_P(
    Replies, TrailingBytes,
    ::testing::Values(TrailingCase{"two bytes after the last item of the open", kOpen, 0, "4040", true},
                      TrailingCase{"five bytes after the last item of the open", kOpen, 0, "0000000640", true},
                      TrailingCase{"two bytes after the rows of a block", kAnyRequest, kResultData, "4040", false},
                      TrailingCase{"a row's worth after the rows of a block", kAnyRequest, kResultData,
                                   std::string(62, '4'), false}),
    caseName<TrailingCase>);

// ---- what a host sends

TEST_F(DamagedReply, DescriptionsOfEveryTypeAHostSendsAreKept) {
  database(R"x("sql": ["CREATE TABLE W (A SMALLINT, B BIGINT, C REAL, D DOUBLE, E DECIMAL(63,63), )x"
           R"x(F NUMERIC(1,0), G CHAR(1), H VARCHAR(32000), I GRAPHIC(3), J VARGRAPHIC(10), K BINARY(1), )x"
           R"x(L VARBINARY(9), M DATE, N TIME, O TIMESTAMP, Q BLOB(100), R CLOB(100000), S CHARUTF8(5), )x"
           R"x(T VARCHARBITS(8), U LONGVARCHAR(40), V NUMERIC(63,0), X DECIMAL(1,1))"])x");
  for (int level : {71, 75}) {
    SCOPED_TRACE(level);
    object<STATEMENT_INFO>(stmt).serverLevel = static_cast<std::uint8_t>(level);
    EXPECT_EQ(prepare("SELECT * FROM W"), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
    SQLSMALLINT columns = 0;
    odbcapi::SQLNumResultCols(stmt, &columns);
    EXPECT_EQ(columns, 22);
    EXPECT_EQ(prepare("INSERT INTO W VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              SQL_SUCCESS)
        << first(SQL_HANDLE_STMT, stmt).text;
    SQLSMALLINT markers = 0;
    odbcapi::SQLNumParams(stmt, &markers);
    EXPECT_EQ(markers, 22);
    EXPECT_TRUE(conn().isConnected());
  }
}

}  // namespace
}  // namespace dstest
