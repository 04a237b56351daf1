// Replies whose structure the link changed in one place, as the simulated
// host damages them on request: the SQLCA's code point, a null indicator of
// a block, a column's description, a marker's field length. Each ends in a
// clean error (30187, 08S01: the driver gave the connection up),
// never in a success over wrong data; what a host legitimately sends in the
// same places still passes.
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"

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
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLExecDirect(other, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT ID FROM P")),
                                     SQL_NTS),
              SQL_ERROR);
    EXPECT_EQ(first(SQL_HANDLE_STMT, other).state, "08S01");
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, other);
  }
};

// ---- the SQLCA

struct SqlcaCase {
  const char* what;
  int requestID;
};
void PrintTo(const SqlcaCase& k, std::ostream* os) { *os << k.what; }


class MissingSqlca : public DamagedReply, public ::testing::WithParamInterface<SqlcaCase> {};

TEST_P(MissingSqlca, AReplyWithoutTheSqlcaItsRequestAskedForIsRefusedNotASuccessWithoutARowCount) {
  const SqlcaCase& k = GetParam();
  SCOPED_TRACE(k.what);
  // Bytes 44-45 of the reply: the SQLCA's code point 0x3807 becomes 0x3F07.
  damage(k.requestID, kSqlca, 4, "3F");
  SQLRETURN rc = SQL_SUCCESS;
  SQLINTEGER id = 10;
  if (k.requestID == kExecute) {
    ASSERT_EQ(prepare("INSERT INTO P (ID) VALUES (?)"), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr),
              SQL_SUCCESS);
    rc = odbcapi::SQLExecute(stmt);
  } else if (k.requestID == kExecuteImmediate) {
    rc = execDirect("INSERT INTO P (ID) VALUES (11)");
  } else if (k.requestID == kPrepareDescribe) {
    rc = prepare("SELECT ID FROM P");
  } else {
    ASSERT_EQ(prepare("SELECT ID FROM P"), SQL_SUCCESS);
    rc = odbcapi::SQLExecute(stmt);
  }
  ASSERT_EQ(damaged(), 1u);
  if (rc == SQL_SUCCESS) {
    SQLLEN rows = -2;
    odbcapi::SQLRowCount(stmt, &rows);
    ADD_FAILURE() << "a success, row count " << rows;
  }
  expectRefused(rc);
}

INSTANTIATE_TEST_SUITE_P(Replies, MissingSqlca,
                         ::testing::Values(SqlcaCase{"execute of a prepared INSERT", kExecute},
                                           SqlcaCase{"execute immediate of an INSERT", kExecuteImmediate},
                                           SqlcaCase{"prepare of a SELECT", kPrepareDescribe},
                                           SqlcaCase{"open of a SELECT", kOpen}),
    caseName<SqlcaCase>);

// ---- null indicators of a block

struct IndicatorCase {
  const char* what;
  int requestID;
  int cp;
  int offset;
  const char* hex;
  int repeat;
};
void PrintTo(const IndicatorCase& k, std::ostream* os) { *os << k.what; }


class UndefinedIndicator : public DamagedReply, public ::testing::WithParamInterface<IndicatorCase> {};

TEST_P(UndefinedIndicator, AnIndicatorTheHostNeverSendsOrNullInAColumnDescribedNotNullIsRefused) {
  const IndicatorCase& k = GetParam();
  SCOPED_TRACE(k.what);
  damage(k.requestID, k.cp, k.offset, k.hex, k.repeat);
  SQLINTEGER id = -1;
  SQLLEN idInd = 0;
  ASSERT_EQ(prepare("SELECT ID, NAME, AMOUNT FROM P ORDER BY ID"), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, &idInd), SQL_SUCCESS);
  SQLRETURN rc = odbcapi::SQLExecute(stmt);
  if (rc == SQL_SUCCESS) rc = odbcapi::SQLFetch(stmt);
  ASSERT_EQ(damaged(), 1u);
  EXPECT_NE(rc, SQL_SUCCESS) << "ID " << id << " indicator " << idInd;
  expectRefused(rc);
}

// The indicators stand from 26 of the result data, a row's side by side
// (ID, NAME, AMOUNT); NAME of row 1 is NULL.
INSTANTIATE_TEST_SUITE_P(
    Blocks, UndefinedIndicator,
    ::testing::Values(
        IndicatorCase{"a run of 0xCF00 over the first indicators", kAnyRequest, kResultData, 26, "CF00", 4},
        IndicatorCase{"0x0001 for a value", kAnyRequest, kResultData, 26 + 6, "0001", 1},
        IndicatorCase{"-3", kAnyRequest, kResultData, 26 + 6, "FFFD", 1},
        // NAME's description loses its nullable bit (VARCHAR 448, not 449).
        IndicatorCase{"NULL where the description says never NULL", kPrepareDescribe, kBasicFormat,
                      basicEntry(2) + 2, "01C0", 1}),
    caseName<IndicatorCase>);

struct DefinedCase {
  const char* what;
  const char* hex;  // at NAME of row 2, AMOUNT of row 2, ID of row 3
  bool idNull;
};
void PrintTo(const DefinedCase& k, std::ostream* os) { *os << k.what; }


class DefinedIndicator : public DamagedReply, public ::testing::WithParamInterface<DefinedCase> {};

TEST_P(DefinedIndicator, TheIndicatorsAHostDefinesAreReadAsNull) {
  const DefinedCase& k = GetParam();
  SCOPED_TRACE(k.what);
  damage(kAnyRequest, kResultData, 26 + 8, k.hex);
  SQLINTEGER id = 0;
  SQLLEN idInd = 0, nameInd = 0;
  char name[24];
  ASSERT_EQ(prepare("SELECT ID, NAME, AMOUNT FROM P ORDER BY ID"), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, &idInd), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameInd), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS) << first(SQL_HANDLE_STMT, stmt).text;
  ASSERT_EQ(damaged(), 1u);
  EXPECT_EQ(nameInd, SQL_NULL_DATA);
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(nameInd, SQL_NULL_DATA) << "row 2's NAME";
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
  ASSERT_EQ(nameInd, 5);
  EXPECT_EQ(std::string(name), "three");
  if (k.idNull) {
    EXPECT_EQ(idInd, SQL_NULL_DATA) << "row 3's ID";
  } else {
    EXPECT_EQ(id, 3);
  }
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_NO_DATA);
  EXPECT_TRUE(conn().isConnected());
}

// -2: a value the host could not map, also in a column never NULL.
INSTANTIATE_TEST_SUITE_P(Blocks, DefinedIndicator,
                         ::testing::Values(DefinedCase{"-1 in a nullable column", "FFFF00000000", false},
                                           DefinedCase{"-2, in ID too", "FFFE0000FFFE", true}),
    caseName<DefinedCase>);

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
                      DescriptionCase{"an unknown type", kSelect, kBasicFormat, kId + 2, "0101"},
                      DescriptionCase{"DECIMAL(9,2) of scale 10", kSelect, kBasicFormat, kAmount + 8, "000A"},
                      DescriptionCase{"DECIMAL(9,2) in 3 bytes", kSelect, kBasicFormat, kAmount + 4, "00000003"},
                      DescriptionCase{"DECIMAL of 64 digits", kSelect, kBasicFormat, kAmount + 10, "0040"},
                      DescriptionCase{"VARCHAR shorter than its length prefix", kSelect, kBasicFormat, kName + 4,
                                      "00000001"}),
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
