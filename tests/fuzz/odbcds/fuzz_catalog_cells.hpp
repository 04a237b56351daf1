#pragma once
// What the catalog rebuild fuzz targets share: one statement on the
// connection without a host, and a read of every cell the rebuilt result
// points at, which must lie inside the reply or the side buffers (ASan
// sees any byte outside; a varying length over its cell aborts).
#include <cstdint>
#include <cstdlib>

#include "base/util/byte_order.hpp"
#include "fuzz_common.hpp"
#include "odbcstmt.hpp"

namespace fuzzds {

inline STATEMENT_INFO& catalogStatement() {
  static STATEMENT_INFO* s = new STATEMENT_INFO(&connection());
  return *s;
}

inline volatile unsigned catalogSink;

// Reads every cell of every row; with skipNulls a NULL cell's value is not
// read (its bytes need not be a value).
inline void readCatalogCells(STATEMENT_INFO& s, bool skipNulls) {
  for (std::uint32_t row = 0; row < s.rowCount; ++row) {
    for (std::uint64_t c = 1; c <= s.ird().records.count; ++c) {
      const COLUMN_INFO& r = s.ird().records[c];
      if (r.replyIndicator != nullptr) {
        const std::uint16_t indicator =
            tqz::base::getU16BE(r.replyIndicator + std::uint64_t{row} * r.indicatorStride);
        catalogSink += indicator;
        if (skipNulls && static_cast<std::int16_t>(indicator) < 0) continue;
      }
      if (r.dataPtr == nullptr) continue;
      const auto* p = static_cast<const unsigned char*>(r.dataPtr) + std::uint64_t{row} * r.rowStride;
      std::size_t n = r.length;
      if (r.sqlType == 448 || r.sqlType == 100) {
        n = tqz::base::getU16BE(p);
        if (n > r.length) std::abort();
        p += 2;
      }
      for (std::size_t i = 0; i < n; ++i) catalogSink += p[i];
    }
  }
}

}  // namespace fuzzds
