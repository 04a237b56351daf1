// The frame every catalog entry point shares: each name argument taken in its
// form, the statement checked and reset, each name prepared by the catalog
// frame, then the catalog method with the prepared buffers in order.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "catalog/odbccat_stmt.hpp"
#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "api/odbcapi_forms.hpp"
#include "catalog/odbccat.hpp"
#include "connection/odbcconn.hpp"
#include "catalog/odbcinfo_table.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"

namespace odbcapi {
namespace catframe {

using odbcforms::Form;

// One name argument: absent (null pointer), or its text. A length that is
// neither SQL_NTS nor 0 or more names no text and is refused unread. The
// text is read inside the call (take), where the statement's code set holds.
struct Name {
  Form form = Form::Wide;
  const void* raw = nullptr;
  SQLSMALLINT rawLength = 0;
  // What take() read.
  mutable bool given = false;
  mutable bool bad = false;
  mutable bool invalid = false;    // a byte that is no character of the client's code set
  mutable std::size_t offset = 0;  // where, when invalid
  mutable std::wstring text;

  void take() const {
    given = bad = invalid = false;
    text.clear();
    if (raw == nullptr) return;
    if (rawLength < 0 && rawLength != SQL_NTS) {
      bad = true;
      return;
    }
    given = true;
    if (!odbcforms::take(form, raw, rawLength, text)) {
      invalid = form == Form::Narrow && odbctext::refusedByte(offset);
      bad = !invalid;
    }
  }
};

inline Name takeName(Form form, const void* text, SQLSMALLINT length) {
  Name n;
  n.form = form;
  n.raw = text;
  n.rawLength = length;
  return n;
}

// 22018 for a name with a byte that is no character of the client's code set.
inline unsigned int refuseInvalid(ERROR_LIST_INFO& list, const Name& n) {
  return list.fail(odbcmsg::kTextNotInClientCodeSet, static_cast<int>(n.offset), odbctext::codeSetName().c_str());
}

// The escape character of search patterns, read at each call: the first
// character of the driver's own SQL_SEARCH_PATTERN_ESCAPE answer, so what an
// application is told and what the frame honours are one value. The answer
// does not depend on the connection.
inline char searchPatternEscape(const CONNECT_INFO& /*connection*/) { return odbcinfo::searchPatternEscape(); }
// SQLTables prepares its own names and the catalog texts write their ESCAPE
// clauses with the catalog constant: it must be that same answer.
static_assert(odbccat::kSearchEscape == odbcinfo::kSearchPatternEscapeText[0] &&
                  odbcinfo::kSearchPatternEscapeText[1] == L'\0',
              "the catalog escape constant differs from the SQL_SEARCH_PATTERN_ESCAPE answer");

inline unsigned int store(ERROR_LIST_INFO& list, unsigned int id) {
  return list.fail(id);
}

// The frame every catalog twin shares; prepared holds one buffer per
// (kind, name) in order.
template <class Method>
SQLRETURN catalogCall(const char* entry, SQLHSTMT stmt, int function,
                      std::initializer_list<std::pair<int, const Name*>> names, Method&& method) noexcept {
  return odbcentry::call(entry, stmt, kKindStmt, [&](odbcObject& object) -> unsigned int {
    auto& s = static_cast<STATEMENT_INFO&>(object);
    // Refused on an open cursor before anything changes: the cursor's own
    // fetches go on as they were.
    if (const unsigned int rc = s.checkStateAndReset(); rc != 0) return rc;
    s.req.servingCatalog = true;
    const char escape = searchPatternEscape(*s.connection);
    s.req.catalogResult = true;
    std::vector<szbufSQLCat> prepared;
    bool tooLong = false;
    bool matchesNothing = false;
    for (const auto& [kind, name] : names) {
      prepared.emplace_back(kind == odbccat::kSchema ? 260 : 256);
      name->take();
      if (name->invalid) return refuseInvalid(s.errList, *name);
      if (name->given && name->text.empty() && odbccat::isPatternArgument(function, kind)) matchesNothing = true;
      if (name->bad) {
        tooLong = true;
        continue;
      }
      long length = static_cast<long>(name->text.size());
      const wchar_t* text = name->given ? name->text.c_str() : nullptr;
      const unsigned int rc =
          odbccat::verifyCatAPIParam(s, function, kind, text, length, prepared.back(), escape);
      if (rc != 0) return rc;
      if (length == odbccat::kTooLong) tooLong = true;
    }
    if (tooLong) return store(s.errList, odbcmsg::kInvalidBufferLength);
    if (matchesNothing) return odbccat::noNameMatches(s, function);
    const unsigned int rc = method(s, prepared);
    return odbcmsg::isWarning(rc) ? 0 : rc;
  });
}

}  // namespace catframe
}  // namespace odbcapi
