#pragma once
// What a diagnostics list asks of its connection and of the object that
// talks to the host for it, installed on every list that has a connection:
// a connection's, a statement's and an allocated descriptor's.
class ERROR_LIST_INFO;

namespace odbcconn {

void installDiagnosticsHook(ERROR_LIST_INFO& list);

}  // namespace odbcconn
