// Load-time entry of libtqzodbc.so: the driver's statics, in their order,
// once libtqzcore.so (loaded first, as a dependency) has run its own start-up.
#include "api/odbc_load.hpp"
#include "export/odbc_wideunit.hpp"
#include "platform/library_end.hpp"

namespace {
__attribute__((constructor)) void tqzodbcLoaded() {
  tqz::ending::noteUnloadCallers();
  odbcload::initializeDriver();
  odbcexport::guardTableAcrossFork();
}
// Runs as the library is unmapped (at a dlclose, or a driver manager's
// unload) and as the process ends: only the first frees anything.
__attribute__((destructor)) void tqzodbcUnloaded() {
  if (tqz::ending::unloadInProgress()) {
    odbcload::unloadDriver();
  } else {
    odbcload::processEnds();
  }
}
}  // namespace
