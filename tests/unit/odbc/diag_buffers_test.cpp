// Output buffers of the diagnostic calls, with guard bytes around them, over
// buffer sizes x text lengths x the narrow, wide-twin and UTF-16 forms: the
// text is cut on whole characters only, always terminated, the whole length
// comes back in the form's unit and a cut gives SQL_SUCCESS_WITH_INFO.
#include <cstring>

#include "odbc_test_util.hpp"
#include "odbcmsgids.hpp"

namespace {

using namespace odbctest;

// One character in the three encodings, written by the compiler.
struct Piece {
  // The UTF-8 form is kept as plain char units, so sizes and cuts of this form count bytes, not
  // characters.
  std::string utf8;
  std::u16string utf16;
  std::u32string utf32;
};
// The four characters take 1, 2, 3 and 4 units in UTF-8, 1, 1, 1 and 2 in UTF-16, and one each in
// UTF-32. A cut can therefore fall inside a character in the first two forms only.
const Piece kPieces[] = {
    {u8"a", u"a", U"a"},
    {u8"\u00E9", u"\u00E9", U"\u00E9"},              // é
    {u8"\u4E2D", u"\u4E2D", U"\u4E2D"},              // 中
    {u8"\U0001F600", u"\U0001F600", U"\U0001F600"},  // a character above U+FFFF
};

// Holds pointers into kPieces, which lives as long as the program, so copies of a Text stay valid.
struct Text {
  std::vector<const Piece*> pieces;
  template <class S>
  S join(S Piece::*form, std::size_t count) const {
    S out;
    for (std::size_t i = 0; i < count && i < pieces.size(); ++i) out += pieces[i]->*form;
    return out;
  }
  // The longest prefix of whole characters with at most units units.
  template <class S>
  S prefix(S Piece::*form, std::size_t units) const {
    // Stops at the first character that does not fit, even if a shorter one follows. With "é中" and
    // 4 UTF-8 units, é takes 2 and 中 would make 5, so the result is é alone.
    S out;
    for (const Piece* p : pieces) {
      if (out.size() + (p->*form).size() > units) break;
      out += p->*form;
    }
    return out;
  }
};

std::vector<Text> texts() {
  std::vector<Text> out;
  // Each character alone, then mixes that put each kind at a cut.
  for (const Piece& p : kPieces) out.push_back({{&p}});
  // Eight lengths with four starting characters give 32 mixes, 36 texts with the single ones. The
  // index wraps, so start 3 and n 2 give U+1F600 followed by a.
  for (std::size_t n = 2; n <= 9; ++n) {
    for (std::size_t start = 0; start < 4; ++start) {
      Text t;
      for (std::size_t i = 0; i < n; ++i) t.pieces.push_back(&kPieces[(start + i) % 4]);
      out.push_back(t);
    }
  }
  return out;
}

class FixedText : public HostMessageSource {
 public:
  unsigned int retrieveHostMessage(odbcComm&, const ServerReturnCodes&, bool, HostMessage& out) override {
    // Only the second-level text is filled in. It becomes a record of its own behind the host
    // error, which is how a test gets a record holding exactly its text.
    out.secondLevel = text;
    return 0;
  }
  bool lastReplySqlState(STATEMENT_INFO&, char (&)[6]) override { return false; }
  std::string text;
};

// Not zero, so a terminator written outside the buffer changes a guard byte, and a missing
// terminator inside it is not hidden by the fill.
constexpr unsigned char kGuard = 0xA5;
// A multiple of the largest unit, 4 bytes, so data() is aligned for every unit type used here.
constexpr std::size_t kGuardBytes = 16;

// A buffer of n units between guard bytes.
template <class Unit>
struct Guarded {
  explicit Guarded(std::size_t units) : bytes(kGuardBytes * 2 + units * sizeof(Unit), kGuard), n(units) {}
  Unit* data() { return reinterpret_cast<Unit*>(bytes.data() + kGuardBytes); }
  // Takes bytes, not units, because checkField offers byte counts that end inside a unit.
  // Everything behind that count, including the rest of a started unit, must still hold the fill.
  bool guardsIntact(std::size_t writableBytes) const {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
      if (bytes[i] != kGuard) return false;
    }
    for (std::size_t i = kGuardBytes + writableBytes; i < bytes.size(); ++i) {
      if (bytes[i] != kGuard) return false;
    }
    return true;
  }
  std::vector<unsigned char> bytes;
  std::size_t n;
};

template <class Unit>
std::basic_string<Unit> terminated(const Unit* p, std::size_t max) {
  // Without a terminator the result is max units long, which the callers detect by expecting fewer
  // units than the buffer has.
  std::size_t n = 0;
  while (n < max && p[n] != 0) ++n;
  return std::basic_string<Unit>(p, n);
}

class DiagBuffers : public OdbcTest {
 protected:
  void SetUp() override {
    OdbcTest::SetUp();
    env_ = allocEnv();
    dbc_ = alloc(SQL_HANDLE_DBC, env_);
    stmt_ = alloc(SQL_HANDLE_STMT, dbc_);
    object<STATEMENT_INFO>(stmt_).hostMessages = &host_;
  }
  void TearDown() override {
    // The statement points at a member of the fixture, so the pointer is taken back before the
    // statement is freed.
    object<STATEMENT_INFO>(stmt_).hostMessages = nullptr;
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt_), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc_), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env_), SQL_SUCCESS);
    OdbcTest::TearDown();
  }
  // Record 2 of the statement holds exactly the text.
  void hold(const std::string& utf8) {
    auto& list = object<STATEMENT_INFO>(stmt_).errList;
    list.yesclear();
    host_.text = utf8;
    // Class 1 with a return code makes the store ask host_ for its message. The longest text has
    // 24 UTF-8 bytes, far below the 510 at which second-level text is split, so one further record
    // holds it and the count is 2.
    list.hostCodes = {1, -204};
    list.vstoreError(odbcmsg::kHostError);
    ASSERT_EQ(list.count(), 2);
  }

  FixedText host_;
  SQLHANDLE env_ = nullptr, dbc_ = nullptr, stmt_ = nullptr;
};

// SQLGetDiagRec in one form: text into size units.
template <class Unit, class Call>
void checkRec(const Text& text, std::basic_string<Unit> Piece::*form, Call call) {
  const std::basic_string<Unit> whole = text.join(form, text.pieces.size());
  // Runs from no buffer at all to one unit more than needed. For 中 in UTF-8, size 3 leaves 2 units
  // beside the terminator and yields an empty text with SQL_SUCCESS_WITH_INFO, while size 4 holds
  // it whole.
  for (std::size_t size = 0; size <= whole.size() + 2; ++size) {
    SCOPED_TRACE("buffer units " + std::to_string(size));
    Guarded<Unit> buffer(size);
    Guarded<Unit> state(6);
    // A value no call reports, so a length that was never written fails the comparison below.
    SQLSMALLINT length = -7;
    const SQLRETURN rc = call(state.data(), buffer.data(), static_cast<SQLSMALLINT>(size), &length);
    EXPECT_TRUE(buffer.guardsIntact(size * sizeof(Unit)));
    EXPECT_TRUE(state.guardsIntact(6 * sizeof(Unit)));
    EXPECT_EQ(state.data()[0], 0);  // second-level records have no SQLSTATE
    EXPECT_EQ(static_cast<std::size_t>(length), whole.size());
    const bool fits = size > whole.size();
    EXPECT_EQ(rc, fits ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
    // A buffer of no units cannot hold even the terminator, so only the return code, the length
    // and the guards are checked for it.
    if (size == 0) continue;
    const std::basic_string<Unit> got = terminated(buffer.data(), size);
    EXPECT_LT(got.size(), size);  // terminated inside the buffer
    EXPECT_EQ(got, text.prefix(form, size - 1));
  }
}

TEST_F(DiagBuffers, SQLGetDiagRecTextInEveryFormAndBufferSize) {
  for (const Text& text : texts()) {
    const std::string utf8 = text.join(&Piece::utf8, text.pieces.size());
    SCOPED_TRACE(utf8);
    // Stored once per text: the diagnostic calls do not clear the list, so all three forms read
    // the same record.
    hold(utf8);
    {
      SCOPED_TRACE("narrow");
      checkRec<char>(text, &Piece::utf8, [&](char* state, char* buf, SQLSMALLINT size, SQLSMALLINT* length) {
        return odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, stmt_, 2, reinterpret_cast<SQLCHAR*>(state), nullptr,
                                      reinterpret_cast<SQLCHAR*>(buf), size, length);
      });
    }
    {
      SCOPED_TRACE("UTF-16");
      checkRec<char16_t>(text, &Piece::utf16,
                         [&](char16_t* state, char16_t* buf, SQLSMALLINT size, SQLSMALLINT* length) {
                           return odbcapi::SQLGetDiagRecW(SQL_HANDLE_STMT, stmt_, 2,
                                                          reinterpret_cast<SQLWCHAR*>(state), nullptr,
                                                          reinterpret_cast<SQLWCHAR*>(buf), size, length);
                         });
    }
    {
      SCOPED_TRACE("wide twin");
      checkRec<char32_t>(text, &Piece::utf32,
                         [&](char32_t* state, char32_t* buf, SQLSMALLINT size, SQLSMALLINT* length) {
                           return odbcapi::cow_SQLGetDiagRec(SQL_HANDLE_STMT, stmt_, 2,
                                                             reinterpret_cast<wchar_t*>(state), nullptr,
                                                             reinterpret_cast<wchar_t*>(buf), size, length);
                         });
    }
  }
}

// SQLGetDiagField(SQL_DIAG_MESSAGE_TEXT): buffer and length in bytes; byte
// counts that are no whole number of units are tried too.
template <class Unit>
void checkField(DiagBuffers& t, const Text& text, std::basic_string<Unit> Piece::*form,
                SQLRETURN (*call)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                                  SQLSMALLINT*) noexcept,
                SQLHANDLE stmt) {
  (void)t;
  const std::basic_string<Unit> whole = text.join(form, text.pieces.size());
  // For a UTF-16 text of 2 units, 5 bytes count as 2 units. That leaves one beside the terminator,
  // so the text is cut, and the guard check starts at the fifth byte.
  for (std::size_t bytes = 0; bytes <= (whole.size() + 2) * sizeof(Unit); ++bytes) {
    SCOPED_TRACE("buffer bytes " + std::to_string(bytes));
    const std::size_t units = bytes / sizeof(Unit);
    Guarded<Unit> buffer(units + 1);  // room for the odd bytes; the guard check uses the byte count
    SQLSMALLINT length = -7;
    const SQLRETURN rc = call(SQL_HANDLE_STMT, stmt, 2, SQL_DIAG_MESSAGE_TEXT, buffer.data(),
                              static_cast<SQLSMALLINT>(bytes), &length);
    EXPECT_TRUE(buffer.guardsIntact(bytes));
    // The whole length comes back in bytes even when the text was cut, unlike SQLGetDiagRec, which
    // counts units.
    EXPECT_EQ(static_cast<std::size_t>(length), whole.size() * sizeof(Unit));
    EXPECT_EQ(rc, units > whole.size() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
    if (units == 0) continue;
    const std::basic_string<Unit> got = terminated(buffer.data(), units);
    EXPECT_LT(got.size(), units);
    EXPECT_EQ(got, text.prefix(form, units - 1));
  }
}

TEST_F(DiagBuffers, SQLGetDiagFieldMessageTextInEveryFormAndBufferSize) {
  for (const Text& text : texts()) {
    const std::string utf8 = text.join(&Piece::utf8, text.pieces.size());
    SCOPED_TRACE(utf8);
    hold(utf8);
    checkField<char>(*this, text, &Piece::utf8, &odbcapi::SQLGetDiagField, stmt_);
    checkField<char16_t>(*this, text, &Piece::utf16, &odbcapi::SQLGetDiagFieldW, stmt_);
    checkField<char32_t>(*this, text, &Piece::utf32, &odbcapi::cow_SQLGetDiagField, stmt_);
  }
}

// The SQLSTATE field is text like the others: five characters need room for
// six, in every form.
TEST_F(DiagBuffers, TheSqlStateFieldIsCutAndTerminatedLikeAnyText) {
  // Record 1 is the host error and carries an SQLSTATE. The text itself sits in record 2, which
  // has none.
  hold("x");
  struct Form {
    const char* what;
    std::size_t unit;
    SQLRETURN (*call)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLSMALLINT,
                      SQLSMALLINT*) noexcept;
  } forms[] = {{"narrow", 1, &odbcapi::SQLGetDiagField},
               {"UTF-16", 2, &odbcapi::SQLGetDiagFieldW},
               {"wide twin", 4, &odbcapi::cow_SQLGetDiagField}};
  for (const Form& f : forms) {
    // Five units hold the characters but not the terminator, so 5 still gives
    // SQL_SUCCESS_WITH_INFO and 6 is the first size that fits.
    for (std::size_t units = 0; units <= 7; ++units) {
      SCOPED_TRACE(std::string(f.what) + " " + std::to_string(units));
      std::vector<unsigned char> buffer(kGuardBytes + units * f.unit + kGuardBytes, kGuard);
      SQLSMALLINT length = 0;
      const SQLRETURN rc = f.call(SQL_HANDLE_STMT, stmt_, 1, SQL_DIAG_SQLSTATE, buffer.data() + kGuardBytes,
                                  static_cast<SQLSMALLINT>(units * f.unit), &length);
      EXPECT_EQ(rc, units >= 6 ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
      EXPECT_EQ(static_cast<std::size_t>(length), 5 * f.unit);
      for (std::size_t i = 0; i < kGuardBytes; ++i) {
        EXPECT_EQ(buffer[i], kGuard);
        EXPECT_EQ(buffer[kGuardBytes + units * f.unit + i], kGuard);
      }
      if (units >= 6) {
        // Only the first byte is compared. On a little-endian machine it is the character itself
        // in units of 1, 2 or 4 bytes.
        EXPECT_EQ(buffer[kGuardBytes], static_cast<unsigned char>('4'));
      }
    }
  }
}

}  // namespace
