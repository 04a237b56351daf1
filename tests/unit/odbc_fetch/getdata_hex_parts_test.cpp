// Binary values read with SQLGetData as SQL_C_CHAR and SQL_C_WCHAR:
// upper-case hexadecimal text, two digits a byte, in parts of every size.
// A part is full like any text's: it may end between the two digits of a
// byte, and the next part goes on with the second one. A buffer of two
// bytes takes one digit a call. VARBINARY, BINARY (host text of CCSID
// 65535), a BLOB inline and one behind a locator (read once and kept, and
// in parts read from the host as each is wanted).
#include <string>
#include <vector>

#include "getdata_parts.hpp"

namespace fetchtest {
namespace {

std::string bytes(std::size_t n, unsigned step) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i * step % 256);
  return out;
}

std::string hexOf(const std::string& b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : b) {
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

class HexParts : public PartsTest {
 public:
  void SetUp() override {
    PartsTest::SetUp();
    const std::string l = "X'" + hexOf(kLong) + "'";
    database(R"x("sql": ["CREATE TABLE H (VB VARBINARY(300), B BINARY(10), IB BLOB(30000), LB BLOB(1M))", )x"
             R"x("INSERT INTO H VALUES ()x" + l + ", X'" + hexOf(kShort) + "', " + l + ", " + l + R"x()"])x");
  }
  const std::string kLong = bytes(200, 37);
  const std::string kShort = bytes(10, 71);
};

// A part of two bytes held nothing but its terminator with 01004: then
// VARBINARY and BINARY answered SQL_NO_DATA (the value lost) and a BLOB
// answered 01004 with nothing placed for ever.
TEST_F(HexParts, EveryPartTakesWhatItsBufferHoldsAndThePartsJoinToTheDigits) {
  const char* names[] = {"VARBINARY", "BINARY", "BLOB inline", "BLOB through a locator"};
  const std::string* values[] = {&kLong, &kShort, &kLong, &kLong};
  for (std::uint64_t kept : {std::uint64_t{0}, std::uint64_t{64}}) {
    // Lowered, the locator's value goes on in parts read from the host.
    odbclob::setKeptLobLimitForTesting(kept);
    for (short cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
      const std::vector<long> parts =
          cType == SQL_C_CHAR ? std::vector<long>{2, 3, 4, 5, 100, 1000} : std::vector<long>{4, 6, 8, 202, 1000};
      for (long part : parts) {
        openRow(L"SELECT VB, B, IB, LB FROM H");
        for (unsigned long column = kept != 0 ? 4 : 1; column <= 4; ++column) {
          const std::string digits = hexOf(*values[column - 1]);
          const std::string value = cType == SQL_C_WCHAR ? tqztest::iconvText(digits, "UTF-8", "UTF-16LE") : digits;
          EXPECT_EQ(readParts(column, cType, part, value), "")
              << names[column - 1] << (kept != 0 ? " read in pieces" : "")
              << (cType == SQL_C_WCHAR ? " as SQL_C_WCHAR" : " as SQL_C_CHAR") << " in parts of " << part << " bytes";
        }
      }
    }
  }
  odbclob::setKeptLobLimitForTesting(0);
}

}  // namespace
}  // namespace fetchtest
