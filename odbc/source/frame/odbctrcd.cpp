#include "frame/odbctrcd.hpp"

#include "platform/constant_init.hpp"
#include "platform/lasting.hpp"

// Never destroyed while the process ends: a call still running on another
// thread, or a signal handler's, may trace then. The driver's unload frees
// what it holds.
TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiSvTrcData> dTraceODBCObject("ODBC", PiSvPWSData::LoadTime{});
