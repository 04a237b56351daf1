#pragma once
// Densely packed decimal: three digits in a 10-bit declet.
#include <stdint.h>

namespace tqz::dec {

uint16_t dpdEncode(unsigned value);  // 0..999 to a canonical declet
unsigned dpdDecode(uint16_t declet);  // any declet (non-canonical too) to 0..999
struct DpdTables {
  uint16_t bin2dpd[1000];
  uint16_t dpd2bin[1024];
  uint32_t dpd2digits[1024];
  uint8_t dpd2length[1024];
};
extern const DpdTables kDpdTables;

// The three digits of a declet (0..1023), least significant in the low byte,
// and how many of them count once leading zeros are dropped (0 for zero).
inline uint32_t dpdDigits(unsigned declet) { return kDpdTables.dpd2digits[declet & 0x3FF]; }
inline int dpdLength(unsigned declet) { return kDpdTables.dpd2length[declet & 0x3FF]; }
inline uint16_t dpdEncodeFast(unsigned value) { return kDpdTables.bin2dpd[value]; }

// ORs the declets of `count` digits (least significant first, count a multiple
// of 3) into words, the first declet at bit 0.
void packDeclets(const uint8_t* digits, int32_t count, uint32_t* words);

}  // namespace tqz::dec
