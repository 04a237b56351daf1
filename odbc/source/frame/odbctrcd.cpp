#include "frame/odbctrcd.hpp"

#include "platform/constant_init.hpp"
#include "platform/lasting.hpp"

// Never destroyed: a call still running on another thread, or a signal
// handler's, may trace while the process ends.
TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiSvTrcData> dTraceODBCObject("ODBC", PiSvPWSData::LoadTime{});
