#pragma once
// The statement of the fetch fuzz targets: a three-column SELECT (INTEGER,
// VARCHAR(10), INTEGER, all nullable, CCSID 37) described once, on the
// connection without a host.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_common.hpp"
#include "odbcstmt.hpp"

namespace fuzzds {

inline void put32(unsigned char* b, std::uint32_t v) {
  b[0] = static_cast<unsigned char>(v >> 24);
  b[1] = static_cast<unsigned char>(v >> 16);
  b[2] = static_cast<unsigned char>(v >> 8);
  b[3] = static_cast<unsigned char>(v);
}

// The basic data format (0x380C) of the three columns.
inline std::vector<unsigned char> select3Format() {
  std::vector<unsigned char> f(22 + 64 * 3);
  put32(f.data(), static_cast<std::uint32_t>(f.size()));
  f[4] = 0x38;
  f[5] = 0x0C;
  put32(f.data() + 10, 3);
  put32(f.data() + 18, 20);
  for (int i = 0; i < 3; ++i) {
    unsigned char* e = f.data() + 22 + 64 * i;
    const bool v = i == 1;
    e[2] = 0x01;
    e[3] = v ? 0xC1 : 0xF1;  // 448 or 496, nullable
    e[7] = v ? 12 : 4;
    e[13] = 37;
  }
  return f;
}

inline STATEMENT_INFO& select3Statement() {
  static STATEMENT_INFO* s = [] {
    auto* st = new STATEMENT_INFO(&connection());
    st->hostCCSID = 37;
    st->clientCodePage = 1208;
    st->setConvPtrs();
    const std::vector<unsigned char> f = select3Format();
    if (st->odbcDescBldDescrFromDtaFmtStrm(st->impRowDesc, f.data(), nullptr) != 0) std::abort();
    return st;
  }();
  return *s;
}

}  // namespace fuzzds
