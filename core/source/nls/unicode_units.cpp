/*
 * Measures text without its trailing blanks, and recognises variation selectors and double-byte
 * spaces. The general entry point maps a CCSID to a code page and hands the text to the scan for
 * that encoding. Lengths go in and come out in bytes, and the text itself is only read.
 */
#include "nls/unicode_units.hpp"

#include "nls/PiNlCodePage.hpp"
#include "nls/charset_names.hpp"
#include "nls/varsel.hpp"

namespace tqz::nls {

// 0 can mean "none" because the selector lookup skips index 0 of its table, so a zero unit is no
// selector.
std::uint16_t read_varsel_from_utf16(const unsigned char* s, std::size_t length, bool bigEndian) {
  if (length < 2) return 0;
  std::uint16_t u = loadUnit(s, bigEndian);
  return isVarsel(u) ? u : 0;
}

bool isDBCSSpace(long codePage, const unsigned char* s, std::size_t length) {
  if (length == 0) return false;
  if (s[0] == 0x20) return true;
  if (length < 2) return false;
  switch (codePage) {
    case 932: return s[0] == 0x81 && s[1] == 0x40;
    case 936:
    case 949: return s[0] == 0xA1 && s[1] == 0xA1;
    case 950: return s[0] == 0xA1 && s[1] == 0x40;
    default: return false;
  }
}

std::size_t getUnPaddedLengthASCII(const unsigned char* s, std::size_t length) {
  while (length > 0 && s[length - 1] == 0x20) --length;
  return length;
}

// Scans forward because a trail byte can look like a lead byte. In 932, 83 81 40 is one character
// and then '@'; read from the end, 81 40 would pass for a space. Here the result is 3.
std::size_t getUnPaddedLengthDBCSASCII(const unsigned char* s, std::size_t length, long codePage) {
  std::size_t end = 0;
  std::size_t i = 0;
  const bool dbcsPage = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
  while (i < length) {
    // A lead byte with nothing after it counts as one non-blank byte.
    std::size_t n = (IsDBCSLeadByteEx(static_cast<unsigned>(codePage), s[i]) && i + 1 < length) ? 2 : 1;
    bool blank = s[i] == 0x20 || (dbcsPage && n == 2 && isDBCSSpace(codePage, s + i, 2));
    i += n;
    if (!blank) end = i;
  }
  return end;
}

std::size_t getUnPaddedLengthUTF16(const unsigned char* s, std::size_t length, unsigned long ccsid) {
  const bool be = !(ccsid == 1202 || ccsid == 1234);
  // An odd last byte is dropped, even when no blank follows the text.
  length &= ~std::size_t(1);
  while (length >= 2) {
    std::uint16_t u = loadUnit(s + length - 2, be);
    if (u != 0x0020 && u != 0x3000) break;
    length -= 2;
  }
  return length;
}

std::size_t getUnPaddedLengthUTF32(const unsigned char* s, std::size_t length, unsigned long ccsid) {
  const bool be = !(ccsid == 1202 || ccsid == 1234);
  length &= ~std::size_t(3);
  while (length >= 4) {
    std::uint32_t v = load32(s + length - 4, be);
    if (v != 0x0020 && v != 0x3000) break;
    length -= 4;
  }
  return length;
}

std::size_t getUnPaddedLengthUTF8(const unsigned char* s, std::size_t length) {
  for (;;) {
    // Blanks of both widths may be mixed: 41 E3 80 80 20 shrinks from 5 to 4, then to 1.
    if (length >= 1 && s[length - 1] == 0x20) {
      --length;
    } else if (length >= 4 && s[length - 3] == 0xE3 && s[length - 2] == 0x80 && s[length - 1] == 0x80) {
      length -= 3;
    } else {
      return length;
    }
  }
}

std::size_t getUnPaddedLength(const unsigned char* s, std::size_t length, unsigned long ccsid) {
  if (length == 0) return 0;
  long cp = PiNlCodePage::ccsidToCPID(static_cast<long>(ccsid));
  switch (cp) {
    case 932:
    case 936:
    case 949:
    case 950: return getUnPaddedLengthDBCSASCII(s, length, cp);
    case 1200:
    case 13488:
    // The mapped page, not the caller's CCSID, decides the byte order: 1202 is little-endian, 1200
    // and 13488 big-endian.
    case 1202: return getUnPaddedLengthUTF16(s, length, static_cast<unsigned long>(cp));
    case 1208: return getUnPaddedLengthUTF8(s, length);
    case 1232:
    case 1234: return getUnPaddedLengthUTF32(s, length, static_cast<unsigned long>(cp));
    default: return getUnPaddedLengthASCII(s, length);
  }
}

}  // namespace tqz::nls
