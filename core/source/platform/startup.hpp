#pragma once
#include "platform/export.hpp"

namespace tqz::platform {

// Runs the library's start-up steps once per process, in their fixed order.
// The shared library calls it when it is loaded; unit tests, which link the
// static library, call it from their main after setting up their HOME.
TQZ_EXPORT void initializeLibrary();

}  // namespace tqz::platform
