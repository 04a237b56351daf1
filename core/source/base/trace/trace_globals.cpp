// The library's own trace objects. They are constants until start-up, so
// code in any file may name them at any time; startGlobalTraceObjects(),
// called from the library's one explicit initialiser, gives them their trace
// IDs in a fixed order and switches them on.
#include "base/trace/PiSvTrcData.hpp"
#include "platform/constant_init.hpp"

TQZ_CONSTINIT std::uint64_t TraceIDBase = 0;

TQZ_CONSTINIT PiSvTrcData dTraceCO("Communication", PiSvPWSData::LoadTime{});
TQZ_CONSTINIT PiSvTrcData dTraceCO1("Comm-API", PiSvPWSData::LoadTime{});
TQZ_CONSTINIT PiSvTrcData dTraceCO2("Comm-SPI", PiSvPWSData::LoadTime{});
TQZ_CONSTINIT PiSvTrcData dTraceCO3("Comm-System", PiSvPWSData::LoadTime{});
TQZ_CONSTINIT PiSvTrcData dTraceNL("NLS", PiSvPWSData::LoadTime{});
TQZ_CONSTINIT PiSvTrcData dTraceSY("Security", PiSvPWSData::LoadTime{});
TQZ_CONSTINIT PiSvTrcData dTraceCF("Configuration", PiSvPWSData::LoadTime{});

namespace tqz::trace {

void startGlobalTraceObjects() {
  PiSvTrcData* const objects[] = {&dTraceCO, &dTraceCO1, &dTraceCO2, &dTraceCO3, &dTraceNL, &dTraceSY, &dTraceCF};
  for (PiSvTrcData* trace : objects) trace->startup();
}

}  // namespace tqz::trace
