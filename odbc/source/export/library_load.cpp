// Load-time entry of libtqzodbc.so: the driver's statics, in their order,
// once libtqzcore.so (loaded first, as a dependency) has run its own start-up.
#include "api/odbc_load.hpp"
#include "export/odbc_wideunit.hpp"

namespace {
__attribute__((constructor)) void tqzodbcLoaded() {
  odbcload::initializeDriver();
  odbcexport::guardTableAcrossFork();
}
// Runs as the library is unmapped: at dlclose (or a driver manager's
// unload) and at the process's end, after the end's own handlers.
__attribute__((destructor)) void tqzodbcUnloaded() { odbcload::unloadDriver(); }
}  // namespace
