#pragma once
// Densely packed decimal: three digits in a 10-bit declet.
#include <stdint.h>

namespace tqz::dec {

uint16_t dpdEncode(unsigned value);  // 0..999 to a canonical declet
unsigned dpdDecode(uint16_t declet);  // any declet (non-canonical too) to 0..999

// ORs the declets of `count` digits (least significant first, count a multiple
// of 3) into words, the first declet at bit 0.
void packDeclets(const uint8_t* digits, int32_t count, uint32_t* words);

}  // namespace tqz::dec
