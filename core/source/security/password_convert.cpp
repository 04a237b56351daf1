/*
 * Translates user IDs and passwords between ASCII and EBCDIC by table lookup, one byte to one
 * byte. The builders compute both tables at compile time, and plain arrays made from them are
 * indexed with the source byte by convert_A2E and convert_E2A. The two directions are not
 * inverses, because the way to EBCDIC merges characters. The functions at the end work on whole
 * strings and use no table.
 */
#include "security/password_convert.hpp"

#include <array>
#include <cstring>

#include "base/util/PiNlString.hpp"

namespace {

constexpr std::array<unsigned char, 256> buildTable() {
  std::array<unsigned char, 256> t{};
  // The lines below overwrite the accepted codes, so a character left out is still converted, to
  // 0xFF, and not reported.
  for (auto& b : t) b = 0xFF;
  t[0x00] = 0x00;
  t[0x15] = 0x7C;
  t[0x20] = 0x40;
  t['#'] = 0x7B;
  t['$'] = 0x5B;
  for (int i = 0; i < 10; ++i) t[0x30 + i] = static_cast<unsigned char>(0xF0 + i);
  t['@'] = 0x7C;
  for (int i = 0; i < 9; ++i) {
    t[0x41 + i] = t[0x61 + i] = static_cast<unsigned char>(0xC1 + i);
    t[0x4A + i] = t[0x6A + i] = static_cast<unsigned char>(0xD1 + i);
  }
  for (int i = 0; i < 8; ++i) t[0x53 + i] = t[0x73 + i] = static_cast<unsigned char>(0xE2 + i);
  t['\\'] = 0x5B;
  t['_'] = 0x6D;
  t['`'] = 0x79;
  for (unsigned char c : {0x84, 0x8E, 0x91, 0x92, 0x9C, 0xA3, 0xA4, 0xA5, 0xAF, 0xBF, 0xC4, 0xC6, 0xD1, 0xE4, 0xE6,
                          0xF1})
    t[c] = 0x7B;
  for (unsigned char c : {0x85, 0x94, 0x99, 0xA7, 0xA8, 0xB8, 0xC0, 0xD0, 0xD6, 0xD8, 0xDE, 0xE0, 0xED, 0xF0, 0xF6,
                          0xF8, 0xFE})
    t[c] = 0x7C;
  for (unsigned char c : {0x86, 0x8F, 0x9D, 0xC5, 0xDD, 0xE5}) t[c] = 0x5B;
  t[0xFD] = 0xC9;
  return t;
}

constexpr std::array<unsigned char, 256> kTable = buildTable();

// Not the inverse of buildTable: 'a' goes out as 0xC1 and returns as 'A', and a backslash goes out
// as 0x5B and returns as a dollar sign. Lower-case EBCDIC letters, which buildTable does not
// produce, come back as lower case.
constexpr std::array<unsigned char, 256> buildReverseTable() {
  std::array<unsigned char, 256> t{};
  for (auto& b : t) b = 0xFF;
  t[0x00] = 0x00;
  t[0x40] = ' ';
  t[0x5B] = '$';
  t[0x61] = '/';
  t[0x6D] = '_';
  t[0x79] = '`';
  t[0x7B] = '#';
  t[0x7C] = '@';
  t[0xE0] = '\\';
  for (int i = 0; i < 9; ++i) {
    t[0x81 + i] = static_cast<unsigned char>('a' + i);
    t[0x91 + i] = static_cast<unsigned char>('j' + i);
    t[0xC1 + i] = static_cast<unsigned char>('A' + i);
    t[0xD1 + i] = static_cast<unsigned char>('J' + i);
  }
  for (int i = 0; i < 8; ++i) {
    t[0xA2 + i] = static_cast<unsigned char>('s' + i);
    t[0xE2 + i] = static_cast<unsigned char>('S' + i);
  }
  for (int i = 0; i < 10; ++i) t[0xF0 + i] = static_cast<unsigned char>('0' + i);
  return t;
}

constexpr std::array<unsigned char, 256> kReverseTable = buildReverseTable();

}  // namespace

// A built-in array cannot be initialised from a std::array, so the macros spell out sixteen rows
// of sixteen elements. These are constant expressions, which makes the table ready before any
// dynamic initialisation runs.
const unsigned char A2E_TABLE[256] = {
#define TQZ_ROW(t, r)                                                                                  \
  t[r + 0], t[r + 1], t[r + 2], t[r + 3], t[r + 4], t[r + 5], t[r + 6], t[r + 7], t[r + 8], t[r + 9], \
      t[r + 10], t[r + 11], t[r + 12], t[r + 13], t[r + 14], t[r + 15]
#define TQZ_TABLE(t)                                                                                    \
  TQZ_ROW(t, 0x00), TQZ_ROW(t, 0x10), TQZ_ROW(t, 0x20), TQZ_ROW(t, 0x30), TQZ_ROW(t, 0x40), TQZ_ROW(t, 0x50), \
      TQZ_ROW(t, 0x60), TQZ_ROW(t, 0x70), TQZ_ROW(t, 0x80), TQZ_ROW(t, 0x90), TQZ_ROW(t, 0xA0),              \
      TQZ_ROW(t, 0xB0), TQZ_ROW(t, 0xC0), TQZ_ROW(t, 0xD0), TQZ_ROW(t, 0xE0), TQZ_ROW(t, 0xF0)
    TQZ_TABLE(kTable),
};

const unsigned char E2A_TABLE[256] = {
    TQZ_TABLE(kReverseTable),
#undef TQZ_TABLE
#undef TQZ_ROW
};

void convert_A2E(const unsigned char* source, std::size_t sourceLength, unsigned char* target,
                 std::size_t targetSize, bool pad) {
  if (target == nullptr || targetSize == 0) return;
  // Clearing comes first, so source and target must not overlap. "AB" into four bytes gives C1 C2
  // 00 00, or C1 C2 40 40 with pad. A source that fills the target leaves no terminator.
  std::memset(target, 0, targetSize);
  std::size_t n = source ? std::min(sourceLength, targetSize) : 0;
  for (std::size_t i = 0; i < n; ++i) target[i] = A2E_TABLE[source[i]];
  if (pad) std::memset(target + n, 0x40, targetSize - n);
}

void convert_E2A(const unsigned char* source, std::size_t sourceLength, unsigned char* target,
                 std::size_t targetSize, bool pad, bool cutAtBlank) {
  if (target == nullptr || targetSize == 0) return;
  std::memset(target, 0, targetSize);
  const std::size_t n = source ? std::min(sourceLength, targetSize) : 0;
  for (std::size_t i = 0; i < n; ++i) target[i] = E2A_TABLE[source[i]];
  if (pad) std::memset(target + n, ' ', targetSize - n);
  if (!cutAtBlank) return;
  // Pad blanks count as blanks here, so padding ends the text too. What follows the cut stays in
  // the target: "AB C" becomes "AB", a zero and the "C".
  if (void* blank = std::memchr(target, ' ', targetSize))
    *static_cast<unsigned char*>(blank) = 0;
  else if (std::memchr(target, 0, targetSize) == nullptr)
    target[targetSize - 1] = 0;
}

namespace {
template <typename Char>
std::basic_string<Char> prependQ(const Char* text) {
  std::basic_string<Char> out;
  if (text == nullptr) return out;
  // Only the length up to ten matters: a longer text is copied as it is.
  std::size_t n = 0;
  while (n < 10 && text[n] != 0) ++n;
  // The count stops at 10 for longer text, which then passes unchanged, so the Q cannot make a
  // text longer than ten: "12AB" becomes "Q12AB", "1234567890" stays.
  if (n >= 1 && n <= 9 && text[0] >= Char('0') && text[0] <= Char('9')) out += Char('Q');
  out += text;
  return out;
}
}  // namespace

std::string modifyOnLeadingNumeric(const char* text) { return prependQ(text); }

std::wstring modifyOnLeadingNumeric(const wchar_t* text) { return prependQ(text); }

std::wstring A2W_password(const char* password) { return PiNlString::other(password ? password : ""); }
