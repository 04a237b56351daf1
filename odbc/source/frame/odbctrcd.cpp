#include "frame/odbctrcd.hpp"

#include "platform/constant_init.hpp"
#include "platform/lasting.hpp"

// Never destroyed: a call still running on another thread, or a signal
// handler's, may trace while the process ends.
namespace {
TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiSvTrcData> traceObject("ODBC", PiSvPWSData::LoadTime{});
}  // namespace

TQZ_CONSTINIT PiSvTrcData& dTraceODBC = traceObject.get();
