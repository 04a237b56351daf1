#pragma once
// The environment handle object. Its one attribute, the ODBC version the
// application works to, lives in its diagnostics list's ODBC-version flag,
// which each new connection copies.
#include <sql.h>

#include <mutex>
#include <vector>

#include "frame/odbclock.hpp"
#include "frame/odbcObject.hpp"
#include "frame/odbcerr.hpp"

class CONNECT_INFO;

class ENVIRONMENT_INFO : public odbcObject {
 public:
  ENVIRONMENT_INFO();
  ~ENVIRONMENT_INFO() override;

  // SQLGetEnvAttr / SQLSetEnvAttr: only SQL_ATTR_ODBC_VERSION is handled.
  unsigned int getAttr(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length);
  unsigned int setAttr(SQLINTEGER attribute, SQLPOINTER value);

  ERROR_LIST_INFO errList;
  odbcRecursiveLock ownLock;
  std::vector<CONNECT_INFO*> connections;  // in allocation order
};

// A new environment; its handle into *out. 0 or 30027 (nothing stored: there
// is no list yet). Takes the handle-table lock for the slot.
unsigned int allocEnv(SQLHANDLE* out);
