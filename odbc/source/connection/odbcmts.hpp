#pragma once
// Distributed-transaction state of a connection. The driver takes part in
// no transaction coordinator: every operation is a no-op. XA resource
// managers are the connection's (odbcmts.cpp); GetXaSwitch hands a
// transaction manager the core library's switch.
#include <cstdint>

struct xa_switch_t;

namespace odbcmts {
// The address of the core library's XA switch into *out; -5 (XAER_INVAL)
// for a null out. The first argument is not used.
int GetXaSwitch(unsigned long first, xa_switch_t** out) noexcept;
}  // namespace odbcmts

class MTS_INFO {
 public:
  MTS_INFO() = default;
  ~MTS_INFO() {}
  // 30195: enlisting is not supported.
  unsigned int EnlistInDTC(void* transaction);
  unsigned int Cleanup() { return 0; }
  bool IsBroken() const { return false; }
  void Dump() const {}
};
