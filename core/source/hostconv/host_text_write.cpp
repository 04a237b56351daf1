// Host targets by kind, their prefixes, and text written as host character
// or graphic fields.
#include <cstring>

#include "hostconv/helpers/tables.hpp"
#include "hostconv/host_write.hpp"

namespace tqz::hostconv {

// Lays out ASCII text as host fields: a big-endian length prefix sized by the kind, then a data
// area padded with blanks. writeText picks the character or graphic writer, and both cut the text
// to the area, pad it and set the prefix to what was written, while outLen normally reports the
// full length. dstLen counts the data area alone, so the buffer needs prefixBytes(kind) bytes
// more. The integer helpers also serve the numeric writers, and isTrueString stands apart, reading
// boolean words.
int prefixBytes(HostKind kind) {
  switch (kind) {
    case HostKind::VARCHAR:
    case HostKind::VARGRAPHIC:
    case HostKind::VARBINARY:
      return 2;
    case HostKind::CLOB:
    case HostKind::DBCLOB:
    case HostKind::BLOB:
      return 4;
    default:
      return 0;
  }
}

bool isCharText(HostKind kind) { return kind == HostKind::CHAR || kind == HostKind::VARCHAR || kind == HostKind::CLOB; }

bool isGraphicText(HostKind kind) {
  return kind == HostKind::GRAPHIC || kind == HostKind::VARGRAPHIC || kind == HostKind::DBCLOB;
}

unsigned hostIntWidth(HostKind kind) {
  switch (kind) {
    case HostKind::SMALLINT:
    case HostKind::SMALLINT_WITH_SCALE:
      return 2;
    case HostKind::INTEGER:
    case HostKind::INTEGER_WITH_SCALE:
      return 4;
    case HostKind::BIGINT:
      return 8;
    default:
      return 0;
  }
}

bool isScaledInt(HostKind kind) {
  return kind == HostKind::SMALLINT_WITH_SCALE || kind == HostKind::INTEGER_WITH_SCALE;
}

// Fills from the last byte backwards, so high bytes that do not fit are dropped: 70000 in 2 bytes
// becomes 11 70. With 0 bytes it writes nothing, which lets the writers call it for fixed-length
// kinds too.
void putPrefix(unsigned char* at, int bytes, std::uint64_t value) {
  for (int i = bytes - 1; i >= 0; --i) {
    at[i] = static_cast<unsigned char>(value);
    value >>= 8;
  }
}

void storeBigEndian(unsigned char* dst, unsigned width, std::uint64_t value) {
  putPrefix(dst, static_cast<int>(width), value);
}

unsigned char charBlank(std::uint16_t ccsid) { return ccsid == kCcsidUtf8 ? 0x20 : 0x40; }

// "ABC" as VARCHAR with dstLen 5 and CCSID 1208 gives 00 03 41 42 43 20 20. With dstLen 2 it gives
// 00 02 41 42, outLen 3 and the cut code.
std::uint32_t writeCharText(HostKind kind, const char* text, std::size_t length, unsigned char* dst,
                            std::uint64_t dstLen, std::uint16_t ccsid, std::uint64_t& outLen) {
  const int prefix = prefixBytes(kind);
  unsigned char* data = dst + prefix;
  const std::uint64_t n = length < dstLen ? length : dstLen;
  if (ccsid == kCcsidUtf8) {
    if (n) std::memcpy(data, text, n);
  } else {
    for (std::uint64_t i = 0; i < n; ++i) data[i] = A2E[static_cast<unsigned char>(text[i])];
  }
  // Varying kinds are padded as well, though their prefix leaves the blanks out. n never exceeds
  // dstLen, so the subtraction cannot wrap.
  if (dstLen > n) std::memset(data + n, charBlank(ccsid), dstLen - n);
  putPrefix(dst, prefix, n);
  outLen = length;
  return length > dstLen ? rc::kConvHostFieldTooSmall : rc::kOk;
}

std::uint32_t writeGraphicText(HostKind kind, const char* text, std::size_t length, unsigned char* dst,
                               std::uint64_t dstLen, std::uint16_t ccsid, std::uint64_t& outLen) {
  const int prefix = prefixBytes(kind);
  // Tested before the data area is touched; a varying field is left with a zero length.
  if (!isUnicodeGraphicCcsid(ccsid)) {
    putPrefix(dst, prefix, 0);
    outLen = 0;
    return rc::kConvNotSupported;
  }
  unsigned char* data = dst + prefix;
  const std::uint64_t units = dstLen / 2;
  const std::uint64_t n = length < units ? length : units;
  for (std::uint64_t i = 0; i < n; ++i) {
    data[2 * i] = 0x00;
    data[2 * i + 1] = static_cast<unsigned char>(text[i]);
  }
  for (std::uint64_t i = n; i < units; ++i) {
    data[2 * i] = 0x00;
    data[2 * i + 1] = 0x20;
  }
  // The prefix counts two-byte units, not bytes: "AB" as VARGRAPHIC with dstLen 6 gives 00 02 00
  // 41 00 42 00 20.
  putPrefix(dst, prefix, n);
  outLen = length;
  return length > units ? rc::kConvHostFieldTooSmall : rc::kOk;
}

std::uint32_t writeText(HostKind kind, const char* text, std::size_t length, unsigned char* dst, std::uint64_t dstLen,
                        std::uint16_t ccsid, std::uint64_t& outLen) {
  return isGraphicText(kind) ? writeGraphicText(kind, text, length, dst, dstLen, ccsid, outLen)
                             : writeCharText(kind, text, length, dst, dstLen, ccsid, outLen);
}

int isTrueString(const char* text, std::size_t length) {
  // The range from tab to carriage return also covers line feed, vertical tab and form feed,
  // independent of the locale.
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t first = 0, end = length;
  while (first < end && space(text[first])) ++first;
  while (end > first && space(text[end - 1])) --end;
  const std::size_t n = end - first;
  // The longest word, FALSE, has five letters; this bound also keeps the copy and its NUL inside
  // word[6].
  if (n == 0 || n > 5) return -1;
  char word[6];
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[first + i];
    word[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  word[n] = '\0';
  static const char* const kTrue[] = {"1", "T", "TRUE", "ON", "YES", "Y"};
  static const char* const kFalse[] = {"0", "F", "FALSE", "OFF", "NO", "N"};
  for (const char* w : kTrue)
    if (std::strcmp(word, w) == 0) return 1;
  for (const char* w : kFalse)
    if (std::strcmp(word, w) == 0) return 0;
  return -1;
}

}  // namespace tqz::hostconv
