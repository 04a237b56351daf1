// Load-time entry of libtqzodbc.so: the driver's statics, in their order,
// once libtqzcore.so (loaded first, as a dependency) has run its own start-up.
//
// Neither the start-up nor an unload's frees stand across a fork: a child
// forked meanwhile would find the driver half built or half freed.
#include "api/odbc_cancel.hpp"
#include "api/odbc_load.hpp"
#include "export/odbc_wideunit.hpp"
#include "platform/library_end.hpp"
#include "platform/library_state.hpp"
#include "platform/runtime_calls.hpp"
#include "tqz_fork_handlers.h"

namespace {
__attribute__((constructor)) void tqzodbcLoaded() {
  tqzBB_KeepForksOut();
  tqz::ending::noteUnloadCallers();
  // A core library this process finds freed (its unload ran in a parent
  // that forked this process before the loader took it off its list) is
  // built on by nothing.
  if (tqz::platform::libraryWhole()) {
    odbcload::initializeDriver();
    odbcexport::guardTableAcrossFork();
    // Last: the end runs only on a driver that is whole.
    odbcnoted::attachEnd();
  }
  tqzBB_LetForksIn();
}

// Runs as the library is unmapped (at a dlclose, or a driver manager's
// unload) and as the process ends: only the first frees anything.
__attribute__((destructor)) void tqzodbcUnloaded() {
  if (tqz::ending::unloadInProgress()) {
    tqzBB_KeepForksOut();
    odbcload::unloadDriver();
    tqzBB_LetForksIn();
  } else {
    odbcload::processEnds();
  }
}
}  // namespace
