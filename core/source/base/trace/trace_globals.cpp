// The library's own trace objects and trace queues. They are constants until
// start-up, so code in any file may name them at any time, and are never
// destroyed while the process ends, so a call may still trace then;
// startGlobalTraceObjects(), called from the library's one explicit
// initialiser, gives them their trace IDs in a fixed order and switches them
// on.
//
// Each lives in storage that registers nothing for the end (a Lasting), and
// its exported name, of the object's own type, is an alias of that storage:
// a program built to the library's interface declares and links
// `extern PiSvTrcData dTraceCO;` as it always could. The library's own code
// reaches each through objectsInUse, which the load points at the program's
// copy where the program holds one made from this library.
#define TQZ_DEFINING_EXPORTED_OBJECTS 1
#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "platform/constant_init.hpp"
#include "platform/lasting.hpp"
#include "platform/program_copy.hpp"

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

// The library's own storage until the load has looked for a program's copy.
TQZ_CONSTINIT TQZ_LIBRARY_OWN ObjectsInUse objectsInUse = {
    &dTraceCOStorage.get(), &dTraceCO1Storage.get(), &dTraceCO2Storage.get(), &dTraceCO3Storage.get(),
    &dTraceNLStorage.get(), &dTraceSYStorage.get(),  &dTraceCFStorage.get()};

namespace {

struct Named {
  const char* name;
  PiSvTrcData* own;
  PiSvTrcData* ObjectsInUse::*inUse;
};

const Named kObjects[] = {
    {"dTraceCO", &dTraceCOStorage.get(), &ObjectsInUse::co},   {"dTraceCO1", &dTraceCO1Storage.get(), &ObjectsInUse::co1},
    {"dTraceCO2", &dTraceCO2Storage.get(), &ObjectsInUse::co2}, {"dTraceCO3", &dTraceCO3Storage.get(), &ObjectsInUse::co3},
    {"dTraceNL", &dTraceNLStorage.get(), &ObjectsInUse::nl},   {"dTraceSY", &dTraceSYStorage.get(), &ObjectsInUse::sy},
    {"dTraceCF", &dTraceCFStorage.get(), &ObjectsInUse::cf}};

}  // namespace

void chooseTraceObjectsInUse() noexcept {
  for (const Named& object : kObjects) {
    objectsInUse.*object.inUse = static_cast<PiSvTrcData*>(tqz::platform::objectInUse(object.name, object.own));
  }
  PiSvRuntimeConfig::chooseQueuesInUse();
}

void startGlobalTraceObjects() {
  for (const Named& object : kObjects) (objectsInUse.*object.inUse)->startup();
}

void destroyGlobalTraceObjectsAtUnload() noexcept {
  for (const Named& object : kObjects) (objectsInUse.*object.inUse)->~PiSvTrcData();
}

}  // namespace tqz::trace
