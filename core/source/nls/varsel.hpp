#pragma once
// Variation selectors: some double-byte EBCDIC codes stand for a Unicode base
// character followed by a variation selector (or for a value outside the BMP).
// Such a pair travels as a "base-plus-variation" value (bpv): bits 0-20 the
// scalar value, bits 24-31 the index of the selector in g_varsel (0: none).
#include <cstddef>
#include <cstdint>
#include <map>


namespace tqz::nls {

using VarselMap = std::map<std::uint32_t, std::uint32_t>;

extern const std::uint16_t g_varsel[11];

inline bool hasVarsel(std::uint32_t bpv) { return bpv > 0xFFFFFF; }
inline std::uint32_t bpv2utf32(std::uint32_t bpv) { return bpv & 0x1FFFFF; }
inline std::uint16_t bpv2varsel(std::uint32_t bpv) {
  std::uint32_t i = bpv >> 24;
  return i < 11 ? g_varsel[i] : 0;
}
inline unsigned vsEnumFromShort(std::uint16_t unit) {
  for (unsigned i = 1; i < 11; ++i)
    if (g_varsel[i] == unit) return i;
  return 0;
}
inline bool isVarsel(std::uint16_t unit) { return vsEnumFromShort(unit) != 0; }
inline std::uint32_t bpvFromShort(std::uint32_t base, std::uint16_t selector) {
  unsigned i = vsEnumFromShort(selector);
  return i == 0 ? base : (base | static_cast<std::uint32_t>(i) << 24);
}

// The map from double-byte code to bpv, and from bpv to double-byte code, for a
// pair of a Unicode CCSID (1200, 61952, 13488) and 1371, 1390, 1399, 16684 or
// 1379 (either order; 1390 shares the map of 1399 and 16684); an empty map for
// every other pair.
const VarselMap& dbc2bpv(unsigned long sourceCcsid, unsigned long targetCcsid);
const VarselMap& bpv2dbc(unsigned long sourceCcsid, unsigned long targetCcsid);

// Static data the maps are built from (generated, see gen/gen_varsel_tables.py).
struct VarselPair {
  std::uint32_t base;
  std::uint8_t selector;
  std::uint16_t code;
};
extern const VarselPair kVarsel1371[];
extern const std::size_t kVarsel1371Count;
extern const VarselPair kVarsel1399[];
extern const std::size_t kVarsel1399Count;
extern const VarselPair kVarsel1379[];
extern const std::size_t kVarsel1379Count;

}  // namespace tqz::nls
