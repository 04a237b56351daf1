#pragma once
// The escape reporter the library installs into the C call boundary at start-up.

namespace tqz::trace {

void traceEscapedException(const char* function, const char* what) noexcept;

}  // namespace tqz::trace
