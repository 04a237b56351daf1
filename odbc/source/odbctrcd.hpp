#pragma once
// The driver's detail-trace object, component "ODBC". It exists before any
// start-up code runs (inactive), and takes its trace ID and active state when
// the driver is loaded.
#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"

extern PiSvTrcData dTraceODBC;

namespace odbctrace {
// Whether the driver's trace records are written.
inline bool on() { return dTraceODBC.isTraceActiveVirt(); }
}  // namespace odbctrace
