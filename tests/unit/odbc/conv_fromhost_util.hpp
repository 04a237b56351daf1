#pragma once
// What the tests of the host-to-C members of numbers, floating point, BLOBs,
// dates and times share: one fetch through odbcConvSQLtoC with the outcome
// as the application sees it, host fields from hexadecimal, and the Python
// oracle's lines.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "conv_test_util.hpp"
#include "odbcconv.hpp"
#include "support/test_support.hpp"

namespace odbctest {

// Host type codes (the non-nullable forms).
constexpr std::int16_t kHostSmallint = 500;
constexpr std::int16_t kHostInteger = 496;
constexpr std::int16_t kHostBigint = 492;
constexpr std::int16_t kHostFloat = 480;
constexpr std::int16_t kHostPacked = 484;
constexpr std::int16_t kHostZoned = 488;
constexpr std::int16_t kHostBlob = 404;
constexpr std::int16_t kHostDate = 384;
constexpr std::int16_t kHostTime = 388;
constexpr std::int16_t kHostTimestamp = 392;

struct Fetched {
  unsigned int rc = 0;
  std::string states;
  SQLLEN out = -1;
};

inline std::vector<unsigned char> bytesOfHex(const std::string& hex) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// The oracle's lines for one kind, each split at blanks.
inline std::vector<std::vector<std::string>> oracleLines(const std::string& kind) {
  std::istringstream out(tqztest::runPython("tests/unit/odbc/oracles/conv_fromhost_oracle.py", {kind}));
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(out, line);) {
    std::istringstream fields(line);
    std::vector<std::string> v;
    for (std::string f; fields >> f;) v.push_back(f);
    if (!v.empty()) lines.push_back(v);
  }
  return lines;
}

class FromHostTest : public ConvTest {
 protected:
  // One value through the dispatch; the source is copied into a buffer of
  // exactly its size, so a read past it is caught.
  Fetched fetch(std::int16_t hostType, std::int16_t cType, const std::vector<unsigned char>& value,
                void* target, SQLLEN targetLength) {
    std::vector<unsigned char> source(value);
    Fetched f;
    f.rc = odbcConvSQLtoC(stmt(), hostType, cType, source.empty() ? nullptr : source.data(),
                          static_cast<unsigned char*>(target), static_cast<SQLLEN>(source.size()), targetLength,
                          host, app, f.out);
    f.states = takeStates();
    return f;
  }
  COLUMN_INFO host;
  COLUMN_INFO app;
};

// Big-endian two's complement bytes of v in `width` bytes.
inline std::vector<unsigned char> bigEndian(long long v, int width) {
  std::vector<unsigned char> out(static_cast<std::size_t>(width));
  for (int i = 0; i < width; ++i) out[static_cast<std::size_t>(i)] = static_cast<unsigned char>(
      static_cast<unsigned long long>(v) >> (8 * (width - 1 - i)));
  return out;
}

}  // namespace odbctest
