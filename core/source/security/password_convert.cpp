#include "security/password_convert.hpp"

#include <array>
#include <cstring>

#include "base/util/PiNlString.hpp"

namespace {

constexpr std::array<unsigned char, 256> buildTable() {
  std::array<unsigned char, 256> t{};
  for (auto& b : t) b = 0xFF;
  t[0x00] = 0x00;
  t[0x15] = 0x7C;
  t[0x20] = 0x40;
  t['#'] = 0x7B;
  t['$'] = 0x5B;
  for (int i = 0; i < 10; ++i) t[0x30 + i] = static_cast<unsigned char>(0xF0 + i);
  t['@'] = 0x7C;
  for (int i = 0; i < 9; ++i) {
    t[0x41 + i] = t[0x61 + i] = static_cast<unsigned char>(0xC1 + i);
    t[0x4A + i] = t[0x6A + i] = static_cast<unsigned char>(0xD1 + i);
  }
  for (int i = 0; i < 8; ++i) t[0x53 + i] = t[0x73 + i] = static_cast<unsigned char>(0xE2 + i);
  t['\\'] = 0x5B;
  t['_'] = 0x6D;
  t['`'] = 0x79;
  for (unsigned char c : {0x84, 0x8E, 0x91, 0x92, 0x9C, 0xA3, 0xA4, 0xA5, 0xAF, 0xBF, 0xC4, 0xC6, 0xD1, 0xE4, 0xE6,
                          0xF1})
    t[c] = 0x7B;
  for (unsigned char c : {0x85, 0x94, 0x99, 0xA7, 0xA8, 0xB8, 0xC0, 0xD0, 0xD6, 0xD8, 0xDE, 0xE0, 0xED, 0xF0, 0xF6,
                          0xF8, 0xFE})
    t[c] = 0x7C;
  for (unsigned char c : {0x86, 0x8F, 0x9D, 0xC5, 0xDD, 0xE5}) t[c] = 0x5B;
  t[0xFD] = 0xC9;
  return t;
}

constexpr std::array<unsigned char, 256> kTable = buildTable();

}  // namespace

const unsigned char A2E_TABLE[256] = {
#define TQZ_ROW(r)                                                                                          \
  kTable[r + 0], kTable[r + 1], kTable[r + 2], kTable[r + 3], kTable[r + 4], kTable[r + 5], kTable[r + 6], \
      kTable[r + 7], kTable[r + 8], kTable[r + 9], kTable[r + 10], kTable[r + 11], kTable[r + 12],           \
      kTable[r + 13], kTable[r + 14], kTable[r + 15]
    TQZ_ROW(0x00), TQZ_ROW(0x10), TQZ_ROW(0x20), TQZ_ROW(0x30), TQZ_ROW(0x40), TQZ_ROW(0x50),
    TQZ_ROW(0x60), TQZ_ROW(0x70), TQZ_ROW(0x80), TQZ_ROW(0x90), TQZ_ROW(0xA0), TQZ_ROW(0xB0),
    TQZ_ROW(0xC0), TQZ_ROW(0xD0), TQZ_ROW(0xE0), TQZ_ROW(0xF0),
#undef TQZ_ROW
};

void convert_A2E(const unsigned char* source, std::size_t sourceLength, unsigned char* target,
                 std::size_t targetSize, bool pad) {
  if (target == nullptr || targetSize == 0) return;
  std::memset(target, 0, targetSize);
  std::size_t n = source ? std::min(sourceLength, targetSize) : 0;
  for (std::size_t i = 0; i < n; ++i) target[i] = A2E_TABLE[source[i]];
  if (pad) std::memset(target + n, 0x40, targetSize - n);
}

std::wstring A2W_password(const char* password) { return PiNlString::other(password ? password : ""); }
