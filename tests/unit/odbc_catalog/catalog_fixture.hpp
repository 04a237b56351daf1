#pragma once
// Reading a catalog result the way the fetch reads it: each column's value
// at its data pointer plus row x data stride, its indicator at the
// indicator pointer plus row x indicator stride, by the record's host type.
// Host text is turned into client text by the connection's converter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/util/byte_order.hpp"
#include "odbccat.hpp"
#include "odbcdesc.hpp"
#include "odbcstmt.hpp"

namespace cattest {

using Cell = std::optional<std::string>;  // nullopt: NULL; numbers as decimal text

inline std::string hostText(STATEMENT_INFO& s, const unsigned char* p, std::size_t n, std::uint16_t ccsid) {
  if (ccsid == s.clientCodePage || ccsid == s.clientCCSID) return std::string(reinterpret_cast<const char*>(p), n);
  std::string out(n * 4 + 8, '\0');
  std::size_t length = out.size();
  if (n == 0) return std::string();
  EXPECT_EQ(s.e2a(p, out.data(), n, length), 0u);
  out.resize(length);
  return out;
}

inline Cell cell(STATEMENT_INFO& s, std::uint32_t column, std::uint32_t row) {
  const COLUMN_INFO& r = s.ird().records[column];
  if (r.replyIndicator != nullptr) {
    const auto ind = static_cast<std::int16_t>(tqz::base::getU16BE(r.replyIndicator + std::uint64_t{row} * r.indicatorStride));
    if (ind < 0) return std::nullopt;
  }
  if (r.dataPtr == nullptr) return std::nullopt;
  const auto* p = static_cast<const unsigned char*>(r.dataPtr) + std::uint64_t{row} * r.rowStride;
  switch (r.sqlType) {
    case 496: return std::to_string(static_cast<std::int32_t>(tqz::base::getU32BE(p)));
    case 500: return std::to_string(static_cast<std::int16_t>(tqz::base::getU16BE(p)));
    case 100: {
      const std::size_t bytes = tqz::base::getU16BE(p);
      std::string out;
      for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
        wchar_t c = 0;
        std::memcpy(&c, p + 2 + i, 4);
        out += static_cast<char>(c);
      }
      return out;
    }
    case 448: {
      const std::size_t n = tqz::base::getU16BE(p);
      EXPECT_LE(n, r.length) << "column " << column;
      return hostText(s, p + 2, n, r.ccsid);
    }
    default: {
      std::string text = hostText(s, p, r.length, r.ccsid);
      if (r.trimFlags & 1)
        while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    }
  }
}

inline std::vector<std::vector<Cell>> rows(STATEMENT_INFO& s) {
  std::vector<std::vector<Cell>> out;
  const auto count = static_cast<std::uint32_t>(s.ird().records.count);
  for (std::uint32_t row = 0; row < s.rowCount; ++row) {
    std::vector<Cell> line;
    for (std::uint32_t c = 1; c <= count; ++c) line.push_back(cell(s, c, row));
    out.push_back(line);
  }
  return out;
}

inline std::vector<std::wstring> columnNames(STATEMENT_INFO& s) {
  std::vector<std::wstring> out;
  for (std::uint64_t c = 1; c <= s.ird().records.count; ++c) out.push_back(s.ird().records[c].nameText());
  return out;
}

inline std::string str(const Cell& c) { return c ? *c : std::string("<NULL>"); }

}  // namespace cattest
