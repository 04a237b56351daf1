// Load-time entry of libtqzcore.so. The order of the library's start-up is
// kept in one explicit initialiser rather than left to the linker's order of
// static constructors across files.
//
// Neither the start-up nor an unload's frees stand across a fork: a child
// forked meanwhile would find the library half built or half freed.
#include "platform/runtime_calls.hpp"
#include "platform/library_end.hpp"
#include "shared/startup.hpp"
#include "tqz_fork_handlers.h"

namespace {
__attribute__((constructor)) void tqzcoreLoaded() {
  tqzBB_KeepForksOut();
  tqz::ending::noteUnloadCallers();
  tqz::platform::initializeLibrary();
  tqzBB_LetForksIn();
}
// Runs as the library is unmapped (at a dlclose, once nothing else uses it)
// and as the process ends: only the first frees anything.
__attribute__((destructor)) void tqzcoreUnloaded() {
  if (!tqz::ending::unloadInProgress()) return;
  tqzBB_KeepForksOut();
  tqz::platform::libraryUnloads();
  tqzBB_LetForksIn();
}
}  // namespace
