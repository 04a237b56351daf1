// Load-time entry of libtqzcore.so. The order of the library's start-up is
// kept in one explicit initialiser rather than left to the linker's order of
// static constructors across files.
#include "shared/startup.hpp"

namespace {
__attribute__((constructor)) void tqzcoreLoaded() { tqz::platform::initializeLibrary(); }
// Runs as the library is unmapped: at dlclose once nothing else uses it, and
// at the process's end (after the end's own handlers).
__attribute__((destructor)) void tqzcoreUnloaded() { tqz::platform::libraryUnloads(); }
}  // namespace
