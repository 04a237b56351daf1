/*
 * Turns numbers, pointers and byte blocks into text inside small temporary objects, so a value can
 * be formatted in a << chain without changing the trace object's format mode. The constructors do
 * all the work and fill text_, the buffer held by the object itself.
 */
#include "base/trace/trace_format.hpp"

#include <cstdint>
#include <cstring>

#include "base/util/PiBbUtil.hpp"
#include "base/util/winapi.hpp"

namespace {

void hexText(char* out, unsigned long long value) {
  out[0] = '0';
  out[1] = 'x';
  PiBbultoa(static_cast<unsigned long>(value), out + 2, 16);
}

}  // namespace

toDec::toDec(short v) { PiBbltoa(v, text_, 10); }
toDec::toDec(unsigned short v) { PiBbultoa(v, text_, 10); }
toDec::toDec(int v) { PiBbltoa(v, text_, 10); }
toDec::toDec(unsigned int v) { PiBbultoa(v, text_, 10); }
toDec::toDec(long v) { PiBbltoa(v, text_, 10); }
toDec::toDec(unsigned long v) { PiBbultoa(v, text_, 10); }
toDec::toDec(long long v) { PiBbltoa(static_cast<long>(v), text_, 10); }
toDec::toDec(unsigned long long v) { PiBbultoa(static_cast<unsigned long>(v), text_, 10); }

// Widening through long long keeps the sign, so a short of -1 fills the upper digits too, whereas
// the unsigned short 65535 gives just four.
toHex::toHex(short v) { hexText(text_, static_cast<unsigned long long>(static_cast<long long>(v))); }
toHex::toHex(unsigned short v) { hexText(text_, v); }
toHex::toHex(int v) { hexText(text_, static_cast<unsigned long long>(static_cast<long long>(v))); }
toHex::toHex(unsigned int v) { hexText(text_, v); }
toHex::toHex(long v) { hexText(text_, static_cast<unsigned long long>(static_cast<long long>(v))); }
toHex::toHex(unsigned long v) { hexText(text_, v); }
toHex::toHex(long long v) { hexText(text_, static_cast<unsigned long long>(v)); }
toHex::toHex(unsigned long long v) { hexText(text_, v); }
toHex::toHex(const void* p) { hexText(text_, reinterpret_cast<std::uintptr_t>(p)); }

toHexStr::toHexStr(const void* bytes, std::size_t length) {
  const unsigned char* b = static_cast<const unsigned char*>(bytes);
  // A null or empty block shows as "*", which cannot be mistaken for hex digits.
  if (b == nullptr || length == 0) {
    std::strcpy(text_, "*");
    return;
  }
  if (length <= kWhole) {
    tqz::winapi::HtoA(b, text_, length);
    return;
  }
  // Longer blocks keep only their first kHead and last kTail bytes. Each byte takes two digits, so
  // the dots start at 2 * kHead and the tail three characters later.
  tqz::winapi::HtoA(b, text_, kHead);
  std::memcpy(text_ + 2 * kHead, "...", 3);
  tqz::winapi::HtoA(b + length - kTail, text_ + 2 * kHead + 3, kTail);
}
