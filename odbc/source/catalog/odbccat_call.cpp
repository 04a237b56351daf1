// The SQL road of SQLStatistics: the host's statistics procedure called
// with the names as bound markers, never as literals in the text.
#include <cstring>

#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace odbccat {

std::wstring statisticsCallText(std::uint16_t naming) {
  std::wstring text = L"CALL SYSQEV";
  text += naming == 0 ? L'.' : L'/';
  text += L"SQLSTATISTICS(NULL,?,?,?,0,'')";
  return text;
}

void fillStatisticsBinds(const szbufSQLCat& schema, const szbufSQLCat& table, unsigned short unique,
                         STATEMENT_INFO::CatalogBinds& binds) {
  binds = STATEMENT_INFO::CatalogBinds();
  const std::string& s = schema.empty() ? std::string("*USRLIBL") : schema.text;
  // The names were held to their limits by the frame; a longer one is cut,
  // never written past the buffer.
  std::memcpy(binds.schema, s.data(), std::min(s.size(), sizeof binds.schema - 1));
  std::memcpy(binds.table, table.text.data(), std::min(table.text.size(), sizeof binds.table - 1));
  binds.unique = static_cast<SQLSMALLINT>(unique);
}

}  // namespace odbccat

unsigned int odbccat::statDescSQL(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table,
                                  unsigned short unique) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbccol.statDescSQL");
  if (!s.catalogBinds) s.catalogBinds.reset(new STATEMENT_INFO::CatalogBinds());
  STATEMENT_INFO::CatalogBinds& binds = *s.catalogBinds;
  fillStatisticsBinds(schema, table, unique, binds);
  const std::wstring text = statisticsCallText(s.settings().opt.NAM);
  rc = runCatalogCall(s, text, binds);
  return rc;
}
