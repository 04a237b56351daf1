/*
 * Scrambles bytes reversibly under two 8-byte keys and escapes NULs so the result fits in a C
 * string. tqzSY_InitSessionKeys fills the shared keys from the kernel version and host name and
 * must run before the getters' keys are used; encode and decode take their keys as arguments.
 * Bytes pass through tqzSY_Encode then tqzSY_EncodeNulls, and return in the reverse order. If the
 * kernel version or host name changes the keys, bytes scrambled earlier no longer decode.
 */
#include "security/tqzSY_scramble.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

#include "platform/c_boundary.hpp"

namespace {

constexpr unsigned char kEscape = 27;
constexpr std::uint64_t kFallbackMask = 0x4B1D93E6A05C27F8ULL;
constexpr char kFallbackAdder[] = "TRELBOXA";

unsigned char g_mask[8];
unsigned char g_adder[8];

}  // namespace

bool syinit = false;

namespace tqz::security {

std::uint32_t sessionHash(const char* text) {
  std::uint32_t h = 0;
  // The shift pushes the top six bits out, so the last term mixes them back in. "AB" gives 0x41,
  // then 0x42 ^ 0x1040 = 0x1002.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    h = static_cast<std::uint32_t>(*p) ^ (h << 6) ^ (h & 0xFC000000u);
  return h;
}

void deriveSessionMask(const char* kernelVersion, unsigned char mask[8]) {
  if (kernelVersion == nullptr || *kernelVersion == '\0') {
    std::memcpy(mask, &kFallbackMask, 8);
    return;
  }
  std::uint32_t a = sessionHash(kernelVersion);
  // Covers the text from its middle to its end; a one-character version yields the same hash
  // twice.
  std::uint32_t b = sessionHash(kernelVersion + std::strlen(kernelVersion) / 2);
  std::memcpy(mask, &a, 4);
  std::memcpy(mask + 4, &b, 4);
}

void deriveSessionAdder(const char* hostName, unsigned char adder[8]) {
  size_t length = hostName ? std::strlen(hostName) : 0;
  if (length == 0) {
    std::memcpy(adder, kFallbackAdder, 8);
    return;
  }
  // Short names repeat: "ab1" gives "ab1ab1ab".
  for (size_t i = 0; i < 8; ++i) adder[i] = static_cast<unsigned char>(hostName[i % length]);
}

}  // namespace tqz::security

extern "C" unsigned char* tqzSY_Encode(void* mask, void* adder, unsigned char* in, unsigned char* out,
                                       unsigned long n) {
  return tqz::boundary::guardedOr<unsigned char*>("tqzSY_Encode", nullptr, nullptr, [&]() -> unsigned char* {
    const unsigned char* m = static_cast<const unsigned char*>(mask);
    const unsigned char* a = static_cast<const unsigned char*>(adder);
    // Sums wrap at 256: 0x50 with adder 0xC0 and mask 0x0F becomes 0x10, then 0x1F. Each byte
    // depends only on its own index, so in and out may be one buffer.
    for (unsigned long i = 0; i < n; ++i)
      out[i] = static_cast<unsigned char>(static_cast<unsigned char>(in[i] + a[i % 8]) ^ m[i % 7]);
    return out;
  });
}

extern "C" unsigned char* tqzSY_Decode(void* mask, void* adder, unsigned char* in, unsigned char* out,
                                       unsigned long n) {
  return tqz::boundary::guardedOr<unsigned char*>("tqzSY_Decode", nullptr, nullptr, [&]() -> unsigned char* {
    const unsigned char* m = static_cast<const unsigned char*>(mask);
    const unsigned char* a = static_cast<const unsigned char*>(adder);
    // Undoes the XOR before the addition, with the same 7 and 8 cycles as tqzSY_Encode.
    for (unsigned long i = 0; i < n; ++i)
      out[i] = static_cast<unsigned char>((in[i] ^ m[i % 7]) - a[i % 8]);
    return out;
  });
}

// Needs room for 2n + 1 bytes in out. The bytes 41 00 1B become 41 1B 2A 1B 1B, and 5 is returned,
// without the terminator.
extern "C" std::uint32_t tqzSY_EncodeNulls(unsigned char* in, unsigned long n, unsigned char* out) {
  return tqz::boundary::guardedOr<std::uint32_t>("tqzSY_EncodeNulls", 0u, 0u, [&]() -> std::uint32_t {
    std::uint32_t o = 0;
    for (unsigned long i = 0; i < n; ++i) {
      if (in[i] == 0) {
        out[o++] = kEscape;
        out[o++] = '*';
      } else if (in[i] == kEscape) {
        out[o++] = kEscape;
        out[o++] = kEscape;
      } else {
        out[o++] = in[i];
      }
    }
    out[o] = 0;
    return o;
  });
}

// A lone ESC right before the terminator is dropped; nothing past the
// terminator is read.
extern "C" std::uint32_t tqzSY_DecodeNulls(unsigned char* in, unsigned char* out) {
  return tqz::boundary::guardedOr<std::uint32_t>("tqzSY_DecodeNulls", 0u, 0u, [&]() -> std::uint32_t {
    std::uint32_t o = 0;
    for (size_t i = 0; in[i] != 0; ++i) {
      if (in[i] == kEscape) {
        if (in[i + 1] == 0) break;
        ++i;
        // The result can contain NULs, so its length is the return value, not strlen.
        out[o++] = in[i] == '*' ? 0 : in[i];
      } else {
        out[o++] = in[i];
      }
    }
    out[o] = 0;
    return o;
  });
}

bool tqzSY_InitSessionKeys() {
  struct utsname u {};
  tqz::security::deriveSessionMask(::uname(&u) == 0 ? u.version : nullptr, g_mask);
  char host[16] = {};
  // An empty name selects the fallback adder.
  if (::gethostname(host, 15) != 0) host[0] = '\0';
  host[15] = '\0';
  tqz::security::deriveSessionAdder(host, g_adder);
  return true;
}

extern "C" unsigned char* tqzSY_GetSessionMask() { return g_mask; }
extern "C" unsigned char* tqzSY_GetSessionAdder() { return g_adder; }
