// The call frame of the catalog functions: one name argument prepared for
// the host, and the empty result set.
#include <cstring>
#include <string>

#include "catalog/odbccat.hpp"
#include "catalog/odbccat_internal.hpp"
#include "catalog/odbcproc.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcreq_kinds.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Wide text of n characters in the statement's client code page. False when
// a character has no form there (the converter substituted it) or no
// converter serves the code page and the text is not plain ASCII: a name
// sent in another code page than the one the marker names would match
// something else, or nothing, without a word.
bool toClient(STATEMENT_INFO& s, const wchar_t* text, std::size_t chars, std::string& out) {
  out.clear();
  if (chars == 0) return true;
  if (s.convWideToClient == nullptr) {
    for (std::size_t i = 0; i < chars; ++i) {
      if (text[i] < 0 || text[i] > 0x7F) return false;
      out += static_cast<char>(text[i]);
    }
    return true;
  }
  // Four bytes a character hold the longest form of any client code page.
  out.assign(chars * 4 + 4, '\0');
  std::size_t length = out.size();
  if (s.w2a(text, out.data(), chars * sizeof(wchar_t), length) != 0) {
    out.clear();
    return false;
  }
  out.resize(length);
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return true;
}

unsigned int notRepresentable(STATEMENT_INFO& s) {
  return s.errList.fail(odbcmsg::kCatalogNameNotRepresentable, static_cast<int>(s.clientCodePage));
}

struct PatternRule {
  bool pattern;          // prepared as a search pattern
  bool unescape;
  bool stripQuotes;
  bool nullIsMatchAll;   // a null argument stands for everything
};

PatternRule ruleFor(int function, int kind) {
  using namespace odbccat;
  switch (function) {
    case kColumns: case kTablePrivileges: case kTables:
      return {true, true, true, true};
    case kColumnPrivileges:
      if (kind == kColumn) return {true, true, true, true};
      return {false, true, false, false};
    case kForeignKeys: case kPrimaryKeys:
      return {false, true, false, false};
    case kProcedureColumns: case kProcedures:
      return {true, false, true, true};
    default:  // special columns, statistics
      return {false, true, false, false};
  }
}

}  // namespace

unsigned int odbccat::verifyCatAPIParam(STATEMENT_INFO& s, int function, int argumentKind, const wchar_t* text,
                                        long& length, szbufSQLCat& out, char escape) {
  using namespace odbccat;
  out.flags = 0;
  out.text.clear();
  const long limit = argumentKind == kSchema ? 130 : 128;
  const CONNECT_INFO::Options& o = s.settings().opt;

  // A length that names no text is refused before anything is read.
  if (text != nullptr && length < 0) {
    long resolved = 0;
    if (!argumentLength(text, length, resolved)) {
      length = kTooLong;
      return 0;
    }
    length = resolved;
  }

  if (s.metadataId) {
    if (text == nullptr) {
      return s.errList.fail(odbcmsg::kInvalidNullPointer);
    }
    std::string narrow;
    if (!toClient(s, text, static_cast<std::size_t>(length), narrow)) return notRepresentable(s);
    VerifyIDArg(narrow.data(), narrow.size(), out.text, s.clientCodePage);
    if (length > limit) length = kTooLong;
  } else {
    const PatternRule rule = ruleFor(function, argumentKind);
    const std::size_t maximum = static_cast<std::size_t>(2 * limit);
    if (text == nullptr) {
      if (rule.nullIsMatchAll) {
        out.setMatchAll();
        return 0;
      }
      if (argumentKind == kSchema && (o.CATALOGOPTIONS & 0x04) != 0) {
        if (function == kSpecialColumns || function == kStatistics) {
          const std::string& schema = s.connection->defaultLibrary;
          adjustForSearchPattern(schema.data(), schema.size(), out, maximum, escape, rule.unescape,
                                 rule.stripQuotes, s.clientCodePage);
        } else if (function == kColumnPrivileges || function == kForeignKeys || function == kPrimaryKeys) {
          out.text = "NO!SCHEMA!";
          return 0;
        }
      }
    } else {
      std::string narrow;
      if (!toClient(s, text, static_cast<std::size_t>(length), narrow)) return notRepresentable(s);
      if (function == kTables && (o.CATALOGOPTIONS & 0x04) != 0 && narrow.empty()) {
        if (argumentKind == kTable) narrow = "%";
        if (argumentKind == kSchema) narrow = s.connection->defaultLibrary;
      }
      adjustForSearchPattern(narrow.data(), narrow.size(), out, maximum, escape, rule.unescape, rule.stripQuotes,
                             s.clientCodePage);
    }
    const std::size_t allowed = out.has(szbufSQLCat::kWildcard) ? static_cast<std::size_t>(2 * limit - 1)
                                                                 : static_cast<std::size_t>(limit);
    if (out.text.size() > allowed) length = kTooLong;
  }
  while (!out.text.empty() && out.text.back() == ' ') out.text.pop_back();
  if (o.SEARCHPATTERN != 0 && out.has(szbufSQLCat::kWildcard)) out.flags |= szbufSQLCat::kPattern;
  return 0;
}

unsigned int odbccat::initDescAndFetchForNoData(STATEMENT_INFO& s, std::uint16_t catalogKind,
                                                const CONST_COL_INFO* list, unsigned int count) {
  unsigned int rc = s.checkStateAndReset();
  if (rc != 0) return rc;
  if ((rc = s.ird().setCount(count, s.errList)) != 0) return rc;
  s.ird().setConstColInfo(list);
  s.ird().setColInfoForNoData();
  return odbccat::prepareCatalogFetch(s, catalogKind, 0, 0);
}

namespace odbccat {

bool isPatternArgument(int function, int kind) { return ruleFor(function, kind).pattern; }

unsigned int noNameMatches(STATEMENT_INFO& s, int function) {
  switch (function) {
    case kColumns: return emptyCatalogResult(s, kKindColumns, kColumnsColumns, 18);
    case kTablePrivileges: return emptyCatalogResult(s, kKindTablePrivileges, kTablePrivilegesColumns, 7);
    case kColumnPrivileges: return emptyCatalogResult(s, kKindColumnPrivileges, kColumnPrivilegesColumns, 8);
    case kProcedures: return emptyCatalogResult(s, kKindProcedures, procColInfo, 8);
    case kProcedureColumns: return emptyCatalogResult(s, kKindProcedureColumns, procColumnsColInfo, 19);
    default: return emptyCatalogResult(s, kKindTables, kTablesColumns, 5);
  }
}

unsigned int prepareCatalogFetch(STATEMENT_INFO& s, std::uint16_t kind, std::uint32_t rows,
                                 std::uint32_t rowLength) {
  s.fetch.reset();
  s.req.scrollable = false;
  installFetchHook(s);
  if (rows != 0) {
    const unsigned int rc = s.odbcPrepareForFetch(kind, rows, rowLength);
    if (rc != 0) return rc;
    // The rows were checked and the records point at them: the fetch reads
    // them as one block, through each record's own pointers.
    odbcfetch::Block& b = s.fetch.block;
    b.rows = rows;
    b.columns = static_cast<std::uint16_t>(s.ird().records.count);
    b.rowData = s.currentReply().resultData;
    b.catalog = true;
    s.fetch.rowsOnRecord = true;
    s.fetch.openBlock = true;
    return 0;
  }
  // A result without rows: nothing of the reply is read. No diagnostic is
  // stored, so the call is a plain success.
  s.rowCount = 0;
  s.rowLength = 0;
  s.errList.flags |= ERROR_LIST_INFO::kRowCountKnown;
  s.req.continuingBlock = false;
  s.req.subKind = kind;
  installFetchHook(s);
  s.req.cursorPosition = 2;
  s.state = STATEMENT_INFO::kResultOpen;
  s.statementKind = static_cast<std::int32_t>(sqlkind::kSelect);
  return 0;
}

}  // namespace odbccat
