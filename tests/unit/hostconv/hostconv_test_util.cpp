/*
 * Builds source values byte by byte, runs them through one conversion in either direction and
 * makes the result easy to compare. A test describes the columns with col(), encodes its input
 * with one of the byte builders and passes both to convert() or toHost(). These call the exported
 * entry with a source of exact size and a target between guard bytes, and return code, out length,
 * target bytes and guard state together in a Result. The rest prepares the conversion tables and
 * fetches expected values from a Python script. Apart from the constant default info blocks, calls
 * share no state in memory.
 */
#include "hostconv_test_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/build_config.hpp"
#include "support/test_support.hpp"

namespace hostconvtest {

// Reads two digits per byte and lets blanks separate the pairs. A single digit left at the end is
// dropped, so "123" gives only 0x12, and std::stoi throws on text that is not hex.
Bytes fromHex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    if (text[i] == ' ') {
      // Stepping back here and forward by two in the loop moves on by one character. In "01 23"
      // the blank at 2 leads to 3, where "23" starts. At index 0 the unsigned value wraps round
      // and comes back to 1.
      --i;
      continue;
    }
    out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string hex(const Bytes& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

Bytes ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes ebcdic(const std::string& text) {
  Bytes out;
  // Letters need three ranges per case because EBCDIC leaves gaps in the alphabet: "I" is 0xC9 but
  // "J" is 0xD1, and "S" starts at 0xE2.
  for (unsigned char c : text) {
    unsigned char e;
    if (c >= '0' && c <= '9')
      e = static_cast<unsigned char>(0xF0 + (c - '0'));
    else if (c >= 'A' && c <= 'I')
      e = static_cast<unsigned char>(0xC1 + (c - 'A'));
    else if (c >= 'J' && c <= 'R')
      e = static_cast<unsigned char>(0xD1 + (c - 'J'));
    else if (c >= 'S' && c <= 'Z')
      e = static_cast<unsigned char>(0xE2 + (c - 'S'));
    else if (c >= 'a' && c <= 'i')
      e = static_cast<unsigned char>(0x81 + (c - 'a'));
    else if (c >= 'j' && c <= 'r')
      e = static_cast<unsigned char>(0x91 + (c - 'j'));
    else if (c >= 's' && c <= 'z')
      e = static_cast<unsigned char>(0xA2 + (c - 's'));
    else
      switch (c) {
        case ' ': e = 0x40; break;
        case '.': e = 0x4B; break;
        case '+': e = 0x4E; break;
        case '-': e = 0x60; break;
        case ',': e = 0x6B; break;
        case ':': e = 0x7A; break;
        case '/': e = 0x61; break;
        // The failure is recorded without ending the test, so a byte is stored all the same to
        // keep e defined and the length equal to that of the text.
        default: ADD_FAILURE() << "no EBCDIC form for '" << c << "' in the test helper"; e = 0x6F;
      }
    out.push_back(e);
  }
  return out;
}

Bytes utf16be(const std::u16string& text) {
  Bytes out;
  // Shifting instead of copying memory gives the high byte first on any machine: U+4E2D becomes 4E
  // 2D.
  for (char16_t u : text) {
    out.push_back(static_cast<unsigned char>(u >> 8));
    out.push_back(static_cast<unsigned char>(u));
  }
  return out;
}

namespace {

// Sized once for both parts: appending to a short prefix vector makes gcc 12
// at -O2 see an out-of-bounds copy on a growth path that never runs.
Bytes joined(const Bytes& head, const Bytes& tail) {
  Bytes out(head.size() + tail.size());
  // The inner copy returns the position just behind the head, which is where the tail has to
  // start.
  std::copy(tail.begin(), tail.end(), std::copy(head.begin(), head.end(), out.begin()));
  return out;
}

}  // namespace

// The announced length is independent of the data, so that tests can announce more than they
// supply. Only its low 16 bits are stored, and the caller chooses the unit, characters for graphic
// types.
Bytes withPrefix2(const Bytes& data, std::uint32_t announced) { return joined(bigEndian(announced, 2), data); }

Bytes withPrefix4(const Bytes& data, std::uint32_t announced) { return joined(bigEndian(announced, 4), data); }

Bytes bigEndian(std::uint64_t value, int width) {
  Bytes out(static_cast<std::size_t>(width));
  // Fills from the last byte backwards. Value bits that do not fit the width are lost: 0x12345 in
  // two bytes gives 23 45.
  for (int i = width - 1; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<unsigned char>(value);
    value >>= 8;
  }
  return out;
}

TqzDbColInfo col(std::uint16_t ccsid, std::uint16_t scale, std::uint16_t precision) {
  // The empty braces give defined values to the fields that are not set below, such as offset and
  // dateTimeFormat, which some tests then change.
  TqzDbColInfo c{};
  c.ccsid = ccsid;
  c.scale = scale;
  c.precision = precision;
  return c;
}

std::string Result::text() const {
  std::size_t n = 0;
  while (n < out.size() && out[n] != 0) ++n;
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

std::u16string Result::wide() const {
  std::u16string s;
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
    char16_t u;
    // Units are taken in the machine's own byte order, unlike those of utf16be(). Copying avoids
    // an unaligned read, and an odd last byte is ignored.
    std::memcpy(&u, out.data() + i, 2);
    if (u == 0) break;
    s += u;
  }
  return s;
}

Result convert(int hostType, int cType, const Bytes& src, std::uint64_t dstLen, const TqzDbColInfo& srcCol,
               const TqzDbColInfo& dstCol, const TqzDbConvInfo* info) {
  // Stands in when the caller passes no info, so the entry gets a valid pointer in either case.
  static const TqzDbConvInfo none{};
  // The source sits in a buffer of its exact size, so reading past it shows
  // under AddressSanitizer; the target has guard bytes on both sides.
  std::unique_ptr<unsigned char[]> source(new unsigned char[src.size() ? src.size() : 1]);
  // An empty source still owns one byte, so its pointer is not null, while the length passed on
  // stays 0.
  if (!src.empty()) std::memcpy(source.get(), src.data(), src.size());
  // Eight guard bytes go on each side: a target of 4 bytes makes a buffer of 20, with the target
  // at 8 to 11.
  Bytes buffer(static_cast<std::size_t>(dstLen) + 16, kGuard);
  std::memset(buffer.data() + 8, kFill, static_cast<std::size_t>(dstLen));
  Result r;
  r.outLen = 0xDEAD;
  r.rc = tqzDbConvSQLtoC(hostType, cType, source.get(), buffer.data() + 8, src.size(), dstLen, &srcCol, &dstCol,
                         &r.outLen, nullptr, info ? info : &none);
  for (std::size_t i = 0; i < 8; ++i)
    if (buffer[i] != kGuard || buffer[buffer.size() - 1 - i] != kGuard) r.guardsIntact = false;
  // Takes the whole target whatever the out length says, so tests can also see the bytes that were
  // left at kFill.
  r.out.assign(buffer.begin() + 8, buffer.end() - 8);
  return r;
}

int hostPrefixBytes(int hostType) {
  // Clears the low two bits so that four neighbouring type codes share one case: 449 becomes 448.
  // A label can only match if its own constant is a multiple of 4.
  switch (hostType / 4 * 4) {
    case TQZ_SQLVELK_VARCHAR: case TQZ_SQLVELK_LONG_VARCHAR: case TQZ_SQLVELK_VARGRAPHIC:
    case TQZ_SQLVELK_LONG_VARGRAPHIC: case TQZ_SQLVELK_DATALINK: case TQZ_SQLVELK_ROWID: case TQZ_SQLVELK_VARBINARY:
      return 2;
    case TQZ_SQLVELK_BLOB: case TQZ_SQLVELK_CLOB: case TQZ_SQLVELK_DBCLOB:
      return 4;
    default:
      return 0;
  }
}

Result toHost(int cType, int hostType, const Bytes& src, std::uint64_t dstLen, const TqzDbColInfo& dstCol,
              const TqzDbConvInfo* info, const TqzDbColInfo& srcCol) {
  static const TqzDbConvInfo none{};
  std::unique_ptr<unsigned char[]> source(new unsigned char[src.size() ? src.size() : 1]);
  if (!src.empty()) std::memcpy(source.get(), src.data(), src.size());
  // The entry is told only the size of the data area, so the prefix has to be added here. With a
  // dstLen of 10 and a two byte prefix, 12 bytes lie between the guards; without the addition a
  // correct write would damage them.
  const std::size_t whole = static_cast<std::size_t>(dstLen) + static_cast<std::size_t>(hostPrefixBytes(hostType));
  Bytes buffer(whole + 16, kGuard);
  std::memset(buffer.data() + 8, kFill, whole);
  Result r;
  r.outLen = 0xDEAD;
  r.rc = tqzDbConvCtoSQL(cType, hostType, source.get(), buffer.data() + 8, src.size(), dstLen, &srcCol, &dstCol,
                         &r.outLen, nullptr, info ? info : &none);
  for (std::size_t i = 0; i < 8; ++i)
    if (buffer[i] != kGuard || buffer[buffer.size() - 1 - i] != kGuard) r.guardsIntact = false;
  r.out.assign(buffer.begin() + 8, buffer.end() - 8);
  return r;
}

// The counterpart of Result::wide(), in the machine's byte order. No terminating zero unit is
// added.
Bytes wide(const std::u16string& text) {
  Bytes out(2 * text.size());
  if (!text.empty()) std::memcpy(out.data(), text.data(), out.size());
  return out;
}

void installTables() {
  namespace fs = std::filesystem;
  // Must run before conversions that need the tables. It can be repeated: an existing folder is
  // accepted and old tables are overwritten, where a plain copy_file would throw.
  const fs::path dir = fs::path(tqz::platform::installDir()) / "conv_tables";
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(HOSTCONV_TABLES_DIR))
    if (e.path().extension() == ".tbl")
      fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
}

std::vector<std::string> oracle(const std::vector<std::string>& args) {
  const std::string text = tqztest::runPython("tests/unit/hostconv/oracle.py", args);
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  // Empty lines are dropped, so an index into the result counts only lines with content.
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Any run of white space is one separator, so no empty words appear.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> w;
  std::istringstream words(line);
  std::string word;
  while (words >> word) w.push_back(word);
  return w;
}

}  // namespace hostconvtest
