#pragma once
// The ODBC names of the constants the driver's trace lines show: attributes,
// C and SQL types, fetch orientations, parameter types and the special
// indicator and length values. Anything without a name is "<UNKNOWN>" (or
// "UNKNOWN" for indicators), so a trace line never fails.
#include <cstdint>

namespace odbcattrnames {

const char* getStringForOdbcAttrType(std::int32_t attribute);
const char* getStringForOdbcCType(int cType);
const char* getStringForOdbcSQLType(int sqlType);
const char* getStringForOdbcFetchOrientation(int orientation);
const char* getStringForOdbcParamType(int paramType);
// SQL_NTS, SQL_NULL_DATA, SQL_DATA_AT_EXEC, SQL_DEFAULT_PARAM, and
// "SQL_LEN_DATA_AT_EXEC()" for the lengths at or below -100.
const char* getStringForIndicatorOctetLength(std::int64_t value);

// The line "Attribute: " and the attribute's name, with the trace on.
void traceAttribute(std::int32_t attribute);

}  // namespace odbcattrnames
