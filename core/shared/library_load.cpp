// Load-time entry of libtqzcore.so. The order of the library's start-up is
// kept in one explicit initialiser rather than left to the linker's order of
// static constructors across files.
#include "shared/startup.hpp"

namespace {
__attribute__((constructor)) void tqzcoreLoaded() { tqz::platform::initializeLibrary(); }
}  // namespace
