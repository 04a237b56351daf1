#pragma once
// One trace line per SQLGetData call, written when the call ends: row,
// column, C type, indicator or length, NULL or VALID and the data handed
// out. With the trace off it costs one flag test.
#include <cstdint>

#include "frame/odbctrcd.hpp"

class ScopeGetDataTracer {
 public:
  ScopeGetDataTracer(bool active, const unsigned int& rc, std::uint32_t row, unsigned long column, short cType,
                     const char* target, long bufferLength, const long* indicator)
      : active_(active) {
    if (!active_) return;
    rc_ = &rc;
    row_ = row;
    column_ = column;
    cType_ = cType;
    target_ = target;
    bufferLength_ = bufferLength;
    indicator_ = indicator;
  }
  ScopeGetDataTracer(const ScopeGetDataTracer&) = delete;
  ScopeGetDataTracer& operator=(const ScopeGetDataTracer&) = delete;
  ~ScopeGetDataTracer() {
    if (active_) write();
  }

 private:
  void write() const noexcept;

  bool active_;
  const unsigned int* rc_ = nullptr;
  std::uint32_t row_ = 0;
  unsigned long column_ = 0;
  short cType_ = 0;
  const char* target_ = nullptr;
  long bufferLength_ = 0;
  const long* indicator_ = nullptr;
};
