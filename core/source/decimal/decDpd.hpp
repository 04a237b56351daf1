#pragma once
// Densely packed decimal: three digits in a 10-bit declet.
#include <stdint.h>

namespace tqz::dec {

uint16_t dpdEncode(unsigned value);  // 0..999 to a canonical declet
unsigned dpdDecode(uint16_t declet);  // any declet (non-canonical too) to 0..999

}  // namespace tqz::dec
