// CLOBs of CCSID 1208, whose characters take one to four bytes, bound as
// SQL_C_WCHAR and (for a UTF-8 and an ASCII client) SQL_C_CHAR, inline in
// the row and behind a locator: a buffer that holds the value gets it whole
// with its length; a smaller one holds the most whole characters that fit,
// with 01004. glibc's iconv is the oracle of the client's text.
#include <string>
#include <vector>

#include "getdata_parts.hpp"

namespace fetchtest {
namespace {

using tqztest::iconvText;

const std::string kE = "\xC3\xA9";              // U+00E9
const std::string kHan = "\xE4\xB8\xAD";        // U+4E2D
const std::string kFace = "\xF0\x9F\x98\x80";   // U+1F600, a pair of UTF-16 units

class BoundClobText : public PartsTest {
 public:
  void SetUp() override {
    PartsTest::SetUp();
    std::string longer;
    for (int i = 0; i < 40; ++i) longer += "a" + kHan + kFace + kE;
    values_ = {"a" + kE + kE, kHan, kFace, kHan + kHan + "b", longer};
    std::string sql = R"x("sql": ["CREATE TABLE B (N INTEGER, I CLOB(30000) CCSID 1208, L CLOB(1M) CCSID 1208)")x";
    for (std::size_t i = 0; i < values_.size(); ++i) {
      sql += ", \"INSERT INTO B VALUES (" + std::to_string(i) + ", '" + jsonText(values_[i]) + "', '" +
             jsonText(values_[i]) + "')\"";
    }
    database(sql + "]");
  }

  // Binds both CLOBs into buffers of `size` bytes and checks each row's
  // values: nothing on success, else what went wrong first.
  std::string fetchEach(short cType, const char* charset, long size, bool latinOnly) {
    const std::size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
    if (s_->state >= STATEMENT_INFO::kResultOpen) s_->closeCursor(0xF1);
    if (open(L"SELECT I, L FROM B ORDER BY N") != 0) return "not opened";
    std::vector<char> inline_(static_cast<std::size_t>(size) + 8), locator(static_cast<std::size_t>(size) + 8);
    SQLLEN lengths[2] = {};
    if (bind(1, cType, inline_.data(), size, &lengths[0]) != SQL_SUCCESS ||
        bind(2, cType, locator.data(), size, &lengths[1]) != SQL_SUCCESS) {
      return "not bound";
    }
    std::string failure;
    for (const std::string& value : values_) {
      std::fill(inline_.begin(), inline_.end(), '#');
      std::fill(locator.begin(), locator.end(), '#');
      const SQLRETURN r = fetch();
      if (!SQL_SUCCEEDED(r)) return "row not fetched: " + (states().empty() ? "" : states()[0]);
      const std::vector<std::string> got = states();
      if (latinOnly && value.find_first_of("\xE4\xF0") != std::string::npos) continue;
      const std::string whole = iconvText(value, "UTF-8", charset);
      // Both columns alike: each cut one has its 01004.
      const std::string fits = wholeCharactersThatFit(value, charset, static_cast<std::size_t>(size) - unit);
      const bool cut = fits.size() < whole.size();
      const char* names[] = {"inline", "through a locator"};
      const std::vector<char>* buffers[] = {&inline_, &locator};
      for (int k = 0; k < 2; ++k) {
        const std::vector<char>& b = *buffers[k];
        const std::string at = std::string(names[k]) + ", " + std::to_string(whole.size()) + " bytes into " +
                               std::to_string(size) + ": ";
        if (std::string(b.data(), fits.size()) != fits ||
            std::string(b.data() + fits.size(), unit) != std::string(unit, '\0')) {
          return at + "does not hold the most whole characters that fit, terminated";
        }
        if (b[static_cast<std::size_t>(size)] != '#') return at + "wrote past the buffer";
        if (!cut && lengths[k] != static_cast<SQLLEN>(whole.size())) {
          return at + "length " + std::to_string(lengths[k]) + " of a value held whole";
        }
        if (cut && lengths[k] != static_cast<SQLLEN>(whole.size()) && lengths[k] != SQL_NO_TOTAL) {
          return at + "length " + std::to_string(lengths[k]) + " of a value cut";
        }
      }
      if (r != (cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS) ||
          got != (cut ? std::vector<std::string>(2, "01004") : std::vector<std::string>{})) {
        std::string told;
        for (const std::string& state : got) told += " " + state;
        return std::to_string(whole.size()) + " bytes into " + std::to_string(size) + ": returned " +
               std::to_string(r) + " with" + (told.empty() ? " nothing" : told);
      }
    }
    s_->unbind();
    return "";
  }

  std::vector<std::string> values_;
};

// 'aéé' into 8 bytes of SQL_C_WCHAR (three units and the terminator) was cut
// to 'aé' with SQL_NO_TOTAL; into 10 bytes it gave 'aé' and U+FFFD (22018).
TEST_F(BoundClobText, ABufferThatHoldsTheValueGetsItWhole) {
  for (long size = 4; size <= 24; ++size) {
    EXPECT_EQ(fetchEach(SQL_C_WCHAR, "UTF-16LE", size, false), "") << "SQL_C_WCHAR";
  }
  for (long size : {160L, 300L, 399L, 400L, 402L}) {
    EXPECT_EQ(fetchEach(SQL_C_WCHAR, "UTF-16LE", size, false), "") << "SQL_C_WCHAR";
  }
  for (long size = 2; size <= 12; ++size) {
    EXPECT_EQ(fetchEach(SQL_C_CHAR, "UTF-8", size, false), "") << "SQL_C_CHAR of a UTF-8 client";
  }
  clientCodePage(819);
  for (long size = 2; size <= 6; ++size) {
    EXPECT_EQ(fetchEach(SQL_C_CHAR, "ISO-8859-1", size, true), "") << "SQL_C_CHAR of an ASCII client";
  }
}

}  // namespace
}  // namespace fetchtest
