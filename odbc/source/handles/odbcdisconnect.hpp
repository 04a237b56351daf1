#pragma once
// The handle work of a disconnect, which the connection asks for through
// disconnectPrepare: its statements leave the handle table.
class CONNECT_INFO;

namespace odbchandles {

// Frees every statement of the connection, last made first. 0, or 30184
// (stored on the connection) when one could not be freed; those before it
// are gone. Caller holds the handle-table lock.
unsigned int freeStmtHandles(CONNECT_INFO& c);

}  // namespace odbchandles
