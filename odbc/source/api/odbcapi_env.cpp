// SQLSetEnvAttr and SQLGetEnvAttr, through the one entry pattern.
#include "frame/odbc_boundary.hpp"
#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "frame/odbcenv.hpp"

namespace odbcapi {

// The cast relies on the entry call having resolved the handle as kKindEnv. The last argument, a
// string length, is unnamed and goes unused.
SQLRETURN SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) noexcept {
  return odbcentry::call("odbcapi.SQLSetEnvAttr", env, kKindEnv, [&](odbcObject& object) {
    return static_cast<ENVIRONMENT_INFO&>(object).setAttr(attribute, value);
  });
}

// The buffer length is unused here too. The length pointer goes to getAttr as the application gave
// it, null included.
SQLRETURN SQLGetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                        SQLINTEGER* length) noexcept {
  return odbcentry::call("odbcapi.SQLGetEnvAttr", env, kKindEnv, [&](odbcObject& object) {
    return static_cast<ENVIRONMENT_INFO&>(object).getAttr(attribute, value, length);
  });
}

}  // namespace odbcapi
