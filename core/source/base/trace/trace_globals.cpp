// The library's own trace objects. They are constants until start-up, so
// code in any file may name them at any time, and are never destroyed, so a
// call may still trace while the process ends; startGlobalTraceObjects(),
// called from the library's one explicit initialiser, gives them their trace
// IDs in a fixed order and switches them on.
#include "base/trace/PiSvTrcData.hpp"
#include "platform/constant_init.hpp"
#include "platform/lasting.hpp"

TQZ_CONSTINIT std::uint64_t TraceIDBase = 0;

TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiSvTrcData> dTraceCOObject("Communication", PiSvPWSData::LoadTime{});
TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiSvTrcData> dTraceCO1Object("Comm-API", PiSvPWSData::LoadTime{});
TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiSvTrcData> dTraceCO2Object("Comm-SPI", PiSvPWSData::LoadTime{});
TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiSvTrcData> dTraceCO3Object("Comm-System", PiSvPWSData::LoadTime{});
TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiSvTrcData> dTraceNLObject("NLS", PiSvPWSData::LoadTime{});
TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiSvTrcData> dTraceSYObject("Security", PiSvPWSData::LoadTime{});
TQZ_NO_DESTROY TQZ_CONSTINIT tqz::Lasting<PiSvTrcData> dTraceCFObject("Configuration", PiSvPWSData::LoadTime{});

namespace tqz::trace {

void startGlobalTraceObjects() {
  PiSvTrcData* const objects[] = {&dTraceCO, &dTraceCO1, &dTraceCO2, &dTraceCO3, &dTraceNL, &dTraceSY, &dTraceCF};
  for (PiSvTrcData* trace : objects) trace->startup();
}

}  // namespace tqz::trace
