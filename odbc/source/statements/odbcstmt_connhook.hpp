#pragma once
// How a connection reaches its statements: attributes passed on, a statement
// freed, the end of a transaction and a pool reset (CONNECT_INFO::StatementsHook).
class CONNECT_INFO;

namespace odbcstmt {

// Installed by every statement made on the connection; the hook is
// stateless, so installing it again changes nothing.
void installConnectionHook(CONNECT_INFO& c);

}  // namespace odbcstmt
