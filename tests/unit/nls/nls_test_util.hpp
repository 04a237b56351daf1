#pragma once
// Small helpers shared by the national-language tests.
#include <string>
#include <vector>

#include "nls/PiNlConverter.hpp"

namespace nlstest {

using Bytes = std::vector<unsigned char>;

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline std::string hex(const Bytes& b) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : b) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

inline Bytes fromHex(const std::string& text) {
  Bytes out;
  int hi = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<unsigned char>(hi << 4 | v));
      hi = -1;
    }
  }
  return out;
}

// The shared converter of a pair, without a system object.
inline PiNlConverter* converter(unsigned long s, unsigned long t, PiNlConverter::PADINFO pad = {}) {
  return PiNlConverter::getMeAConverter(s, t, true, pad, nullptr, PiNlConverter::kNoSystemObject);
}

struct Result {
  unsigned rc = 0;
  Bytes out;  // the bytes written (bytesWritten of them)
  PiNlConversionDetail d;
};

// Converts into a target of targetSize bytes (guard bytes after it are checked
// by the caller through `full`).
inline Result run(const PiNlConverter& c, const Bytes& in, std::size_t targetSize, bool measure = true,
                  Bytes* full = nullptr) {
  Result r;
  Bytes target(targetSize + 8, 0xAA);
  r.d.measureOnOverflow = measure ? 1 : 0;
  r.rc = c.convert(in.data(), target.data(), in.size(), targetSize, r.d);
  std::size_t n = r.d.bytesWritten <= targetSize ? static_cast<std::size_t>(r.d.bytesWritten) : targetSize;
  r.out.assign(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(n));
  if (full) *full = target;
  return r;
}

}  // namespace nlstest
