// The driver's GetXaSwitch. A file of its own: the core library exports one
// of the same name, so a program that links the static core library and the
// driver's ODBC entry points (tests/unit/odbc_export) leaves this one out.
#include "connection/odbcmts.hpp"

#pragma GCC visibility push(default)
extern "C" {

// The core library's XA switch for a transaction manager; -5 for a null out.
int GetXaSwitch(unsigned long first, xa_switch_t** out) { return odbcmts::GetXaSwitch(first, out); }

}  // extern "C"
#pragma GCC visibility pop
