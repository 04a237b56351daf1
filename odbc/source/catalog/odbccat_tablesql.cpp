// SQLTables over the host's catalog views, the user's library list those
// texts use (read from the host, or DBQ's default library under LIBVIEW 2),
// and the run of a catalog text with its names bound as markers.
#include <cstring>

#include "base/util/byte_order.hpp"
#include "catalog/odbccat_internal.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"
#include "platform/lasting.hpp"

namespace odbccat {

namespace {

constexpr std::uint16_t kLibraryListRequest = 0x1800;
constexpr std::uint32_t kLibraryBitmap = 0xC0000000u;
// EBCDIC values, because cacheUserLibraryList strips quotes and padding from a name before e2w
// converts it.
constexpr unsigned char kHostQuote = 0x7F;
constexpr unsigned char kHostBlank = 0x40;

}  // namespace

// Prepares the text, binds one character marker for each entry of sql.markers, executes, then
// drops the bindings. A failed prepare or bind skips the execute but still reaches the cleanup. A
// warning is returned as 0, so callers can treat any other result as a failure.
unsigned int runCatalogSql(STATEMENT_INFO& s, const CatalogSql& sql) {
  unsigned int rc = s.prepare(sql.text.data(), sql.text.size() * sizeof(wchar_t), true);
  std::vector<std::string> values;
  std::vector<long> lengths(sql.markers.size(), SQL_NTS);
  // The bindings refer to memory owned by values and lengths, so both vectors have their final
  // size before the first bindParam. Growing either one afterwards could move a bound value.
  values.reserve(sql.markers.size());
  for (const CatalogSql::Bound& m : sql.markers) values.push_back(m.value);
  for (std::size_t i = 0; rc == 0 && i < values.size(); ++i) {
    // Markers count from 1, the vectors from 0. SQL_NTS as the length lets the terminating zero of
    // the std::string end the value.
    rc = s.bindParam(static_cast<unsigned int>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, sql.markers[i].columnSize,
                     0, values[i].data(), 0, &lengths[i]);
  }
  if (rc == 0) rc = s.odbcExecute();
  // Whatever the outcome, no later execute may read these values.
  s.resetParams();
  unbindMarkers(s, values.size());
  return odbcmsg::isWarning(rc) ? 0 : rc;
}

// Takes the library list as it stands and does not fetch it. A text that needs libraries must come
// after ensureUserLibraryList, since libraryCondition turns an empty list into a condition no row
// meets.
CatalogTextOptions textOptions(STATEMENT_INFO& s) {
  CatalogTextOptions o;
  o.naming = s.settings().opt.NAM;
  o.libraryView = s.settings().opt.LIBVIEW;
  o.remarks = s.settings().opt.REMARKS;
  o.libraries = s.connection->userLibraryList.names();
  return o;
}

// Reads the user's library list once a connection when a text needs it.
unsigned int ensureUserLibraryList(STATEMENT_INFO& s) {
  // Under LIBVIEW 1 the texts carry no library condition, so there is nothing to fetch.
  if (s.settings().opt.LIBVIEW == 1 || isUserLibraryListAvailable(s)) return 0;
  return requestUserLibraryList(s);
}

}  // namespace odbccat

bool odbccat::isUserLibraryListAvailable(const STATEMENT_INFO& s) { return s.connection->userLibraryList.cached(); }

// Fills the connection's list from one of two sources. LIBVIEW 2 without noDefault converts the
// default library locally and sends nothing; otherwise the host is asked for *USRLIBL and
// cacheUserLibraryList reads the reply.
unsigned int odbccat::requestUserLibraryList(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.requestUserLibraryList");
  if (s.settings().opt.LIBVIEW == 2 && !s.connection->libraries.noDefault) {
    std::vector<std::wstring> names;
    const std::string& narrow = s.connection->defaultLibrary;
    if (!narrow.empty()) {
      std::wstring wide(narrow.size() + 1, L'\0');
      // Holds the room in bytes on the way in and the bytes written on the way out, hence the
      // division before the resize.
      std::size_t bytes = wide.size() * sizeof(wchar_t);
      if (s.a2w(narrow.data(), wide.data(), narrow.size(), bytes) != 0) {
        return rc = s.errList.fail(odbcmsg::kOutOfMemory);
      }
      wide.resize(bytes / sizeof(wchar_t));
      while (!wide.empty() && wide.back() == L'\0') wide.pop_back();
      names.push_back(wide);
    }
    // Marked as cached even when there is no default library, so the question is settled for this
    // connection.
    s.connection->userLibraryList.store(std::move(names), true);
    return rc;
  }
  rc = beginCatalogRequest(s, kLibraryListRequest, 80);
  static const std::wstring& kUserList = tqz::keep<std::wstring>(L"*USRLIBL");
  if (rc == 0) rc = s.addVarStrParam(0x3801, kUserList.data(), kUserList.size() * sizeof(wchar_t), false);
  if (rc == 0) rc = s.addByteParam(0x3816, 0xF0);
  if (rc == 0) rc = s.addLongParam(0x381D, kLibraryBitmap);
  if (rc != 0) {
    return s.errList.fail(rc);
  }
  // A warning still comes with a reply to read. The names are taken from that reply before
  // checkStateAndReset ends the request.
  if ((rc = s.issueDataStream()) != 0 && !odbcmsg::isWarning(rc)) return rc;
  if ((rc = cacheUserLibraryList(s)) != 0) return rc;
  return rc = s.checkStateAndReset();
}

// Needs the reply of the library list request to be the statement's current one. Nothing is stored
// until all rows have converted, so a malformed reply leaves the earlier list in place.
unsigned int odbccat::cacheUserLibraryList(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.cacheUserLibraryList");
  CatalogReply reply;
  if (checkCatalogReply(s.currentReply(), {{0, 1, true}}, reply) != 0) {
    return rc = s.errList.fail(odbcmsg::kMalformedReply);
  }
  std::vector<std::wstring> names;
  for (std::uint32_t row = 0; row < reply.rows; ++row) {
    const unsigned char* p = reply.value(0, row);
    std::size_t n = reply.fields[0].width;
    if (reply.fields[0].varying()) {
      n = tqz::base::getU16BE(p);  // held inside the field by the check
      p += 2;
    }
    if (n > 0 && p[0] == kHostQuote) {
      // A delimited name: what stands between its quotes.
      std::size_t end = n;
      while (end > 1 && p[end - 1] == kHostBlank) --end;
      // For "My Lib" in quotes with two blanks behind it, n is 10: end drops to 8 at the blanks
      // and to 7 at the closing quote, and skipping the opening quote leaves 6 bytes.
      if (end > 1 && p[end - 1] == kHostQuote) --end;
      ++p;
      n = end - 1;
    } else {
      // The field is blank-padded to its width.
      while (n > 0 && p[n - 1] == kHostBlank) --n;
    }
    std::wstring name(n + 1, L'\0');
    std::size_t bytes = name.size() * sizeof(wchar_t);
    if (n != 0 && s.e2w(p, name.data(), n, bytes) != 0) {
      return rc = s.errList.fail(odbcmsg::kMalformedReply);
    }
    name.resize(n == 0 ? 0 : bytes / sizeof(wchar_t));
    while (!name.empty() && (name.back() == L'\0' || name.back() == L' ')) name.pop_back();
    names.push_back(std::move(name));
  }
  // An empty list from the host is stored but not marked as cached, so the next text that needs it
  // asks again.
  const bool cached = !names.empty();
  s.connection->userLibraryList.store(std::move(names), cached);
  return rc;
}

unsigned int odbccat::schemaDescSQL(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.schemaDescSQL");
  if ((rc = ensureUserLibraryList(s)) != 0) return rc;
  return rc = runCatalogSql(s, schemaSqlText(textOptions(s)));
}

// Needs no library list and binds no marker; bit 2 of specialBits chooses between the available
// local catalogs and the current server alone.
unsigned int odbccat::catalogDescSQL(STATEMENT_INFO& s, unsigned int specialBits) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.catalogDescSQL");
  CatalogSql sql;
  sql.text = catalogSqlText(s.settings().opt.NAM, (specialBits & 2) != 0);
  return rc = runCatalogSql(s, sql);
}

unsigned int odbccat::typeDescSQL(STATEMENT_INFO& s) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.typeDescSQL");
  CatalogSql sql;
  sql.text = typeSqlText(s.settings().opt.NAM);
  if ((rc = runCatalogSql(s, sql)) != 0) return rc;
  // The fixed descriptions go in after the run, over what the prepared text itself described.
  s.ird().setConstColInfo(kTablesColumns);
  return rc;
}

unsigned int odbccat::tableDescSQL(STATEMENT_INFO& s, const szbufSQLCat& schema, const szbufSQLCat& table,
                                   unsigned int mask, std::uint16_t selection) {
  using namespace odbccat;
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbctable.tableDescSQL");
  // With a named schema the list is not fetched and may be empty. That does no harm, because the
  // schema is then compared with a marker.
  if (schema.has(szbufSQLCat::kMatchAll) && (rc = ensureUserLibraryList(s)) != 0) return rc;
  if ((rc = runCatalogSql(s, tablesSqlText(textOptions(s), schema, table, mask, selection))) != 0) return rc;
  s.ird().setConstColInfo(kTablesColumns);
  return rc;
}
