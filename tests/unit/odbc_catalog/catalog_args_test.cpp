// The argument rules every catalog entry point shares, through SQLColumns,
// SQLStatistics and SQLSpecialColumns in their narrow, cow_ and UTF-16
// forms against the simulated host: name limits, lengths, null names under
// SQL_ATTR_METADATA_ID, an open cursor, and names that must reach the host
// as they were given. The host's request log shows what was sent.
#include <functional>
#include <string>
#include <vector>

#include "catalog_fixture.hpp"
#include "ds_fixture.hpp"
#include "odbcapi_fetch.hpp"
#include "odbccat.hpp"
#include "odbcstmt.hpp"
#include "support/test_support.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

// Runs catalog calls with the text form chosen at run time, so that one test body covers narrow,
// wide and UTF-16 callers. A Names object holds one name in the three forms and hands out an
// untyped pointer; the wrappers cast it back by the same Form, so both must be given the same
// value. The fixture prepares the host's tables before it connects. Tests count the host's logged
// catalog requests before and after a call, which tells a refusal inside the driver from an answer
// by the host.
enum class Form { Narrow, Wide, Utf16 };
const Form kForms[] = {Form::Narrow, Form::Wide, Form::Utf16};
const char* formName(Form f) { return f == Form::Narrow ? "narrow" : f == Form::Wide ? "cow_" : "W"; }

// An ASCII name held in each form.
struct Names {
  // Each form gets its own terminator, so the pointers can be passed with SQL_NTS.
  explicit Names(const std::string& ascii) : narrow(ascii.begin(), ascii.end()), wide(ascii.begin(), ascii.end()) {
    // The step through unsigned char keeps a char above 127 from being sign-extended into the
    // 16-bit unit.
    for (char c : ascii) utf16.push_back(static_cast<SQLWCHAR>(static_cast<unsigned char>(c)));
    narrow.push_back(0);
    wide.push_back(0);
    utf16.push_back(0);
  }
  // The pointer leads into this object's vectors and is valid only as long as the object lives.
  void* in(Form f) {
    return f == Form::Narrow ? static_cast<void*>(narrow.data())
                             : f == Form::Wide ? static_cast<void*>(wide.data()) : static_cast<void*>(utf16.data());
  }
  std::vector<SQLCHAR> narrow;
  std::vector<wchar_t> wide;
  std::vector<SQLWCHAR> utf16;
};

// One catalog function, its schema and table given in a form.
using Call = std::function<SQLRETURN(SQLHSTMT, Form, void*, SQLSMALLINT, void*, SQLSMALLINT)>;

// Catalog and column are left null, so only schema and table vary. The UTF-16 call stands after
// the switch, which gives the function a return value on every path.
SQLRETURN columns(SQLHSTMT s, Form f, void* schema, SQLSMALLINT sl, void* table, SQLSMALLINT tl) {
  switch (f) {
    case Form::Narrow:
      return odbcapi::SQLColumns(s, nullptr, 0, static_cast<SQLCHAR*>(schema), sl, static_cast<SQLCHAR*>(table), tl,
                                 nullptr, 0);
    case Form::Wide:
      return odbcapi::cow_SQLColumns(s, nullptr, 0, static_cast<wchar_t*>(schema), sl, static_cast<wchar_t*>(table),
                                     tl, nullptr, 0);
    case Form::Utf16:
      break;
  }
  return odbcapi::SQLColumnsW(s, nullptr, 0, static_cast<SQLWCHAR*>(schema), sl, static_cast<SQLWCHAR*>(table), tl,
                              nullptr, 0);
}

// Has the same signature as columns(), so both fit in Call; the arguments only this function has
// are fixed to all indexes and 0, which is SQL_QUICK.
SQLRETURN statistics(SQLHSTMT s, Form f, void* schema, SQLSMALLINT sl, void* table, SQLSMALLINT tl) {
  switch (f) {
    case Form::Narrow:
      return odbcapi::SQLStatistics(s, nullptr, 0, static_cast<SQLCHAR*>(schema), sl, static_cast<SQLCHAR*>(table), tl,
                                    SQL_INDEX_ALL, 0);
    case Form::Wide:
      return odbcapi::cow_SQLStatistics(s, nullptr, 0, static_cast<wchar_t*>(schema), sl,
                                        static_cast<wchar_t*>(table), tl, SQL_INDEX_ALL, 0);
    case Form::Utf16:
      break;
  }
  return odbcapi::SQLStatisticsW(s, nullptr, 0, static_cast<SQLWCHAR*>(schema), sl, static_cast<SQLWCHAR*>(table), tl,
                                 SQL_INDEX_ALL, 0);
}

// Row identifier, scope and nullability are fixed, since the tests here are about the names alone.
SQLRETURN special(SQLHSTMT s, Form f, void* schema, SQLSMALLINT sl, void* table, SQLSMALLINT tl) {
  switch (f) {
    case Form::Narrow:
      return odbcapi::SQLSpecialColumns(s, SQL_BEST_ROWID, nullptr, 0, static_cast<SQLCHAR*>(schema), sl,
                                        static_cast<SQLCHAR*>(table), tl, SQL_SCOPE_CURROW, SQL_NULLABLE);
    case Form::Wide:
      return odbcapi::cow_SQLSpecialColumns(s, SQL_BEST_ROWID, nullptr, 0, static_cast<wchar_t*>(schema), sl,
                                            static_cast<wchar_t*>(table), tl, SQL_SCOPE_CURROW, SQL_NULLABLE);
    case Form::Utf16:
      break;
  }
  return odbcapi::SQLSpecialColumnsW(s, SQL_BEST_ROWID, nullptr, 0, static_cast<SQLWCHAR*>(schema), sl,
                                     static_cast<SQLWCHAR*>(table), tl, SQL_SCOPE_CURROW, SQL_NULLABLE);
}

// Lets a test loop over the functions and name the failing one in its trace.
const struct {
  const char* name;
  Call call;
} kFunctions[] = {{"SQLColumns", columns}, {"SQLStatistics", statistics}, {"SQLSpecialColumns", special}};

class CatalogArgs : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    const std::string lib = tqztest::makeTempDir("catargs") + "/lib1.db";
    // The host must know its tables before connect(). P lies outside the library and feeds the
    // ordinary cursor test. The raw strings need the delimiter x because the SQL itself contains a
    // parenthesis followed by a quote.
    database(R"("sql": ["ATTACH DATABASE ')" + lib +
             R"x(' AS LIB1", "CREATE TABLE LIB1.T1 (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10))", )x"
             R"x("CREATE TABLE LIB1.\"a';b\" (X INTEGER)", )x"
             R"x("CREATE TABLE P (ID INTEGER, V VARCHAR(10))", "INSERT INTO P VALUES (1, 'one')", )x"
             R"x("INSERT INTO P VALUES (2, 'two')", "INSERT INTO P VALUES (3, 'three')"])x");
    connect();
    conn().databaseName = L"HOSTDB";
    statement();
  }
  // A call that was refused in the driver leaves this count unchanged.
  std::size_t sent() { return events("catalog_request").size(); }
  // The SQLSTATE of the first record, or an empty string when the statement has none.
  std::string state() {
    auto d = diagnosticsOf(SQL_HANDLE_STMT, stmt);
    return d.empty() ? std::string() : d[0];
  }
  static std::vector<std::string> diagnosticsOf(SQLSMALLINT type, SQLHANDLE h) {
    std::vector<std::string> out;
    // Records are numbered from 1. No message buffer is given, so a return other than SQL_SUCCESS
    // is normal here, and only SQL_NO_DATA ends the loop.
    for (SQLSMALLINT i = 1;; ++i) {
      SQLCHAR st[6] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      if (odbcapi::SQLGetDiagRec(type, h, i, st, &native, nullptr, 0, &length) == SQL_NO_DATA) break;
      out.emplace_back(reinterpret_cast<char*>(st));
    }
    return out;
  }
  // Frees the cursor but keeps the statement; without it the next catalog call would be refused
  // with 24000.
  void close() { ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS); }
};

TEST_F(CatalogArgs, NameLimitsAreCheckedBeforeAnythingIsSent) {
  const struct {
    const char* what;
    std::size_t schemaChars, tableChars;
    bool refused;
  } cases[] = {
      {"schema of 131 characters", 131, 2, true},
      {"schema of 130 characters", 130, 2, false},
      {"table of 129 characters", 4, 129, true},
      {"table of 128 characters", 4, 128, false},
  };
  for (const auto& fn : kFunctions) {
    for (Form f : kForms) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(fn.name) + " " + formName(f) + ": " + c.what);
        // The counts 4 and 2 select the real names LIB1 and T1 for the argument that is not under
        // test; other counts give a filler name of that length.
        Names schema(c.schemaChars == 4 ? std::string("LIB1") : std::string(c.schemaChars, 'S'));
        Names table(c.tableChars == 2 ? std::string("T1") : std::string(c.tableChars, 'T'));
        const std::size_t before = sent();
        const SQLRETURN rc = fn.call(stmt, f, schema.in(f), SQL_NTS, table.in(f), SQL_NTS);
        if (c.refused) {
          EXPECT_EQ(rc, SQL_ERROR);
          EXPECT_EQ(state(), "HY090");
          EXPECT_EQ(sent(), before) << "nothing reaches the host";
        } else {
          // A filler name of allowed length matches no object, yet the call succeeds: not finding
          // anything is no error.
          EXPECT_TRUE(SQL_SUCCEEDED(rc)) << state();
          close();
        }
      }
    }
  }
}

TEST_F(CatalogArgs, NameLengthsInEveryForm) {
  // No table is called T1XYZ. The host's log tells which name arrived, so the calls need not find
  // rows.
  Names schema("LIB1"), table("T1XYZ");
  // SQL_NTS is -3 and the one negative length that is accepted; INT16_MIN is the lowest value the
  // argument can hold.
  const struct {
    const char* what;
    SQLSMALLINT length;
    const char* state;  // "" when the call runs
  } cases[] = {
      {"SQL_NTS of a longer name", SQL_NTS, ""},
      {"exact length of its head", 2, ""},
      {"SQL_NULL_DATA", SQL_NULL_DATA, "HY090"},
      {"-2", -2, "HY090"},
      {"INT16_MIN", INT16_MIN, "HY090"},
  };
  for (Form f : kForms) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(formName(f)) + " " + c.what);
      const std::size_t before = sent();
      const SQLRETURN rc = columns(stmt, f, schema.in(f), SQL_NTS, table.in(f), c.length);
      if (*c.state != '\0') {
        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_EQ(state(), c.state);
        EXPECT_EQ(sent(), before);
        // A refused call opens no cursor, so there is nothing to close.
        continue;
      }
      ASSERT_TRUE(SQL_SUCCEEDED(rc)) << state();
      // The log is waited for until it holds one request more than before the call; the size check
      // then guards back().
      const auto logged = host.waitForEvents("catalog_request", before + 1);
      ASSERT_GT(logged.size(), before);
      // Length 2 must cut the name to T1 although the buffer goes on and is terminated later.
      EXPECT_EQ(HostSim::text(logged.back(), "table"), c.length == 2 ? "T1" : "T1XYZ");
      close();
    }
  }
}

TEST_F(CatalogArgs, NullNamesUnderMetadataIdAreRefusedUnsent) {
  // With this attribute on, names are identifiers and no longer patterns, so a null name cannot
  // mean "match all".
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_TRUE), 0),
            SQL_SUCCESS);
  Names schema("LIB1");
  for (const auto& fn : kFunctions) {
    for (Form f : kForms) {
      SCOPED_TRACE(std::string(fn.name) + " " + formName(f));
      const std::size_t before = sent();
      // The length is 0, which is valid, so the null pointer alone is the reason for the refusal.
      EXPECT_EQ(fn.call(stmt, f, schema.in(f), SQL_NTS, nullptr, 0), SQL_ERROR);
      EXPECT_EQ(state(), "HY009");
      EXPECT_EQ(sent(), before);
    }
  }
}

TEST_F(CatalogArgs, AnOpenCursorRefusesTheCallAndItsFetchingGoesOn) {
  SQLCHAR select[] = "SELECT V FROM P ORDER BY ID";
  ASSERT_EQ(odbcapi::SQLExecDirect(stmt, select, SQL_NTS), SQL_SUCCESS) << state();
  // The first row is fetched but its column not yet read, so the refused calls come in the middle
  // of a row.
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
  Names schema("LIB1"), table("T1");
  const std::size_t before = sent();
  for (const auto& fn : kFunctions) {
    for (Form f : kForms) {
      SCOPED_TRACE(std::string(fn.name) + " " + formName(f));
      EXPECT_EQ(fn.call(stmt, f, schema.in(f), SQL_NTS, table.in(f), SQL_NTS), SQL_ERROR);
      EXPECT_EQ(state(), "24000");
    }
  }
  // Counted once after the nine refused calls.
  EXPECT_EQ(sent(), before);
  EXPECT_FALSE(statement().req.servingCatalog) << "the refused calls left the cursor an application cursor";
  // The rest of the rows, as the host's SQLite holds them.
  std::vector<std::string> values;
  // Reads before it fetches, because the cursor already stands on the first row; a fetch at the
  // top would lose "one".
  for (;;) {
    SQLCHAR v[16] = {};
    SQLLEN ind = 0;
    ASSERT_EQ(odbcapi::SQLGetData(stmt, 1, SQL_C_CHAR, v, sizeof v, &ind), SQL_SUCCESS);
    values.emplace_back(reinterpret_cast<char*>(v));
    const SQLRETURN rc = odbcapi::SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    ASSERT_EQ(rc, SQL_SUCCESS) << state();
  }
  EXPECT_EQ(values, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(CatalogArgs, ANameWithAQuoteAndASemicolonReachesTheHostAsGiven) {
  Names schema("LIB1"), table("a';b");
  for (Form f : kForms) {
    SCOPED_TRACE(formName(f));
    const std::size_t before = sent();
    // The quote and the semicolon would end a literal or a statement if the name were written into
    // SQL text.
    ASSERT_EQ(columns(stmt, f, schema.in(f), SQL_NTS, table.in(f), SQL_NTS), SQL_SUCCESS) << state();
    const auto logged = host.waitForEvents("catalog_request", before + 1);
    ASSERT_GT(logged.size(), before);
    EXPECT_EQ(HostSim::text(logged.back(), "table"), "a';b");
    const auto rows = cattest::rows(statement());
    // Checked with ASSERT because rows[0] is read next; index 3 is the fourth column, COLUMN_NAME.
    ASSERT_EQ(rows.size(), 1u) << "the one column of the table so named";
    EXPECT_EQ(cattest::str(rows[0][3]), "X");
    close();
  }
}

}  // namespace
}  // namespace dstest
