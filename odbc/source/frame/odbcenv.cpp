/*
 * Keeps the ODBC version an application asks for as a two-valued flag in the environment's own
 * diagnostics list. setAttr reduces the requested version to that flag and getAttr turns the flag
 * back into a version constant. A refused call stores its message number on the same list and
 * returns it, leaving the flag as it was.
 */
#include "frame/odbcenv.hpp"

#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"

// The base receives addresses of members that are not constructed yet, so it may keep them but not
// use them here.
ENVIRONMENT_INFO::ENVIRONMENT_INFO()
    : odbcObject(kKindEnv, nullptr, &ownLock, &errList),
      errList(ERROR_LIST_INFO::kEnvironment, this, &ownLock, nullptr, nullptr, nullptr) {}

ENVIRONMENT_INFO::~ENVIRONMENT_INFO() = default;

// ODBC 3.8 applications count as ODBC 3 ones: refusing 380 would make the
// driver manager treat the driver as an ODBC 2 driver.
unsigned int ENVIRONMENT_INFO::setAttr(SQLINTEGER attribute, SQLPOINTER value) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcattr.attrSetEnvAttr");
  if (attribute != SQL_ATTR_ODBC_VERSION) return rc;  // others are accepted and ignored
  // The version travels in the pointer argument itself, so value is converted and never
  // dereferenced.
  const auto version = static_cast<SQLINTEGER>(reinterpret_cast<std::intptr_t>(value));
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "SQL_ATTR_ODBC_VERSION: " << toDec(version) << std::endl;
  }
  switch (version) {
    case SQL_OV_ODBC2:
      errList.odbcVersion3 = 0;
      break;
    case SQL_OV_ODBC3:
    case SQL_OV_ODBC3_80:
      errList.odbcVersion3 = 1;
      break;
    default:
      errList.vstoreError(odbcmsg::kInvalidAttribute);
      rc = odbcmsg::kInvalidAttribute;
  }
  return rc;
}

unsigned int ENVIRONMENT_INFO::getAttr(SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcattr.attrGetEnvAttr");
  if (attribute != SQL_ATTR_ODBC_VERSION) {
    return rc = errList.fail(odbcmsg::kAttributeCannotBeSetNow);
  }
  // The flag has two states, so a version set as SQL_OV_ODBC3_80 reads back as SQL_OV_ODBC3.
  if (value != nullptr) *static_cast<SQLINTEGER*>(value) = errList.odbcVersion3 ? SQL_OV_ODBC3 : SQL_OV_ODBC2;
  if (length != nullptr) *length = sizeof(SQLINTEGER);
  return rc;
}
