#pragma once
// The driver's detail-trace object, component "ODBC". It exists before any
// start-up code runs (inactive), and takes its trace ID and active state when
// the driver is loaded.
#include <optional>

#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "platform/lasting.hpp"

extern tqz::Lasting<PiSvTrcData> dTraceODBCObject;
// Resolved to the object's address at compile time, as a plain global is.
inline constexpr PiSvTrcData& dTraceODBC = dTraceODBCObject.get();

namespace odbctrace {
// Whether the driver's trace records are written.
inline bool on() { return dTraceODBC.isTraceActiveVirt(); }

// The entry and exit records of a call, made only when the trace is on as
// the call begins: the paths every row takes pay one check, not a record's
// set-up, while the trace is off.
class Scope {
 public:
  Scope(unsigned int kind, const void* returnValue, const char* functionName)
      : Scope(on(), kind, returnValue, functionName) {}
  // With the trace state the caller already asked for.
  Scope(bool active, unsigned int kind, const void* returnValue, const char* functionName) {
    if (active) trace_.emplace(dTraceODBC, kind, returnValue, functionName);
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  std::optional<PiSvDTrace> trace_;
};
}  // namespace odbctrace
