// The library's own trace objects. They are constants until start-up, so
// code in any file may name them at any time; startGlobalTraceObjects(),
// called from the library's one explicit initialiser, gives them their trace
// IDs in a fixed order and switches them on.
#include "base/trace/PiSvTrcData.hpp"

__constinit std::uint64_t TraceIDBase = 0;

__constinit PiSvTrcData dTraceCO("Communication", PiSvPWSData::LoadTime{});
__constinit PiSvTrcData dTraceCO1("Comm-API", PiSvPWSData::LoadTime{});
__constinit PiSvTrcData dTraceCO2("Comm-SPI", PiSvPWSData::LoadTime{});
__constinit PiSvTrcData dTraceCO3("Comm-System", PiSvPWSData::LoadTime{});
__constinit PiSvTrcData dTraceNL("NLS", PiSvPWSData::LoadTime{});
__constinit PiSvTrcData dTraceSY("Security", PiSvPWSData::LoadTime{});
__constinit PiSvTrcData dTraceCF("Configuration", PiSvPWSData::LoadTime{});

namespace tqz::trace {

void startGlobalTraceObjects() {
  PiSvTrcData* const objects[] = {&dTraceCO, &dTraceCO1, &dTraceCO2, &dTraceCO3, &dTraceNL, &dTraceSY, &dTraceCF};
  for (PiSvTrcData* trace : objects) trace->startup();
}

}  // namespace tqz::trace
