// Running a catalog SQL text on the catalog function's own statement with
// every name bound to a marker: prepare, bind, execute, and the markers
// dropped again whatever the outcome, so no later execute reads the
// catalog's buffers.
#include <vector>

#include "catalog/odbccat_internal.hpp"
#include "frame/odbcmsgids.hpp"
#include "catalog/odbcproc.hpp"
#include "statements/odbcstmt.hpp"

namespace odbccat {

unsigned int runCatalogSql(STATEMENT_INFO& s, const CatalogSql& sql, bool internalCall) {
  // The values stay put while the statement runs: the binds point into them.
  std::vector<std::string> values;
  values.reserve(sql.markers.size());
  std::vector<long> lengths(sql.markers.size(), SQL_NTS);
  for (const CatalogSql::Bound& b : sql.markers) values.push_back(b.value);
  unsigned int rc = s.prepare(sql.text.data(), sql.text.size() * sizeof(wchar_t), internalCall);
  for (std::size_t k = 0; rc == 0 && k < sql.markers.size(); ++k) {
    if (sql.markers[k].isNull) lengths[k] = SQL_NULL_DATA;
    rc = s.bindParam(static_cast<unsigned int>(k + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR,
                     sql.markers[k].columnSize, 0, values[k].data(), 0, &lengths[k]);
  }
  if (rc == 0) rc = s.odbcExecute();
  s.resetParams();
  unbindMarkers(s, sql.markers.size());
  return odbcmsg::isWarning(rc) ? 0 : rc;
}

}  // namespace odbccat
