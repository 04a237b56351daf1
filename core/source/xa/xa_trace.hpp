/*
 * Writes lines to the communications trace and formats numbers and bytes for them. trace tests for
 * itself whether the trace is active, but its argument is built before the call, so callers with
 * costly text ask traceActive first.
 */
#pragma once
// Trace lines of the XA transport ("XA:..."), written to the communications
// trace when it is active.
#include <cstdint>
#include <string>

#include "base/trace/PiSvTrcData.hpp"

namespace tqz::xa {

inline bool traceActive() { return dTraceCO.isActive(); }

inline void trace(const std::string& text) {
  if (!dTraceCO.isActive()) return;
  PiSvTrcData::ScopedRecord record(dTraceCO);
  record << text.c_str() << std::endl;
}

inline std::string hex(std::uint64_t v) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  // Runs at least once, so zero gives "0x0".
  do {
    out.insert(out.begin(), d[v & 15]);
    v >>= 4;
  } while (v != 0);
  return "0x" + out;
}
// Goes through 32 unsigned bits to avoid sign extension: -1 shows as 0xFFFFFFFF.
inline std::string hex(int v) { return hex(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }

inline std::string hexBytes(const void* data, std::size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    out += d[p[i] >> 4];
    out += d[p[i] & 15];
  }
  return out;
}

}  // namespace tqz::xa
