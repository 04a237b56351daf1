#pragma once
// Entry and exit records of one function, built on the stack at its top:
// the entry record when the trace object is active at entry, the exit record
// (with the return value) when it is active at exit.
#include <cstddef>

#include "base/trace/PiSvTrcData.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiSvDTrace {
 public:
  // What returnValue points to.
  enum ReturnKind : unsigned int { None = 0, Int = 1, UInt = 2, Bool = 3, Pointer = 4, Short = 5, ULong = 6 };

  PiSvDTrace(PiSvTrcData& trace, unsigned int kind, const void* returnValue, const char* functionName,
             const char* objectName = nullptr, const void* object = nullptr);
  PiSvDTrace(const PiSvDTrace&) = delete;
  PiSvDTrace& operator=(const PiSvDTrace&) = delete;
  ~PiSvDTrace();

  void logEntry();
  void logExit();

 private:
  void appendObjectPart(PiSvTrcData::ScopedRecord& record);

  PiSvTrcData& trace_;
  unsigned int kind_;
  const void* returnValue_;
  const char* objectName_;
  const void* object_;
  char objectText_[24] = {};
  std::size_t objectLength_ = 0;
  const char* functionName_;
};
