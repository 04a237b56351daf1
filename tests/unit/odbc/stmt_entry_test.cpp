// The statement entry points called directly (no driver manager in front to
// refuse lengths first), in their narrow, cow_ and UTF-16 forms: input
// lengths, output buffers of every size with guard bytes around them, text
// that must never be split inside a character, and the entry points' own
// rules (SQLFreeStmt's options, SQLCloseCursor, SQLNumResultCols,
// SQLBulkOperations, SQLRowCount, the bind trace lines, the catalog flag).
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "odbc_test_util.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcconn.hpp"
#include "odbcparse.hpp"
#include "odbcstmt.hpp"
#include "support/odbc_settings.hpp"

namespace {

using namespace odbctest;

// Narrow text is UTF-8 bytes, Wide is wchar_t with one unit per code point, and Utf16 is SQLWCHAR
// units with surrogate pairs. Lengths and capacities in these tests are counted in units of the
// form, not in bytes.
enum class Form { Narrow, Wide, Utf16 };
const Form kForms[] = {Form::Narrow, Form::Wide, Form::Utf16};
const char* nameOf(Form f) { return f == Form::Narrow ? "narrow" : f == Form::Wide ? "cow_" : "W"; }
std::size_t unitSize(Form f) { return f == Form::Narrow ? 1 : f == Form::Wide ? sizeof(wchar_t) : sizeof(SQLWCHAR); }

// The code units of one code point in a form, written out here rather than
// taken from the driver's converters.
std::vector<std::uint32_t> unitsOf(Form f, char32_t c) {
  // One unit per code point holds where wchar_t has 32 bits, which the Wide expectations take for
  // granted.
  if (f == Form::Wide) return {static_cast<std::uint32_t>(c)};
  if (f == Form::Utf16) {
    if (c < 0x10000) return {static_cast<std::uint32_t>(c)};
    // Beyond U+FFFF the code point splits into two surrogates: 😀 is U+1F600, which leaves 0xF600,
    // so the high part is 0xD800 + 0x3D = 0xD83D and the low part 0xDC00 + 0x200 = 0xDE00.
    const char32_t v = c - 0x10000;
    return {0xD800u + static_cast<std::uint32_t>(v >> 10), 0xDC00u + static_cast<std::uint32_t>(v & 0x3FF)};
  }
  // UTF-8 puts six bits into each trailing byte and the rest into the lead byte. é (U+00E9)
  // becomes C3 A9, 中 (U+4E2D) becomes E4 B8 AD and 😀 becomes F0 9F 98 80.
  if (c < 0x80) return {static_cast<std::uint32_t>(c)};
  if (c < 0x800) return {0xC0u | (c >> 6), 0x80u | (c & 0x3F)};
  if (c < 0x10000) return {0xE0u | (c >> 12), 0x80u | ((c >> 6) & 0x3F), 0x80u | (c & 0x3F)};
  return {0xF0u | (c >> 18), 0x80u | ((c >> 12) & 0x3F), 0x80u | ((c >> 6) & 0x3F), 0x80u | (c & 0x3F)};
}

std::vector<std::uint32_t> encode(Form f, const std::u32string& text) {
  std::vector<std::uint32_t> out;
  for (char32_t c : text) {
    auto u = unitsOf(f, c);
    out.insert(out.end(), u.begin(), u.end());
  }
  return out;
}

// The longest run of whole characters that leaves room for the terminator.
std::vector<std::uint32_t> expectedCut(Form f, const std::u32string& text, std::size_t capacity) {
  std::vector<std::uint32_t> out;
  for (char32_t c : text) {
    auto u = unitsOf(f, c);
    // The extra 1 is the terminator. For narrow "é中" and a capacity of 5, é fits since 0 + 2 + 1
    // is at most 5, but 中 would need 2 + 3 + 1 = 6, so the result is é alone. The loop stops
    // there, so that no shorter character further on can slip in behind the gap.
    if (out.size() + u.size() + 1 > capacity) break;
    out.insert(out.end(), u.begin(), u.end());
  }
  return out;
}

// A caller's buffer with guard bytes before and after it.
class Guarded {
 public:
  static constexpr std::size_t kGuard = 16;
  static constexpr unsigned char kFill = 0xA5;
  // The units lie between two runs of 16 guard bytes, and everything starts with the same fill.
  // With 0 units data() points at the rear guard, so even a lone terminator written there is
  // noticed.
  Guarded(Form f, std::size_t units) : form_(f), units_(units), bytes_(kGuard * 2 + units * unitSize(f), kFill) {}
  void* data() { return bytes_.data() + kGuard; }
  // Walks inwards from both ends at once, so one loop of 16 steps covers the front and the rear
  // guard.
  bool guardsIntact() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (bytes_[i] != kFill || bytes_[bytes_.size() - 1 - i] != kFill) return false;
    }
    return true;
  }
  // Stricter than guardsIntact: the caller's units must still hold the fill as well, which is what
  // a refused call has to leave behind.
  bool untouched() const {
    for (unsigned char b : bytes_) {
      if (b != kFill) return false;
    }
    return true;
  }
  std::uint32_t unit(std::size_t i) const {
    const unsigned char* p = bytes_.data() + kGuard + i * unitSize(form_);
    if (form_ == Form::Narrow) return *p;
    if (form_ == Form::Utf16) {
      SQLWCHAR u;
      // The units sit in a plain byte vector, so they are copied out rather than read through a
      // cast pointer, which would break the aliasing rules.
      std::memcpy(&u, p, sizeof u);
      return u;
    }
    wchar_t w;
    std::memcpy(&w, p, sizeof w);
    return static_cast<std::uint32_t>(w);
  }
  std::size_t units() const { return units_; }

 private:
  Form form_;
  std::size_t units_;
  std::vector<unsigned char> bytes_;
};

// Input text in a form, terminated, as the caller would hand it over.
struct FormText {
  std::string narrow;
  std::wstring wide;
  std::u16string utf16;
  // Fills just the string of the given form, so data has to be asked for the same form or it hands
  // out an empty text. The strings keep a terminator behind their last unit, which SQL_NTS and a
  // length of units + 1 both need.
  FormText(Form f, const std::u32string& text) {
    for (std::uint32_t u : encode(f, text)) {
      if (f == Form::Narrow) narrow += static_cast<char>(u);
      if (f == Form::Wide) wide += static_cast<wchar_t>(u);
      if (f == Form::Utf16) utf16 += static_cast<char16_t>(u);
    }
  }
  void* data(Form f) {
    return f == Form::Narrow ? static_cast<void*>(narrow.data())
                             : f == Form::Wide ? static_cast<void*>(wide.data()) : static_cast<void*>(utf16.data());
  }
};

// Lengths pass through unchanged, in units of the form. The Utf16 case leaves the switch and ends
// at the final return, which gives the function a return on every path.
SQLRETURN nativeSql(Form f, SQLHDBC dbc, void* in, SQLINTEGER inLength, void* out, SQLINTEGER bufferLength,
                    SQLINTEGER* outLength) {
  switch (f) {
    case Form::Narrow:
      return odbcapi::SQLNativeSql(dbc, static_cast<SQLCHAR*>(in), inLength, static_cast<SQLCHAR*>(out),
                                   bufferLength, outLength);
    case Form::Wide:
      return odbcapi::cow_SQLNativeSql(dbc, static_cast<wchar_t*>(in), inLength, static_cast<wchar_t*>(out),
                                       bufferLength, outLength);
    case Form::Utf16:
      break;
  }
  return odbcapi::SQLNativeSqlW(dbc, static_cast<SQLWCHAR*>(in), inLength, static_cast<SQLWCHAR*>(out),
                                bufferLength, outLength);
}

// Cursor name lengths are SQLSMALLINT, unlike the SQLINTEGER of nativeSql, so the length cases for
// names go down to INT16_MIN.
SQLRETURN setCursorName(Form f, SQLHSTMT stmt, void* name, SQLSMALLINT length) {
  switch (f) {
    case Form::Narrow:
      return odbcapi::SQLSetCursorName(stmt, static_cast<SQLCHAR*>(name), length);
    case Form::Wide:
      return odbcapi::cow_SQLSetCursorName(stmt, static_cast<wchar_t*>(name), length);
    case Form::Utf16:
      break;
  }
  return odbcapi::SQLSetCursorNameW(stmt, static_cast<SQLWCHAR*>(name), length);
}

SQLRETURN getCursorName(Form f, SQLHSTMT stmt, void* out, SQLSMALLINT bufferLength, SQLSMALLINT* length) {
  switch (f) {
    case Form::Narrow:
      return odbcapi::SQLGetCursorName(stmt, static_cast<SQLCHAR*>(out), bufferLength, length);
    case Form::Wide:
      return odbcapi::cow_SQLGetCursorName(stmt, static_cast<wchar_t*>(out), bufferLength, length);
    case Form::Utf16:
      break;
  }
  return odbcapi::SQLGetCursorNameW(stmt, static_cast<SQLWCHAR*>(out), bufferLength, length);
}

class StmtEntry : public OdbcTest {
 protected:
  // The handles are allocated from parent to child, and TearDown frees them in the opposite order,
  // since a connection has to go after its statements and an environment after its connections.
  void SetUp() override {
    OdbcTest::SetUp();
    env = allocEnv();
    dbc = alloc(SQL_HANDLE_DBC, env);
    stmt = alloc(SQL_HANDLE_STMT, dbc);
  }
  void TearDown() override {
    // A test that frees the statement itself can set the member to the null handle, and this step
    // is then skipped.
    if (stmt != SQL_NULL_HANDLE) {
      EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
    }
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
    OdbcTest::TearDown();
  }

  // Every size of output buffer for a text the call reports whole: the
  // length is the whole text's, the buffer holds whole characters and a
  // terminator, 01004 when cut, nothing written past the buffer.
  void outputGrid(Form f, const std::u32string& text,
                  const std::function<SQLRETURN(void*, long, long&)>& call, SQLSMALLINT type, SQLHANDLE handle) {
    // The callback gets the buffer, its capacity in units and a length to fill in, while type and
    // handle say where its diagnostics are found. The full length leaves out the terminator.
    const std::size_t full = encode(f, text).size();
    std::vector<std::size_t> sizes;
    // Going one unit at a time from 0 to full + 2 puts the cut inside each multi-unit character in
    // turn, and covers both sides of the point where the terminator just fits. The 20000 stands
    // for a buffer far larger than the text.
    for (std::size_t c = 0; c <= full + 2; ++c) sizes.push_back(c);
    sizes.push_back(20000);
    for (std::size_t capacity : sizes) {
      SCOPED_TRACE(std::string(nameOf(f)) + " capacity " + std::to_string(capacity));
      Guarded buffer(f, capacity);
      // No text has a length of -77, so a call that forgets to report the length is caught.
      long length = -77;
      const SQLRETURN rc = call(buffer.data(), static_cast<long>(capacity), length);
      EXPECT_TRUE(buffer.guardsIntact());
      EXPECT_EQ(length, static_cast<long>(full));
      // A capacity equal to the text's length is still a cut, because the terminator takes one
      // unit. Narrow é中😀 has 9 bytes and therefore first comes back whole at 10.
      if (capacity > full) {
        EXPECT_EQ(rc, SQL_SUCCESS);
      } else {
        EXPECT_EQ(rc, SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(firstState(type, handle), "01004");
      }
      // Without room for a terminator nothing may be written, yet the full length and 01004 were
      // still expected above.
      if (capacity == 0) {
        EXPECT_TRUE(buffer.untouched());
        continue;
      }
      const auto want = expectedCut(f, text, capacity);
      for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(buffer.unit(i), want[i]) << "unit " << i;
      // The terminator may come before the end of the buffer: narrow "é中" cut at 5 has it in unit
      // 2, with the units behind it left over.
      EXPECT_EQ(buffer.unit(want.size()), 0u) << "terminated after the last whole character";
    }
    // A negative buffer length is refused and nothing is written.
    Guarded buffer(f, 8);
    long length = -77;
    EXPECT_EQ(call(buffer.data(), -1, length), SQL_ERROR);
    EXPECT_EQ(firstState(type, handle), "HY090");
    EXPECT_TRUE(buffer.untouched());
  }

  SQLHANDLE env = SQL_NULL_HANDLE, dbc = SQL_NULL_HANDLE, stmt = SQL_NULL_HANDLE;
};

// The text mixes characters of one to four UTF-8 bytes, so its 23 characters are 23 units in the
// cow_ form, 25 in UTF-16 and 35 in the narrow form. It contains no escape clause, so SQLNativeSql
// is expected to return it as it went in.
const std::u32string kSql = U"SELECT 'é中😀x😀中é' FROM T";

TEST_F(StmtEntry, NativeSqlOutputIsCutOnWholeCharactersInEveryForm) {
  for (Form f : kForms) {
    FormText in(f, kSql);
    outputGrid(
        f, kSql,
        [&](void* out, long capacity, long& length) {
          // The entry point wants its own integer type for the length, so a local takes it and is
          // then widened to the long that outputGrid shares between both kinds of call.
          SQLINTEGER l = -77;
          const SQLRETURN rc = nativeSql(f, dbc, in.data(f), SQL_NTS, out, static_cast<SQLINTEGER>(capacity), &l);
          length = l;
          return rc;
        },
        SQL_HANDLE_DBC, dbc);
  }
}

TEST_F(StmtEntry, NativeSqlInputLengthsInEveryForm) {
  const std::size_t chars = kSql.size();
  for (Form f : kForms) {
    FormText in(f, kSql);
    const auto units = static_cast<SQLINTEGER>(encode(f, kSql).size());
    // outChars counts characters, while length counts units of the form. A length that includes
    // the terminator must give the same text as the exact one, and -1 must be refused rather than
    // be read as SQL_NTS, which is -3.
    const struct {
      const char* what;
      SQLINTEGER length;
      SQLRETURN rc;
      const char* state;
      std::size_t outChars;
    } cases[] = {
        {"SQL_NTS", SQL_NTS, SQL_SUCCESS, "", chars},
        {"0: no text", 0, SQL_SUCCESS, "", 0},
        {"exact", units, SQL_SUCCESS, "", chars},
        {"counting the terminator", units + 1, SQL_SUCCESS, "", chars},
        {"SQL_NULL_DATA", -1, SQL_ERROR, "HY090", 0},
        {"-2", -2, SQL_ERROR, "HY090", 0},
        {"INT32_MIN", INT32_MIN, SQL_ERROR, "HY090", 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(nameOf(f)) + " " + c.what);
      // The longest result is 35 units, so 200 leave room for it in every form and no case is
      // mixed up with a cut.
      Guarded out(f, 200);
      SQLINTEGER length = -77;
      EXPECT_EQ(nativeSql(f, dbc, in.data(f), c.length, out.data(), 200, &length), c.rc);
      EXPECT_TRUE(out.guardsIntact());
      if (c.rc == SQL_ERROR) {
        EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), c.state);
        EXPECT_TRUE(out.untouched());
        continue;
      }
      // The expected text is shortened by characters first and encoded afterwards, so the wanted
      // length comes out in units of the form.
      const auto want = encode(f, kSql.substr(0, c.outChars));
      EXPECT_EQ(length, static_cast<SQLINTEGER>(want.size()));
      for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(out.unit(i), want[i]) << "unit " << i;
      EXPECT_EQ(out.unit(want.size()), 0u);
    }
  }
}

// One call's refused text must not colour the next call's diagnosis: a bad
// length after a text with a byte that is no UTF-8 is HY090, not 22018.
TEST_F(StmtEntry, ABadLengthAfterARefusedNarrowTextIsHY090) {
  // 0xE9 opens a three-byte UTF-8 sequence, but the terminator follows at once, so the text cannot
  // be decoded.
  char bad[] = "SELECT \xE9";
  char good[] = "SELECT 1";
  char out[64];
  SQLINTEGER length = 0;
  EXPECT_EQ(nativeSql(Form::Narrow, dbc, bad, SQL_NTS, out, sizeof out, &length), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "22018");
  EXPECT_EQ(nativeSql(Form::Narrow, dbc, good, -2, out, sizeof out, &length), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY090");
}

TEST_F(StmtEntry, CursorNamesKeepTheirCharactersWholeInEveryForm) {
  // The quotes delimit the name when it is set and are not part of it, so the grid expects the
  // name without them.
  const std::u32string quoted = U"\"é中😀\"", name = U"é中😀";
  for (Form f : kForms) {
    FormText in(f, quoted);
    ASSERT_EQ(setCursorName(f, stmt, in.data(f), SQL_NTS), SQL_SUCCESS) << nameOf(f);
    outputGrid(
        f, name,
        [&](void* out, long capacity, long& length) {
          SQLSMALLINT l = -77;
          // The largest capacity of the grid, 20000, still fits SQLSMALLINT, whose limit is 32767,
          // so this cast changes no value.
          const SQLRETURN rc = getCursorName(f, stmt, out, static_cast<SQLSMALLINT>(capacity), &l);
          length = l;
          return rc;
        },
        SQL_HANDLE_STMT, stmt);
  }
}

TEST_F(StmtEntry, CursorNameInputLengthsInEveryForm) {
  for (Form f : kForms) {
    FormText in(f, U"\"é中😀\"");
    // The quotes count towards the input length: 11 units in the narrow form, 5 in the cow_ form
    // and 6 in UTF-16.
    const auto units = static_cast<SQLSMALLINT>(encode(f, U"\"é中😀\"").size());
    const struct {
      const char* what;
      SQLSMALLINT length;
      const char* state;  // "" when taken
    } cases[] = {
        {"SQL_NTS", SQL_NTS, ""},          {"exact", units, ""},         {"0: an empty name", 0, "34000"},
        {"SQL_NULL_DATA", -1, "HY090"},   {"-2", -2, "HY090"},          {"INT16_MIN", INT16_MIN, "HY090"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(nameOf(f)) + " " + c.what);
      FormText plain(f, U"PLAIN");
      // Every case starts from a known name, so one refused can be told from one that was taken or
      // half taken.
      ASSERT_EQ(setCursorName(f, stmt, plain.data(f), SQL_NTS), SQL_SUCCESS);
      const SQLRETURN rc = setCursorName(f, stmt, in.data(f), c.length);
      // The state is saved before the name is read back, because that call leaves diagnostics of
      // its own. The name is read in the narrow form whatever form set it, so one UTF-8 literal
      // serves all three.
      const std::string state = firstState(SQL_HANDLE_STMT, stmt);
      SQLCHAR back[64] = {};
      SQLSMALLINT length = 0;
      ASSERT_TRUE(SQL_SUCCEEDED(odbcapi::SQLGetCursorName(stmt, back, sizeof back, &length)));
      if (*c.state == '\0') {
        EXPECT_EQ(rc, SQL_SUCCESS);
        EXPECT_STREQ(reinterpret_cast<char*>(back), "é中😀");
      } else {
        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_EQ(state, c.state);
        EXPECT_STREQ(reinterpret_cast<char*>(back), "PLAIN") << "a refused name changes nothing";
      }
    }
  }
}

TEST_F(StmtEntry, FreeStmtOptionsAndCloseCursorWithoutACursor) {
  // SQL_DROP succeeds and options ODBC does not define are HY092; either
  // leaves the statement allocated: statements are freed by SQLFreeHandle.
  for (SQLUSMALLINT option : {static_cast<SQLUSMALLINT>(SQL_DROP), static_cast<SQLUSMALLINT>(4),
                              static_cast<SQLUSMALLINT>(0xFFFF)}) {
    EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, option), option == SQL_DROP ? SQL_SUCCESS : SQL_ERROR) << option;
    if (option != SQL_DROP) {
      EXPECT_EQ(diagnostics(SQL_HANDLE_STMT, stmt).at(0).state, "HY092") << option;
    }
    // A freed handle would answer SQL_INVALID_HANDLE here, so success shows that the statement is
    // still there.
    SQLSMALLINT columns = -1;
    EXPECT_EQ(odbcapi::SQLNumResultCols(stmt, &columns), SQL_SUCCESS) << "still allocated after " << option;
  }
  EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS) << "SQL_CLOSE without a cursor is fine";
  EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);
  // Unlike SQL_CLOSE above, SQLCloseCursor insists on an open cursor and leaves exactly one record
  // when there is none.
  EXPECT_EQ(odbcapi::SQLCloseCursor(stmt), SQL_ERROR);
  auto records = diagnostics(SQL_HANDLE_STMT, stmt);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].state, "24000");
  EXPECT_EQ(odbcapi::SQLCloseCursor(SQL_NULL_HSTMT), SQL_INVALID_HANDLE);
  EXPECT_EQ(odbcapi::SQLFreeStmt(SQL_NULL_HSTMT, SQL_CLOSE), SQL_INVALID_HANDLE);
}

TEST_F(StmtEntry, NumResultColsWithoutAPointerFailsWithItsRecord) {
  EXPECT_EQ(odbcapi::SQLNumResultCols(stmt, nullptr), SQL_ERROR);
  const auto records = diagnostics(SQL_HANDLE_STMT, stmt);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].state, "HY009");
  // With both arguments null the handle decides, so the answer is an invalid handle and not HY009.
  EXPECT_EQ(odbcapi::SQLNumResultCols(SQL_NULL_HSTMT, nullptr), SQL_INVALID_HANDLE);
}

TEST_F(StmtEntry, BulkOperationsAreNotOffered) {
  // The -1 is no defined operation, yet it gets the same answer as the defined ones.
  for (int operation : {SQL_ADD, SQL_UPDATE_BY_BOOKMARK, SQL_DELETE_BY_BOOKMARK, SQL_FETCH_BY_BOOKMARK, -1}) {
    EXPECT_EQ(odbcapi::SQLBulkOperations(stmt, static_cast<SQLSMALLINT>(operation)), SQL_ERROR);
    EXPECT_EQ(firstState(SQL_HANDLE_STMT, stmt), "HYC00") << operation;
  }
  EXPECT_EQ(odbcapi::SQLBulkOperations(SQL_NULL_HSTMT, SQL_ADD), SQL_INVALID_HANDLE);
}

TEST_F(StmtEntry, SetPosAnswersAlikeWhateverTheLockType) {
  std::vector<std::pair<SQLRETURN, std::string>> answers;
  for (SQLUSMALLINT lock : {static_cast<SQLUSMALLINT>(SQL_LOCK_NO_CHANGE), static_cast<SQLUSMALLINT>(SQL_LOCK_EXCLUSIVE),
                            static_cast<SQLUSMALLINT>(SQL_LOCK_UNLOCK), static_cast<SQLUSMALLINT>(0x7777)}) {
    // There is no result set here, and the test does not say what the answer has to be. It
    // requires that return code and state are the same for every lock type, including the
    // undefined 0x7777.
    const SQLRETURN rc = odbcapi::SQLSetPos(stmt, 1, SQL_POSITION, lock);
    answers.emplace_back(rc, firstState(SQL_HANDLE_STMT, stmt));
  }
  for (const auto& a : answers) EXPECT_EQ(a, answers.front());
}

TEST_F(StmtEntry, RowCountByStatementKindResultOriginAndCursorType) {
  auto& s = object<STATEMENT_INFO>(stmt);
  auto& c = object<CONNECT_INFO>(dbc);
  // A count of rows is expected for a static cursor, or for a dynamic one when the connection's
  // sensitivity is 1 and the statement has not set its own. For example, 12 rows read as 12 with a
  // static cursor but as -1 with a forward-only one. Origins 8 and 9 give -1 even with a static
  // cursor, while origin 3 gives 12 even with a forward-only one.
  const struct {
    const char* what;
    std::int32_t kind;
    bool callWithResultSets;
    std::uint16_t origin;
    std::uint32_t cursorType;
    bool sensitivitySet;
    std::uint32_t connectionSensitivity;
    std::uint32_t rows;
    std::int64_t affected;
    SQLLEN expected;
  } cases[] = {
      {"UPDATE: the rows affected", sqlkind::kUpdate, false, 1, SQL_CURSOR_FORWARD_ONLY, false, 0, 0, 7, 7},
      {"UPDATE that counted nothing", sqlkind::kUpdate, false, 1, SQL_CURSOR_FORWARD_ONLY, false, 0, 0, -1, -1},
      {"forward-only SELECT", sqlkind::kSelect, false, 1, SQL_CURSOR_FORWARD_ONLY, false, 0, 12, -1, -1},
      {"static SELECT", sqlkind::kSelect, false, 1, SQL_CURSOR_STATIC, false, 0, 12, -1, 12},
      {"static SELECT, count unknown", sqlkind::kSelect, false, 1, SQL_CURSOR_STATIC, false, 0, 0xFFFFFFFFu, -1, -1},
      {"dynamic, CURSORSENSITIVITY 1", sqlkind::kSelect, false, 1, SQL_CURSOR_DYNAMIC, false, 1, 12, -1, 12},
      {"dynamic, sensitivity set on the statement", sqlkind::kSelect, false, 1, SQL_CURSOR_DYNAMIC, true, 1, 12, -1,
       -1},
      {"dynamic, CURSORSENSITIVITY 0", sqlkind::kSelect, false, 1, SQL_CURSOR_DYNAMIC, false, 0, 12, -1, -1},
      {"keyset SELECT", sqlkind::kSelect, false, 1, SQL_CURSOR_KEYSET_DRIVEN, false, 1, 12, -1, -1},
      {"CALL with result sets", sqlkind::kCall, true, 1, SQL_CURSOR_STATIC, false, 0, 12, 3, -1},
      {"procedures catalog result", sqlkind::kSelect, false, 8, SQL_CURSOR_STATIC, false, 0, 12, -1, -1},
      {"procedure columns catalog result", sqlkind::kSelect, false, 9, SQL_CURSOR_STATIC, false, 0, 12, -1, -1},
      {"columns catalog result", sqlkind::kSelect, false, 3, SQL_CURSOR_FORWARD_ONLY, false, 0, 12, -1, 12},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The fields are written straight into the statement, so no server is involved. Every row sets
    // all of them, because the rows share one statement and a value left over would leak into the
    // next case.
    s.statementKind = k.kind;
    s.callWithResultSets = k.callWithResultSets;
    s.req.subKind = k.origin;
    s.attrs.cursorType = k.cursorType;
    s.cursorSensitivitySet = k.sensitivitySet;
    c.opt.CURSORSENSITIVITY = k.connectionSensitivity;
    tqztest::settingsChanged(c);
    s.rowCount = k.rows;
    s.req.rowsAffected = k.affected;
    // 12345 is not among the expected counts, so a call that succeeds without writing its result
    // fails the comparison.
    SQLLEN count = 12345;
    ASSERT_EQ(odbcapi::SQLRowCount(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, k.expected);
  }
  EXPECT_EQ(odbcapi::SQLRowCount(stmt, nullptr), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_STMT, stmt), "HY009");
  EXPECT_EQ(odbcapi::SQLRowCount(SQL_NULL_HSTMT, nullptr), SQL_INVALID_HANDLE);
}

TEST_F(StmtEntry, DiagnosticRowCountReportsUnknownAsMinusOne) {
  auto& s = object<STATEMENT_INFO>(stmt);
  s.errList.flags |= ERROR_LIST_INFO::kRowCountKnown;
  for (std::uint32_t rows : {0u, 5u, 0xFFFFFFFFu}) {
    s.rowCount = rows;
    SQLLEN value = 0;
    // Read from the list directly: a diagnostics call reads what the last call left.
    ASSERT_EQ(s.errList.getDiagField(0, SQL_DIAG_ROW_COUNT, &value, sizeof value, nullptr), 0u);
    // The unknown count 0xFFFFFFFF must come out as -1 in the wider SQLLEN, not as 4294967295,
    // while 0 is a real count and stays 0.
    EXPECT_EQ(value, rows == 0xFFFFFFFFu ? -1 : static_cast<SQLLEN>(rows));
  }
}

TEST_F(StmtEntry, BindingsWriteTheirArgumentsToTheTraceAndEndTheCatalogFlag) {
  // Tracing has to be on before the binds, since the test reads their lines afterwards. The
  // catalog flag is raised by hand so that the first bind has something to end.
  traceOn();
  auto& s = object<STATEMENT_INFO>(stmt);
  s.req.servingCatalog = true;
  SQLINTEGER value = 0;
  SQLLEN indicator = 0;
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &value, 0,
                                      &indicator),
            SQL_SUCCESS);
  EXPECT_FALSE(s.req.servingCatalog) << "a parameter bound ends the catalog call";
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 3, SQL_C_CHAR, &value, 4, &indicator), SQL_SUCCESS);
  const std::string text = trace();
  const char* const expected[] = {
      "> hstmt: ",          "> ParameterNumber: 2",      "> InputOutputType: 1 (SQL_PARAM_INPUT)",
      "> ValueType: -16 (SQL_C_SLONG)", "> ParameterType: 4 (SQL_INTEGER)", "> ColumnSize: 10",
      "> DecimalDigits: 0", "> ParameterValuePtr: ",     "> BufferLength: 0",
      "> StrLen_or_IndPtr: ", "> hstmt: ",               "> ColumnNumber: 3",
      "> TargetType: 1 (SQL_C_CHAR)", "> TargetValuePtr: ", "> BufferLength: 4",
      "> StrLen_or_IndPtr: ",
  };
  // Each search starts just behind the previous hit, so the lines must appear in this order, and
  // the second "> hstmt: " has to come from SQLBindCol. Handle and pointer lines are matched by
  // their label alone, as the addresses differ from run to run.
  std::size_t at = 0;
  for (const char* line : expected) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
    at = found + 1;
  }
}

// Closing a cursor and naming one wait for the connection's calls, but never
// while they keep the handle table: other handles resolve meanwhile.
TEST_F(StmtEntry, ClosingAndNamingWaitForTheConnectionWithoutHoldingTheHandleTable) {
  auto& c = object<CONNECT_INFO>(dbc);
  auto& s = object<STATEMENT_INFO>(stmt);
  // A second statement on the same connection stands for the other handles. Its SQLRowCount has to
  // look up the handle but is expected to finish while the connection is busy.
  SQLHANDLE other = alloc(SQL_HANDLE_STMT, dbc);
  SQLCHAR name[] = "ELSEWHERE";
  const std::function<SQLRETURN()> waiting[] = {
      [&] { return odbcapi::SQLFreeStmt(stmt, SQL_CLOSE); },
      [&] { return odbcapi::SQLSetCursorName(stmt, name, SQL_NTS); },
  };
  for (const auto& call : waiting) {
    // The lock is recursive just for the thread that holds it, so the call has to run on another
    // thread to be made to wait.
    std::unique_lock<odbcRecursiveLock> busy(c.ownLock);  // a call in progress on the connection
    auto closing = std::async(std::launch::async, call);
    while (s.refCount.load() < 2) std::this_thread::yield();  // it holds its reference now
    auto elsewhere = std::async(std::launch::async, [&] {
      SQLLEN rows = 0;
      return odbcapi::SQLRowCount(other, &rows);
    });
    // The 20 seconds are a generous bound for a call that should return at once, and reaching it
    // means that the lookup was blocked.
    ASSERT_EQ(elsewhere.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "another statement's call waited for the handle table";
    EXPECT_EQ(elsewhere.get(), SQL_SUCCESS);
    // Still pending after 50 milliseconds, the call is shown to wait for the connection. The lock
    // must be released before its result is fetched, or get would wait for ever.
    EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    busy.unlock();
    EXPECT_EQ(closing.get(), SQL_SUCCESS);
  }
  // Both waiting calls must have given back the extra reference that the loop above waited for,
  // leaving the count where it was before them.
  EXPECT_EQ(s.refCount.load(), 1u);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, other), SQL_SUCCESS);
}

}  // namespace
