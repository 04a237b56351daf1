#pragma once
// What the diagnostics list of a statement and the host-message reader ask
// of the statement, installed when the statement is made.
class STATEMENT_INFO;

namespace odbcstmt {

// Installs the statement's hook and its connection's on the statement's list.
void installDiagnosticsHooks(STATEMENT_INFO& s);

}  // namespace odbcstmt
