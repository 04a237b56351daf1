#include "nls/varsel.hpp"
#include "platform/lasting.hpp"

namespace tqz::nls {

const std::uint16_t g_varsel[11] = {0,      0xFE00, 0xFE01, 0xFE02, 0x02E5, 0x02E9,
                                    0x0300, 0x0301, 0x0304, 0x030C, 0x309A};

namespace {

struct MapPair {
  VarselMap toBpv;  // double-byte code -> bpv
  VarselMap toDbc;  // bpv -> double-byte code
};

// Filled in table order by assignment: of two pairs with the same key the later wins.
MapPair build(const VarselPair* pairs, std::size_t count) {
  MapPair m;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t bpv = pairs[i].base | static_cast<std::uint32_t>(pairs[i].selector) << 24;
    m.toDbc[bpv] = pairs[i].code;
    m.toBpv[pairs[i].code] = bpv;
  }
  return m;
}

// Built on first use (thread-safe) and kept until the process ends.
const MapPair* select(unsigned long a, unsigned long b) {
  auto isUnicode = [](unsigned long c) { return c == 1200 || c == 61952 || c == 13488; };
  unsigned long dbcs;
  if (isUnicode(a)) dbcs = b;
  else if (isUnicode(b)) dbcs = a;
  else return nullptr;
  switch (dbcs) {
    case 1371: {
      static const MapPair& m = tqz::keep<MapPair>(build(kVarsel1371, kVarsel1371Count));
      return &m;
    }
    // 1390 differs from 1399 only in its single-byte part: its double-byte
    // codes, the kana with their semi-voiced mark among them, are 1399's.
    case 1390:
    case 1399:
    case 16684: {
      static const MapPair& m = tqz::keep<MapPair>(build(kVarsel1399, kVarsel1399Count));
      return &m;
    }
    case 1379: {
      static const MapPair& m = tqz::keep<MapPair>(build(kVarsel1379, kVarsel1379Count));
      return &m;
    }
    default: return nullptr;
  }
}

const VarselMap& empty() {
  static const VarselMap& m = tqz::keep<VarselMap>();
  return m;
}

}  // namespace

const VarselMap& dbc2bpv(unsigned long sourceCcsid, unsigned long targetCcsid) {
  const MapPair* m = select(sourceCcsid, targetCcsid);
  return m ? m->toBpv : empty();
}

const VarselMap& bpv2dbc(unsigned long sourceCcsid, unsigned long targetCcsid) {
  const MapPair* m = select(sourceCcsid, targetCcsid);
  return m ? m->toDbc : empty();
}

}  // namespace tqz::nls
