#pragma once
// Fixed-width numbers to and from bytes. Every value is built by shifting
// bytes, so the result never depends on the host's byte order or on the
// alignment of the buffer.
#include <cstdint>
#include <cstring>

namespace tqz::base {

inline void putU16BE(std::uint8_t* out, std::uint16_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 8);
  out[1] = static_cast<std::uint8_t>(v);
}

inline void putU32BE(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

inline std::uint16_t getU16BE(const std::uint8_t* in) {
  return static_cast<std::uint16_t>((in[0] << 8) | in[1]);
}

inline std::uint32_t getU32BE(const std::uint8_t* in) {
  return (std::uint32_t(in[0]) << 24) | (std::uint32_t(in[1]) << 16) |
         (std::uint32_t(in[2]) << 8) | std::uint32_t(in[3]);
}

// An opaque 32-bit value (the correlation ID) travels as its four bytes in
// the sender's own order: copy, never swap.
inline void putU32Host(std::uint8_t* out, std::uint32_t v) { std::memcpy(out, &v, 4); }

inline std::uint32_t getU32Host(const std::uint8_t* in) {
  std::uint32_t v;
  std::memcpy(&v, in, 4);
  return v;
}

}  // namespace tqz::base
