// Running a catalog CALL on the statement with its markers bound to the
// statement's own catalog buffers.
#include "catalog/odbccat_internal.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace odbccat {

void unbindMarkers(STATEMENT_INFO& s, std::size_t count) {
  for (DESCRIPTOR_INFO* d : {&s.apd(), &s.ipd()}) {
    for (std::size_t n = 1; n <= count && n < d->records.allocated(); ++n) {
      COLUMN_INFO& r = d->records[n];
      r.dataPtr = nullptr;
      r.indicatorPtr = nullptr;
      r.octetLengthPtr = nullptr;
      r.flags &= ~COLUMN_INFO::kBound;
    }
    d->records.count = 0;
  }
}

unsigned int runCatalogCall(STATEMENT_INFO& s, const std::wstring& text, STATEMENT_INFO::CatalogBinds& binds) {
  unsigned int rc = s.prepare(text.data(), text.size() * sizeof(wchar_t), true);
  if (rc == 0) {
    rc = s.bindParam(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 130, 0, binds.schema, 0, &binds.nts[0]);
  }
  if (rc == 0) {
    rc = s.bindParam(2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 128, 0, binds.table, 0, &binds.nts[1]);
  }
  if (rc == 0) {
    rc = s.bindParam(3, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 5, 0, &binds.unique, 0, &binds.nts[2]);
  }
  if (rc == 0) rc = s.odbcExecute();
  // Whatever the outcome, no later execute may read the catalog buffers.
  s.resetParams();
  unbindMarkers(s, 3);
  // A warning of the execute is no failure of the catalog function.
  return odbcmsg::isWarning(rc) ? 0 : rc;
}

}  // namespace odbccat
