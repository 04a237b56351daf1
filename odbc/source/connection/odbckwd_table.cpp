// The table of the driver's connection options and the lookup of the names a
// connection string may use for them.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "connection/odbckwd.hpp"
#include "platform/lasting.hpp"

namespace {

using O = CONNECT_INFO::Options;

// Stores a number into one member of the connection's options, at the
// member's own width.
template <auto Member>
void to(O& options, std::uint32_t value) {
  using T = std::remove_reference_t<decltype(options.*Member)>;
  // The cast drops the high bits when the member is narrower than 32 bits, so the range given in
  // an option's table row has to fit the width of its member.
  options.*Member = static_cast<T>(value);
}

}  // namespace

// The position of a row is its KW_ constant, and other code indexes the table by those constants,
// so a row can't be moved or inserted without changing them too. Each name is followed by its
// length, which is used instead of searching for the terminator and must therefore match the text.
// The text rows come first, and have no target. Numeric rows carry their range, their default and,
// in most cases, the function that stores the number into the connection's options. An empty name
// means the option can't be given by that name.
const KeywordTableRow acstKeywordTable[KW_COUNT] = {
    {"DSN", 3, "", 0, 0, 32, 0, KWK_TEXT, nullptr, 0, 32},
    {"DRIVER", 6, "", 0, 0, 35, 0, KWK_TEXT, nullptr, 1, 35},
    {"NEWPWD", 6, "", 0, 0, 256, 0, KWK_TEXT, nullptr, 2, 256},
    {"PWD", 3, "Password", 8, 0, 256, 0, KWK_TEXT, nullptr, 3, 256},
    {"SYSTEM", 6, "System", 6, 0, 255, 0, KWK_TEXT, nullptr, 4, 255},
    {"UID", 3, "UserID", 6, 0, 10, 0, KWK_TEXT, nullptr, 5, 10},
    {"DBQ", 3, "DefaultLibraries", 16, 0, 2837, 0, KWK_TEXT, nullptr, 6, 2837},
    {"DFTPKGLIB", 9, "DefaultPkgLibrary", 17, 0, 10, 0, KWK_TEXT, nullptr, 7, 10},
    {"XLATEDLL", 8, "TranslationDLL", 14, 0, 255, 0, KWK_TEXT, nullptr, 8, 255},
    {"LANGUAGEID", 10, "LanguageID", 10, 0, 3, 0, KWK_TEXT, nullptr, 9, 3},
    {"SORTTABLE", 9, "SortTable", 9, 0, 22, 0, KWK_TEXT, nullptr, 10, 22},
    {"PKG", 3, "DefaultPackage", 14, 0, 50, 0, KWK_TEXT, nullptr, 11, 50},
    {"QAQQINILIB", 10, "QAQQINILibrary", 14, 0, 10, 0, KWK_TEXT, nullptr, 12, 10},
    {"DATABASE", 8, "Database", 8, 0, 18, 0, KWK_TEXT, nullptr, 13, 18},
    {"SQDIAGCODE", 10, "SQDiagCode", 10, 0, 256, 0, KWK_TEXT, nullptr, 14, 256},
    {"QRYSTGLMT", 9, "QueryStorageLimit", 17, 0, 10, 0, KWK_TEXT, nullptr, 15, 10},
    {"CLIENTUSERID", 12, "", 0, 0, 255, 0, KWK_TEXT, nullptr, 16, 255},
    {"CLIENTWRKSTNNAME", 16, "", 0, 0, 255, 0, KWK_TEXT, nullptr, 17, 255},
    {"CLIENTAPPLNAME", 14, "", 0, 0, 255, 0, KWK_TEXT, nullptr, 18, 255},
    {"CLIENTACCTSTR", 13, "", 0, 0, 255, 0, KWK_TEXT, nullptr, 19, 255},
    {"CLIENTPROGRAMID", 15, "", 0, 0, 255, 0, KWK_TEXT, nullptr, 20, 255},
    {"DESC", 4, "Description", 11, 0, 80, 0, KWK_TEXT, nullptr, 21, 80},
    {"CMT", 3, "CommitMode", 10, 0u, 4u, 2, KWK_NUMBER16, to<&O::CMT>, 22, 7},
    {"NAM", 3, "Naming", 6, 0u, 1u, 0, KWK_NUMBER16, to<&O::NAM>, 23, 7},
    {"DFT", 3, "DateFormat", 10, 0u, 7u, 5, KWK_NUMBER16, to<&O::DFT>, 24, 7},
    {"DSP", 3, "DateSeparator", 13, 0u, 4u, 1, KWK_NUMBER16, to<&O::DSP>, 25, 7},
    {"TFT", 3, "TimeFormat", 10, 0u, 4u, 0, KWK_NUMBER16, to<&O::TFT>, 26, 7},
    {"TSP", 3, "TimeSeparator", 13, 0u, 3u, 0, KWK_NUMBER16, to<&O::TSP>, 27, 7},
    {"TSFT", 4, "TimestampFormat", 15, 0u, 1u, 0, KWK_NUMBER16, to<&O::TSFT>, 28, 7},
    {"DEC", 3, "Decimal", 7, 0u, 1u, 0, KWK_NUMBER16, to<&O::DEC>, 29, 7},
    {"XDYNAMIC", 8, "ExtendedDynamic", 15, 0u, 1u, 1, KWK_NUMBER16, to<&O::XDYNAMIC>, 30, 7},
    {"BLOCKSIZE", 9, "BlockSizeKB", 11, 1u, 8192u, 256, KWK_NUMBER16, to<&O::BLOCKSIZE>, 31, 7},
    {"TRANSLATE", 9, "ForceTranslation", 16, 0u, 1u, 0, KWK_NUMBER16, to<&O::TRANSLATE>, 32, 7},
    {"LAZYCLOSE", 9, "LazyClose", 9, 0u, 1u, 0, KWK_NUMBER16, to<&O::LAZYCLOSE>, 33, 7},
    {"LIBVIEW", 7, "LibraryView", 11, 0u, 2u, 0, KWK_NUMBER16, to<&O::LIBVIEW>, 34, 7},
    {"REMARKS", 7, "ODBCRemarks", 11, 0u, 1u, 0, KWK_NUMBER16, to<&O::REMARKS>, 35, 7},
    {"CONNTYPE", 8, "ConnectionType", 14, 0u, 2u, 0, KWK_NUMBER16, to<&O::CONNTYPE>, 36, 7},
    {"SORTTYPE", 8, "SortSequence", 12, 0u, 3u, 0, KWK_SPECIAL, nullptr, 37, 7},
    {"PREFETCH", 8, "PreFetch", 8, 0u, 1u, 1, KWK_NUMBER16, to<&O::PREFETCH>, 38, 7},
    {"SORTWEIGHT", 10, "SortWeight", 10, 0u, 1u, 0, KWK_NUMBER16, to<&O::SORTWEIGHT>, 39, 7},
    {"SSL", 3, "SSL", 3, 0u, 2u, 2, KWK_NUMBER16, to<&O::SSL>, 40, 7},
    {"SIGNON", 6, "Signon", 6, 0u, 4u, 3, KWK_NUMBER16, to<&O::SIGNON>, 41, 7},
    {"EXTTYPE", 7, "ExtendedType", 12, 0u, 1u, 0, KWK_NUMBER16, to<&O::EXTTYPE>, 42, 7},
    {"SEARCHPATTERN", 13, "SearchPattern", 13, 0u, 1u, 1, KWK_NUMBER16, to<&O::SEARCHPATTERN>, 43, 7},
    {"COMPRESSION", 11, "AllowDataCompression", 20, 0u, 1u, 1, KWK_NUMBER16, to<&O::COMPRESSION>, 44, 7},
    {"ALLOWUNSCHAR", 12, "AllowUnsupportedChar", 20, 0u, 1u, 0, KWK_NUMBER16, to<&O::ALLOWUNSCHAR>, 45, 7},
    {"BLOCKFETCH", 10, "BlockFetch", 10, 0u, 1u, 1, KWK_NUMBER16, to<&O::BLOCKFETCH>, 46, 7},
    {"CONCURRENCY", 11, "Concurrency", 11, 0u, 1u, 0, KWK_NUMBER16, to<&O::CONCURRENCY>, 47, 7},
    {"MAXFIELDLEN", 11, "MaxFieldLength", 14, 0u, 0xFFFFFFFFu, 32, KWK_NUMBER32, to<&O::MAXFIELDLEN>, 48, 15},
    {"TRACE", 5, "Trace", 5, 0u, 0xFFFFFFFFu, 0, KWK_NUMBER32, to<&O::TRACE>, 49, 15},
    {"CCSID", 5, "CCSID", 5, 0u, 0xFFFFFFFFu, 0, KWK_NUMBER32, to<&O::CCSID>, 50, 15},
    {"XLATEOPT", 8, "TranslationOption", 17, 0u, 0xFFFFFFFFu, 0, KWK_NUMTEXT, nullptr, 51, 15},
    {"UNICODESQL", 10, "UnicodeSQL", 10, 0u, 2u, 0, KWK_NUMBER16, to<&O::UNICODESQL>, 52, 7},
    {"TRUEAUTOCOMMIT", 14, "TrueAutoCommit", 14, 0u, 2u, 0, KWK_NUMBER16, to<&O::TRUEAUTOCOMMIT>, 53, 7},
    {"StradaSQLSTATES", 15, "StradaSQLStates", 15, 0u, 1u, 0, KWK_NUMBER16, to<&O::StradaSQLSTATES>, 54, 7},
    {"GRAPHIC", 7, "Graphic", 7, 0u, 3u, 0, KWK_NUMBER16, to<&O::GRAPHIC>, 55, 7},
    {"ALLOWPROCCALLS", 14, "AllowProcCalls", 14, 0u, 1u, 0, KWK_NUMBER16, to<&O::ALLOWPROCCALLS>, 56, 7},
    {"EXTCOLINFO", 10, "ExtendedColInfo", 15, 0u, 1u, 0, KWK_NUMBER16, to<&O::EXTCOLINFO>, 57, 7},
    {"CATALOGOPTIONS", 14, "CatalogOptions", 14, 0u, 0xFFFFFFFFu, 3, KWK_NUMBER32, to<&O::CATALOGOPTIONS>, 58, 15},
    {"CURSORSENSITIVITY", 17, "CursorSensitivity", 17, 0u, 2u, 0, KWK_NUMBER16, to<&O::CURSORSENSITIVITY>, 59, 7},
    {"XATXNTIMEOUT", 12, "XATransactionTimeout", 20, 0u, 0xFFFFFFFFu, 0, KWK_NUMBER32, to<&O::XATXNTIMEOUT>, 60, 15},
    {"XALOCKTIMEOUT", 13, "XALockTimeout", 13, 0u, 0xFFFFFFFFu, 0, KWK_NUMBER32, to<&O::XALOCKTIMEOUT>, 61, 15},
    {"XALCS", 5, "XALooselyCoupledSupport", 23, 0u, 1u, 1, KWK_NUMBER16, to<&O::XALCS>, 62, 7},
    {"HEXPARSEROPT", 12, "HexParserOpt", 12, 0u, 1u, 0, KWK_NUMBER16, to<&O::HEXPARSEROPT>, 63, 7},
    {"MAXDECPREC", 10, "MaximumDecimalPrecision", 23, 0u, 63u, 31, KWK_NUMBER16, to<&O::MAXDECPREC>, 64, 7},
    {"MAXDECSCALE", 11, "MaximumDecimalScale", 19, 0u, 63u, 31, KWK_NUMBER16, to<&O::MAXDECSCALE>, 65, 7},
    {"MINDIVSCALE", 11, "MinimumDivideScale", 18, 0u, 9u, 0, KWK_NUMBER16, to<&O::MINDIVSCALE>, 66, 7},
    {"DATETIMETOCHAR", 14, "ConvertDateTimeToChar", 21, 0u, 7u, 0, KWK_NUMBER32, to<&O::DATETIMETOCHAR>, 67, 15},
    {"REPORTTYPES", 11, "ReportDataTypes", 15, 0u, 0xFFFFFFFFu, 1, KWK_NUMBER32, to<&O::REPORTTYPES>, 68, 15},
    {"DELIMITNAMES", 12, "DelimitNames", 12, 0u, 1u, 0, KWK_NUMBER16, to<&O::DELIMITNAMES>, 69, 7},
    {"QUERYOPTIMIZEGOAL", 17, "QueryOptimizeGoal", 17, 0u, 2u, 0, KWK_NUMBER16, to<&O::QUERYOPTIMIZEGOAL>, 70, 7},
    {"DECFLOATROUNDMODE", 17, "DecFloatRoundMode", 17, 0u, 6u, 0, KWK_NUMBER16, to<&O::DECFLOATROUNDMODE>, 71, 7},
    {"MAPDECIMALFLOATDESCRIBE", 23, "MapDecimalFloatDescribe", 23, 1u, 4u, 1, KWK_NUMBER16, to<&O::MAPDECIMALFLOATDESCRIBE>, 72, 7},
    {"DECFLOATERROROPTION", 19, "DecfloatErrorOption", 19, 0u, 1u, 0, KWK_NUMBER32, to<&O::DECFLOATERROROPTION>, 73, 7},
    {"QUERYTIMEOUT", 12, "QueryTimeout", 12, 0u, 1u, 1, KWK_NUMBER16, to<&O::QUERYTIMEOUT>, 74, 7},
    {"CONCURRENTACCESSRESOLUTION", 26, "ConcurrentAccessResolution", 26, 0u, 3u, 0, KWK_NUMBER32, to<&O::CONCURRENTACCESSRESOLUTION>, 75, 7},
    {"XMLCURIMPPARSE", 14, "XMLCurrentImplicitParse", 23, 0u, 1u, 0, KWK_NUMBER16, to<&O::XMLCURIMPPARSE>, 76, 7},
    {"XMLDECLARATION", 14, "XMLDeclarationFormat", 20, 0u, 7u, 7, KWK_NUMBER32, to<&O::XMLDECLARATION>, 77, 7},
    {"DEBUG", 5, "Debug", 5, 0u, 0xFFFFFFFFu, 0, KWK_NUMBER32, to<&O::DEBUG>, 78, 15},
    {"ALWAYSCALCLEN", 13, "AlwaysCalculateResultLength", 27, 0u, 1u, 0, KWK_NUMBER16, to<&O::ALWAYSCALCLEN>, 79, 7},
    {"TRIMCHAR", 8, "TrimCharFields", 14, 0u, 1u, 0, KWK_NUMBER16, to<&O::TRIMCHAR>, 80, 7},
    {"KEEPALIVE", 9, "EnableKeepAlive", 15, 0u, 2u, 2, KWK_NUMBER16, to<&O::KEEPALIVE>, 81, 7},
    {"TIMEOUT", 7, "Timeout", 7, 0u, 0xFFFFFFFFu, -1, KWK_NUMBER32, to<&O::TIMEOUT>, 82, 15},
    {"LOGINTIMEOUT", 12, "LoginTimeout", 12, 0u, 4294967u, 0, KWK_NUMBER32, to<&O::LOGINTIMEOUT>, 83, 15},
    {"", 0, "ConvertLiterals", 15, 0u, 1u, 0, KWK_NUMBER16, to<&O::ConvertLiterals>, 84, 7},
    {"", 0, "NoAdoptAuthority", 16, 0u, 1u, 0, KWK_NUMBER16, to<&O::NoAdoptAuthority>, 85, 7},
    {"", 0, "DBCSNoTruncErr", 14, 0u, 1u, 0, KWK_NUMBER16, to<&O::DBCSNoTruncErr>, 86, 7},
    {"SCROLLABLE", 10, "AlwaysScrollable", 16, 0u, 1u, 0, KWK_SPECIAL, nullptr, 87, 7},
    {"RECBLOCK", 8, "RecordBlocking", 14, 0u, 1u, 0, KWK_SPECIAL, nullptr, 88, 7},
};

namespace {

// Links one spelling to its row. A row can have several entries, so COMMITMODE and CMT both lead
// to row 22.
struct AcceptedName {
  std::string name;
  int row;
};

// Each char goes through unsigned char first, because toupper is undefined for negative values
// other than EOF.
std::string capitals(const char* text, std::size_t length) {
  std::string out(text, length);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Every accepted name with its row, sorted by length and then by text.
const std::vector<AcceptedName>& acceptedNames() {
  // The list is built by the first call, and the language guarantees that this happens once even
  // if threads race to it. Afterwards it is only read, so lookups need no lock.
  static const std::vector<AcceptedName>& names = tqz::keep<std::vector<AcceptedName>>([] {
    std::vector<AcceptedName> all;
    auto add = [&all](std::string name, int row) {
      // Rows such as DSN have no ini key, and others such as ConvertLiterals have no keyword; an
      // empty name must not become an entry.
      if (name.empty()) return;
      // The first row to claim a name keeps it. This mostly drops an ini key that equals its own
      // keyword once in capitals, as with SSL or Trace, and it keeps the sorted list free of
      // duplicates. The scan is linear, which matters little for a list built once.
      for (const AcceptedName& a : all)
        if (a.name == name) return;
      all.push_back({std::move(name), row});
    };
    for (std::size_t row = 0; row < KW_COUNT; ++row) {
      const KeywordTableRow& r = acstKeywordTable[row];
      const int index = static_cast<int>(row);
      // The keyword goes in before the ini key. Capitals are needed even here, since the table
      // holds StradaSQLSTATES in mixed case.
      add(capitals(r.keyword, r.keywordLength), index);
      // The key of row 86 is no connection-string name; its long form is.
      if (row == KW_DBCSNoTruncErr) {
        // So DBCSNOTRUNCERROR finds row 86, while DBCSNOTRUNCERR, the ini key in capitals, is not
        // found at all.
        add("DBCSNOTRUNCERROR", index);
      } else {
        // The ini key doubles as a long form of the keyword: DefaultLibraries is entered as
        // DEFAULTLIBRARIES and leads to the same row as DBQ.
        add(capitals(r.iniKey, r.iniKeyLength), index);
      }
    }
    // A third spelling for the timestamp format, beside TSFT and TIMESTAMPFORMAT. It comes after
    // the loop, so a name from the table would win over it.
    add("TST", KW_TSFT);
    // find_keyword searches with this same order, length first and then bytes. Changing one
    // without the other would break the binary search and make valid names go missing.
    std::sort(all.begin(), all.end(), [](const AcceptedName& a, const AcceptedName& b) {
      return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
    });
    return all;
  }());
  return names;
}

}  // namespace

// Returns the row of a name, or -1 when there is none. The comparison is exact and the stored
// names are in capitals, so the caller has to pass capitals: "uid" is not found, "UID" is. The
// text needs no terminator, as only length bytes are read.
int OdbcConnOptionHasher::find_keyword(const char* text, std::size_t length) {
  // The accepted names run from 3 characters (DSN) to 27 (ALWAYSCALCULATERESULTLENGTH), so other
  // lengths are refused before any search. A new name outside these limits would need them
  // widened, or it would never be found.
  if (text == nullptr || length < 3 || length > 27) return -1;
  const std::vector<AcceptedName>& names = acceptedNames();
  // The value searched for is the length, while the text comes in through the capture; together
  // they form the key.
  const auto it = std::lower_bound(names.begin(), names.end(), length, [text](const AcceptedName& a, std::size_t n) {
    // Unequal lengths are settled here, so the memcmp below runs only on names of exactly n bytes
    // and can't read past either text.
    if (a.name.size() != n) return a.name.size() < n;
    return std::memcmp(a.name.data(), text, n) < 0;
  });
  // lower_bound gives the first name not below the key, which need not be a match. Looking up DSX
  // stops at NAM, the next three-letter name after DSP, and the memcmp turns that into -1. A key
  // above every name gives end(), which must be tested before it is dereferenced, and the length
  // must be tested before memcmp reads that many bytes.
  if (it == names.end() || it->name.size() != length || std::memcmp(it->name.data(), text, length) != 0) return -1;
  return it->row;
}
