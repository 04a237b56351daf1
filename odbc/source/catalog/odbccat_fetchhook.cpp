// How the fetch takes the blocks of a catalog result: raw procedure-parameter
// rows are rewritten into the ODBC columns, and SQLTables rows that must
// show delimited names are copied into that form, block by block.
#include "catalog/odbccat_stmt.hpp"
#include "statements/odbcreq_kinds.hpp"
#include "statements/odbcstmt.hpp"

namespace odbccat {

namespace {

class CatalogResultHook final : public STATEMENT_INFO::CatalogFetchHook {
 public:
  bool takeRawBlock(STATEMENT_INFO& s, unsigned int& rc) const override {
    if (s.req.subKind != kKindProcedureColumns) return false;
    rc = odbcProcColUpdateData(s);
    return true;
  }
  unsigned int blockTaken(STATEMENT_INFO& s) const override {
    return s.delimitedNames.on ? updateCatalogResultDataForSelectCasesForDelimiters(s) : 0;
  }
};

// Stateless: the statement's own fields say what each block needs, so a
// hook left on a statement that no longer holds a catalog result does
// nothing (a prepared catalog text executed again still needs it).
const CatalogResultHook kHook{};

}  // namespace

void installFetchHook(STATEMENT_INFO& s) { s.catalogFetchHook = &kHook; }

}  // namespace odbccat
