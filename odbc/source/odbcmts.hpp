#pragma once
// Distributed-transaction state of a connection. The driver takes part in
// no transaction coordinator: every operation is a no-op.
#include <cstdint>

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
