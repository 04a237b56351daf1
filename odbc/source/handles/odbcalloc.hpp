#pragma once
// Making and freeing the connection, statement and descriptor handles: the
// objects are the lower areas' classes, but putting one in the handle table
// and in its parent's list is this area's work. Each runs inside
// SQLAllocHandle or SQLFreeHandle with the parent's lock held; an allocation
// takes the handle-table lock for its slots, a release runs with it held
// (and with a reference on the object, so its last one goes after).
#include <sql.h>

class ENVIRONMENT_INFO;
class CONNECT_INFO;
class DESCRIPTOR_INFO_USER;

namespace odbchandles {

// A new connection on the environment; its handle into *out. 0 or 30027
// (stored on the environment).
unsigned int allocConnect(ENVIRONMENT_INFO& env, SQLHANDLE* out);
// Removes the connection from the environment, frees its slot and drops its
// creation reference.
unsigned int freeDbcHandle(ENVIRONMENT_INFO& env, CONNECT_INFO* connection);

// A new statement (with its four implicit descriptors) or descriptor on the
// connection; 0 or 30027 (stored on the connection). A statement is freed
// through the connection (CONNECT_INFO::freeStmtHandle), whose disconnect
// frees those left.
unsigned int allocStmt(CONNECT_INFO& c, SQLHANDLE* out);
unsigned int allocDesc(CONNECT_INFO& c, SQLHANDLE* out);
unsigned int freeDescHandle(CONNECT_INFO& c, DESCRIPTOR_INFO_USER* descriptor);
// Every descriptor allocated on the connection, as SQLDisconnect frees
// them: the caller holds the table lock, each descriptor's lock and a
// reference on each, so none is destroyed here.
void freeDescHandles(CONNECT_INFO& c);

}  // namespace odbchandles
