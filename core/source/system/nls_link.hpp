#pragma once
// Lends the national-language support the system objects and their central
// server connection, for conversion-table downloads.

namespace tqz::system {

// Run once by the library's start-up.
void installNlsSystemLink();

}  // namespace tqz::system
