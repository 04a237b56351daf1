// The library's own trace objects. They are constants until start-up, so
// code in any file may name them at any time, and are never destroyed while
// the process ends, so a call may still trace then; startGlobalTraceObjects(),
// called from the library's one explicit initialiser, gives them their trace
// IDs in a fixed order and switches them on.
//
// Each lives in storage that registers nothing for the end (a Lasting), and
// its exported name, of the object's own type, is an alias of that storage:
// a program built to the library's interface declares and links
// `extern PiSvTrcData dTraceCO;` as it always could.
#include "base/trace/PiSvTrcData.hpp"
#include "platform/constant_init.hpp"
#include "platform/lasting.hpp"

TQZ_CONSTINIT std::uint64_t TraceIDBase = 0;

#define TQZ_TRACE_OBJECT(name, component)                                                            \
  TQZ_NO_DESTROY TQZ_CONSTINIT TQZ_LIBRARY_OWN tqz::Lasting<PiSvTrcData> name##Storage(component, \
                                                                                   PiSvPWSData::LoadTime{}); \
  extern TQZ_EXPORT PiSvTrcData name __attribute__((alias(#name "Storage")))

TQZ_TRACE_OBJECT(dTraceCO, "Communication");
TQZ_TRACE_OBJECT(dTraceCO1, "Comm-API");
TQZ_TRACE_OBJECT(dTraceCO2, "Comm-SPI");
TQZ_TRACE_OBJECT(dTraceCO3, "Comm-System");
TQZ_TRACE_OBJECT(dTraceNL, "NLS");
TQZ_TRACE_OBJECT(dTraceSY, "Security");
TQZ_TRACE_OBJECT(dTraceCF, "Configuration");

namespace tqz::trace {

namespace {
PiSvTrcData* const kObjects[] = {&dTraceCO, &dTraceCO1, &dTraceCO2, &dTraceCO3, &dTraceNL, &dTraceSY, &dTraceCF};
}  // namespace

void startGlobalTraceObjects() {
  for (PiSvTrcData* trace : kObjects) trace->startup();
}

void destroyGlobalTraceObjectsAtUnload() noexcept {
  for (PiSvTrcData* trace : kObjects) trace->~PiSvTrcData();
}

}  // namespace tqz::trace
