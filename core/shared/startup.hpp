#pragma once
#include "platform/export.hpp"
#include "platform/library_state.hpp"

namespace tqz::platform {

// Runs the library's start-up steps once per process, in their fixed order.
// The shared library calls it when it is loaded; unit tests, which link the
// static library, call it from their main after setting up their HOME.
TQZ_EXPORT void initializeLibrary();

// The library's unload (its load-time entry's destructor, when a dlclose
// unloads it): frees what the process-wide objects hold. Never as the
// process ends, when a call may still run on another thread or from an
// atexit function, and everything is left to go with the process.
void libraryUnloads() noexcept;

}  // namespace tqz::platform

// Test seam: the name of the index-th start-up step this process ran (0 the
// first), or null past the last one. Lets a test that loads the library into
// a fresh process see the order of the steps.
extern "C" TQZ_EXPORT const char* tqz_StartupStep(unsigned int index);
