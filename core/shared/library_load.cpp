// Load-time entry of libtqzcore.so. The order of the library's start-up is
// kept in one explicit initialiser rather than left to the linker's order of
// static constructors across files.
#include "platform/library_end.hpp"
#include "shared/startup.hpp"

namespace {
__attribute__((constructor)) void tqzcoreLoaded() {
  tqz::ending::noteUnloadCallers();
  tqz::platform::initializeLibrary();
}
// Runs as the library is unmapped (at a dlclose, once nothing else uses it)
// and as the process ends: only the first frees anything.
__attribute__((destructor)) void tqzcoreUnloaded() {
  if (tqz::ending::unloadInProgress()) tqz::platform::libraryUnloads();
}
}  // namespace
