#pragma once
// Helpers of the host data conversion tests: one call through the exported
// entry into a guarded target, hex texts, host encodings and the oracles.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tqzdbconv.h"

namespace hostconvtest {

using Bytes = std::vector<unsigned char>;

Bytes fromHex(const std::string& hex);
std::string hex(const Bytes& b);
Bytes ascii(const std::string& text);
// Text in CCSID 37 (Python's cp037 does the encoding in the oracle script;
// here only digits, letters, blanks and a few signs are needed).
Bytes ebcdic(const std::string& text);
Bytes utf16be(const std::u16string& text);
Bytes withPrefix2(const Bytes& data, std::uint32_t announced);
Bytes withPrefix4(const Bytes& data, std::uint32_t announced);
Bytes bigEndian(std::uint64_t value, int width);

TqzDbColInfo col(std::uint16_t ccsid = 37, std::uint16_t scale = 0, std::uint16_t precision = 0);

constexpr unsigned char kGuard = 0xA5;
constexpr unsigned char kFill = 0xCC;

struct Result {
  std::uint32_t rc = 0;
  std::uint64_t outLen = 0;
  Bytes out;           // the dstLen bytes of the target
  bool guardsIntact = true;
  std::string text() const;           // up to the first NUL (or all of out)
  std::u16string wide() const;        // 16-bit units up to the first zero unit
  template <typename T>
  T as() const;
};

// Converts through tqzDbConvSQLtoC into a target of dstLen bytes (filled
// with kFill) between guard bytes; the out length starts at 0xDEAD.
Result convert(int hostType, int cType, const Bytes& src, std::uint64_t dstLen, const TqzDbColInfo& srcCol,
               const TqzDbColInfo& dstCol = col(), const TqzDbConvInfo* info = nullptr);

// Bytes of the length prefix in front of a host value of this type's data
// area: 2 for VARCHAR, VARGRAPHIC, DATALINK, ROWID and VARBINARY, 4 for BLOB,
// CLOB and DBCLOB, else 0.
int hostPrefixBytes(int hostType);

// Converts through tqzDbConvCtoSQL into a host target whose data area has
// dstLen bytes behind its prefix; the whole target (prefix and data, filled
// with kFill) sits between guard bytes and is what Result::out holds.
Result toHost(int cType, int hostType, const Bytes& src, std::uint64_t dstLen, const TqzDbColInfo& dstCol,
              const TqzDbConvInfo* info = nullptr, const TqzDbColInfo& srcCol = col());

// The bytes of a C value in the client's order.
template <typename T>
Bytes raw(const T& value) {
  Bytes b(sizeof value);
  std::memcpy(b.data(), &value, sizeof value);
  return b;
}
// UTF-16 units in the client's byte order (C WCHAR text).
Bytes wide(const std::u16string& text);

// Copies the generated conversion tables into the test's install folder.
void installTables();

// Runs tests/unit/hostconv/oracle.py with the arguments; its lines.
std::vector<std::string> oracle(const std::vector<std::string>& args);
std::vector<std::string> split(const std::string& line);

}  // namespace hostconvtest

#include <cstring>
template <typename T>
T hostconvtest::Result::as() const {
  T v{};
  std::memcpy(&v, out.data(), sizeof v < out.size() ? sizeof v : out.size());
  return v;
}
