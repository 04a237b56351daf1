#pragma once
// Helpers of the host data conversion tests: one call through the exported
// entry into a guarded target, hex texts, host encodings and the oracles.
#include <cstdint>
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
