#pragma once
// The unit of the text the W entry points take and give. unixODBC's
// applications, and an application that calls the driver directly, use a
// 2-byte SQLWCHAR (UTF-16); iODBC's use the 4-byte wchar_t and iODBC hands
// their text through unchanged, their narrow calls widened into that unit.
// Neither manager tells the driver which it is, so the environment takes
// the unit of the library that allocates it (iODBC's exports its version,
// iodbc_version); a connection takes its environment's, a statement or a
// descriptor its connection's. In the 4-byte unit a W entry point is its
// wide twin.
#include <sql.h>

#include <cstddef>

namespace odbcexport {

// Lists the table's lock among those a fork takes (at the driver's load).
void guardTableAcrossFork();

// A handle SQLAllocHandle made: an environment takes the unit of `caller`'s
// library (the return address of the exported SQLAllocHandle), the others
// their parent's.
void noteAllocated(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE handle, const void* caller) noexcept;
// A handle the driver freed: it leaves the table with the handles made on it.
void noteFreed(SQLHANDLE handle);
// A connection whose disconnect succeeded: the statements and descriptors
// made on it were freed with it and leave the table; the connection stays.
void noteDisconnected(SQLHANDLE dbc);
// True where text on `handle` is in 4-byte wchar_t. A handle the driver
// did not hand out through SQLAllocHandle (a statement's own descriptors)
// takes the unit of `caller`'s library.
bool wcharUnit(SQLHANDLE handle, const void* caller);
// The unit of a caller, as an environment would take it.
bool callerUsesWchar(const void* caller);
// The number of handles in the table (for the tests).
std::size_t handleCount();

}  // namespace odbcexport
