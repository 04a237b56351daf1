// The keyword set without odbc.ini: the names it accepts, the connection
// string syntax, defaults and corrections, the checks of values that reach
// host commands, the out strings and what the trace shows of passwords.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <set>

#include "keywords_util.hpp"
#include "tqzco.h"

namespace odbctest {
namespace {

// The argument passes through unsigned char because toupper is undefined for a negative char. The
// lookup knows capitals only, so a mixed-case table name such as StradaSQLSTATES has to go through
// here before find() can match it.
std::string upper(const char* text, std::size_t length) {
  std::string out(text, length);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Returns the row of the option in the keyword table, or -1 for a name the lookup does not accept.
// Letter case is left as given, which lets the tests check that small letters fail.
int find(const std::string& name) { return OdbcConnOptionHasher::find_keyword(name.data(), name.size()); }

// The driver's options as its documentation lists them, row by row, written
// out here apart from the driver's own table: keyword, odbc.ini key, kind,
// range, default of a numeric row, and the longest value text.
struct DocumentedRow {
  // Empty for an option that has only an odbc.ini key, such as ConvertLiterals.
  const char* keyword;
  // Empty for an option that has only a keyword, such as DSN or CLIENTUSERID.
  const char* iniKey;
  // 0 is text. 1 and 2 are numbers with a member of the connection as their target. Rows of kind 3
  // and 4 have a range and a default too, but no such target.
  int kind;
  std::uint32_t minimum;
  // For a text row this repeats the longest length; for the other kinds it is the largest number
  // accepted.
  std::uint32_t maximum;
  // Signed, unlike the range, because TIMEOUT defaults to -1 although its range runs from 0 to
  // 4294967295.
  std::int32_t defaultValue;
  std::uint16_t maxLength;
};
// The position in this array is the row number: the test below compares entry N with row N of the
// driver's table. A new option therefore has to go in at the same index in both, or every row
// after it fails.
const DocumentedRow kDocumentedRows[] = {
      {"DSN", "", 0, 0u, 32u, 0, 32},
      {"DRIVER", "", 0, 0u, 35u, 0, 35},
      {"NEWPWD", "", 0, 0u, 256u, 0, 256},
      {"PWD", "Password", 0, 0u, 256u, 0, 256},
      {"SYSTEM", "System", 0, 0u, 255u, 0, 255},
      {"UID", "UserID", 0, 0u, 10u, 0, 10},
      {"DBQ", "DefaultLibraries", 0, 0u, 2837u, 0, 2837},
      {"DFTPKGLIB", "DefaultPkgLibrary", 0, 0u, 10u, 0, 10},
      {"XLATEDLL", "TranslationDLL", 0, 0u, 255u, 0, 255},
      {"LANGUAGEID", "LanguageID", 0, 0u, 3u, 0, 3},
      {"SORTTABLE", "SortTable", 0, 0u, 22u, 0, 22},
      {"PKG", "DefaultPackage", 0, 0u, 50u, 0, 50},
      {"QAQQINILIB", "QAQQINILibrary", 0, 0u, 10u, 0, 10},
      {"DATABASE", "Database", 0, 0u, 18u, 0, 18},
      {"SQDIAGCODE", "SQDiagCode", 0, 0u, 256u, 0, 256},
      {"QRYSTGLMT", "QueryStorageLimit", 0, 0u, 10u, 0, 10},
      {"CLIENTUSERID", "", 0, 0u, 255u, 0, 255},
      {"CLIENTWRKSTNNAME", "", 0, 0u, 255u, 0, 255},
      {"CLIENTAPPLNAME", "", 0, 0u, 255u, 0, 255},
      {"CLIENTACCTSTR", "", 0, 0u, 255u, 0, 255},
      {"CLIENTPROGRAMID", "", 0, 0u, 255u, 0, 255},
      {"DESC", "Description", 0, 0u, 80u, 0, 80},
      {"CMT", "CommitMode", 1, 0u, 4u, 2, 7},
      {"NAM", "Naming", 1, 0u, 1u, 0, 7},
      {"DFT", "DateFormat", 1, 0u, 7u, 5, 7},
      {"DSP", "DateSeparator", 1, 0u, 4u, 1, 7},
      {"TFT", "TimeFormat", 1, 0u, 4u, 0, 7},
      {"TSP", "TimeSeparator", 1, 0u, 3u, 0, 7},
      {"TSFT", "TimestampFormat", 1, 0u, 1u, 0, 7},
      {"DEC", "Decimal", 1, 0u, 1u, 0, 7},
      {"XDYNAMIC", "ExtendedDynamic", 1, 0u, 1u, 1, 7},
      {"BLOCKSIZE", "BlockSizeKB", 1, 1u, 8192u, 256, 7},
      {"TRANSLATE", "ForceTranslation", 1, 0u, 1u, 0, 7},
      {"LAZYCLOSE", "LazyClose", 1, 0u, 1u, 0, 7},
      {"LIBVIEW", "LibraryView", 1, 0u, 2u, 0, 7},
      {"REMARKS", "ODBCRemarks", 1, 0u, 1u, 0, 7},
      {"CONNTYPE", "ConnectionType", 1, 0u, 2u, 0, 7},
      {"SORTTYPE", "SortSequence", 4, 0u, 3u, 0, 7},
      {"PREFETCH", "PreFetch", 1, 0u, 1u, 1, 7},
      {"SORTWEIGHT", "SortWeight", 1, 0u, 1u, 0, 7},
      {"SSL", "SSL", 1, 0u, 2u, 2, 7},
      {"SIGNON", "Signon", 1, 0u, 4u, 3, 7},
      {"EXTTYPE", "ExtendedType", 1, 0u, 1u, 0, 7},
      {"SEARCHPATTERN", "SearchPattern", 1, 0u, 1u, 1, 7},
      {"COMPRESSION", "AllowDataCompression", 1, 0u, 1u, 1, 7},
      {"ALLOWUNSCHAR", "AllowUnsupportedChar", 1, 0u, 1u, 0, 7},
      {"BLOCKFETCH", "BlockFetch", 1, 0u, 1u, 1, 7},
      {"CONCURRENCY", "Concurrency", 1, 0u, 1u, 0, 7},
      {"MAXFIELDLEN", "MaxFieldLength", 2, 0u, 4294967295u, 32, 15},
      {"TRACE", "Trace", 2, 0u, 4294967295u, 0, 15},
      {"CCSID", "CCSID", 2, 0u, 4294967295u, 0, 15},
      {"XLATEOPT", "TranslationOption", 3, 0u, 4294967295u, 0, 15},
      {"UNICODESQL", "UnicodeSQL", 1, 0u, 2u, 0, 7},
      {"TRUEAUTOCOMMIT", "TrueAutoCommit", 1, 0u, 2u, 0, 7},
      {"StradaSQLSTATES", "StradaSQLStates", 1, 0u, 1u, 0, 7},
      {"GRAPHIC", "Graphic", 1, 0u, 3u, 0, 7},
      {"ALLOWPROCCALLS", "AllowProcCalls", 1, 0u, 1u, 0, 7},
      {"EXTCOLINFO", "ExtendedColInfo", 1, 0u, 1u, 0, 7},
      {"CATALOGOPTIONS", "CatalogOptions", 2, 0u, 4294967295u, 3, 15},
      {"CURSORSENSITIVITY", "CursorSensitivity", 1, 0u, 2u, 0, 7},
      {"XATXNTIMEOUT", "XATransactionTimeout", 2, 0u, 4294967295u, 0, 15},
      {"XALOCKTIMEOUT", "XALockTimeout", 2, 0u, 4294967295u, 0, 15},
      {"XALCS", "XALooselyCoupledSupport", 1, 0u, 1u, 1, 7},
      {"HEXPARSEROPT", "HexParserOpt", 1, 0u, 1u, 0, 7},
      {"MAXDECPREC", "MaximumDecimalPrecision", 1, 0u, 63u, 31, 7},
      {"MAXDECSCALE", "MaximumDecimalScale", 1, 0u, 63u, 31, 7},
      {"MINDIVSCALE", "MinimumDivideScale", 1, 0u, 9u, 0, 7},
      {"DATETIMETOCHAR", "ConvertDateTimeToChar", 2, 0u, 7u, 0, 15},
      {"REPORTTYPES", "ReportDataTypes", 2, 0u, 4294967295u, 1, 15},
      {"DELIMITNAMES", "DelimitNames", 1, 0u, 1u, 0, 7},
      {"QUERYOPTIMIZEGOAL", "QueryOptimizeGoal", 1, 0u, 2u, 0, 7},
      {"DECFLOATROUNDMODE", "DecFloatRoundMode", 1, 0u, 6u, 0, 7},
      {"MAPDECIMALFLOATDESCRIBE", "MapDecimalFloatDescribe", 1, 1u, 4u, 1, 7},
      {"DECFLOATERROROPTION", "DecfloatErrorOption", 2, 0u, 1u, 0, 7},
      {"QUERYTIMEOUT", "QueryTimeout", 1, 0u, 1u, 1, 7},
      {"CONCURRENTACCESSRESOLUTION", "ConcurrentAccessResolution", 2, 0u, 3u, 0, 7},
      {"XMLCURIMPPARSE", "XMLCurrentImplicitParse", 1, 0u, 1u, 0, 7},
      {"XMLDECLARATION", "XMLDeclarationFormat", 2, 0u, 7u, 7, 7},
      {"DEBUG", "Debug", 2, 0u, 4294967295u, 0, 15},
      {"ALWAYSCALCLEN", "AlwaysCalculateResultLength", 1, 0u, 1u, 0, 7},
      {"TRIMCHAR", "TrimCharFields", 1, 0u, 1u, 0, 7},
      {"KEEPALIVE", "EnableKeepAlive", 1, 0u, 2u, 2, 7},
      {"TIMEOUT", "Timeout", 2, 0u, 4294967295u, -1, 15},
      {"LOGINTIMEOUT", "LoginTimeout", 2, 0u, 4294967u, 0, 15},
      {"", "ConvertLiterals", 1, 0u, 1u, 0, 7},
      {"", "NoAdoptAuthority", 1, 0u, 1u, 0, 7},
      {"", "DBCSNoTruncErr", 1, 0u, 1u, 0, 7},
      {"SCROLLABLE", "AlwaysScrollable", 4, 0u, 1u, 0, 7},
      {"RECBLOCK", "RecordBlocking", 4, 0u, 1u, 0, 7},
};

TEST(KeywordLookup, TheTableAndTheLookupAreTheDocumentedRowsAnd134NamesInAll) {
  // This has to stop the test, not just fail it: the loop indexes both arrays up to KW_COUNT, and
  // a shorter list here would be read past its end.
  ASSERT_EQ(std::size(kDocumentedRows), static_cast<std::size_t>(KW_COUNT));
  // Seeded with the two accepted names that stand in neither column of the table. The loop adds
  // the others.
  std::set<std::string> names = {"TST", "DBCSNOTRUNCERROR"};
  for (std::size_t row = 0; row < KW_COUNT; ++row) {
    const DocumentedRow& d = kDocumentedRows[row];
    const KeywordTableRow& r = acstKeywordTable[row];
    SCOPED_TRACE(row);
    EXPECT_EQ(r.slot, row);
    EXPECT_EQ(std::string(r.keyword, r.keywordLength), d.keyword);
    EXPECT_EQ(std::string(r.iniKey, r.iniKeyLength), d.iniKey);
    // The stored length must agree with the terminator, so that code using either one sees the
    // same name.
    EXPECT_EQ(std::strlen(r.keyword), r.keywordLength);
    EXPECT_EQ(std::strlen(r.iniKey), r.iniKeyLength);
    EXPECT_EQ(r.kind, d.kind);
    EXPECT_EQ(r.maximum, d.maximum);
    EXPECT_EQ(r.maxLength, d.maxLength);
    // Text rows are left out because minimum and default mean nothing for them. Their maximum is
    // still compared above, as it repeats the length limit.
    if (d.kind != KWK_TEXT) {
      EXPECT_EQ(r.minimum, d.minimum);
      EXPECT_EQ(r.defaultValue, d.defaultValue);
    }
    // Kinds 1 and 2 name the member of the connection that takes the number.
    EXPECT_EQ(r.target != nullptr, d.kind == KWK_NUMBER16 || d.kind == KWK_NUMBER32);
    // Both names are folded to capitals, since that is the only form the lookup matches. The set
    // then counts a row whose two names differ only in case, such as SYSTEM and System, once.
    const std::string keyword = upper(d.keyword, std::strlen(d.keyword));
    const std::string iniKey = upper(d.iniKey, std::strlen(d.iniKey));
    if (!keyword.empty()) {
      EXPECT_EQ(find(keyword), static_cast<int>(row)) << keyword;
      names.insert(keyword);
    }
    // This ini key is the one table name the lookup refuses. The spelling it takes for that row
    // ends in ERROR and is checked after the loop.
    if (!iniKey.empty() && iniKey != "DBCSNOTRUNCERR") {
      EXPECT_EQ(find(iniKey), static_cast<int>(row)) << iniKey;
      names.insert(iniKey);
    }
  }
  EXPECT_EQ(find("TST"), KW_TSFT);
  EXPECT_EQ(find("DBCSNOTRUNCERROR"), KW_DBCSNoTruncErr);
  // Counts distinct names: keywords and ini keys in capitals, without the refused one, plus the
  // two seeds. An added option changes this number by one or two, and kNameCount has to follow.
  EXPECT_EQ(names.size(), 134u);
  EXPECT_EQ(OdbcConnOptionHasher::kNameCount, 134u);
}

TEST(KeywordLookup, OnlyExactCapitalNamesOfThreeTo27CharactersAreFound) {
  struct Case {
    const char* name;
    // -1 where the name must not be found.
    int row;
  } cases[] = {
      {"TST", KW_TSFT},
      {"DBCSNOTRUNCERROR", KW_DBCSNoTruncErr},
      {"DBCSNOTRUNCERR", -1},
      {"STRADASQLSTATES", KW_StradaSQLSTATES},
      {"ALWAYSCALCULATERESULTLENGTH", KW_ALWAYSCALCLEN},  // 27 characters
      {"PASSWORD", KW_PWD},
      {"USERID", KW_UID},
      {"pwd", -1},
      {"Pwd", -1},
      {"PW", -1},
      {"PWDX", -1},
      {"SYSTE", -1},
      {"CONVERTLITERALS", KW_ConvertLiterals},
      {"ALWAYSSCROLLABLE", KW_SCROLLABLE},
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.name), c.row) << c.name;
  // Four characters are passed but only three are counted, so DSN is found. A lookup that ran on
  // to the terminator would see DSNX and fail.
  EXPECT_EQ(OdbcConnOptionHasher::find_keyword("DSNX", 3), KW_DSN);  // the length given counts
  EXPECT_EQ(OdbcConnOptionHasher::find_keyword(nullptr, 3), -1);
}

// ---- the connection string

struct ParseCase {
  const char* name;
  // A std::string and not a char pointer, because one case holds a zero byte in the middle and
  // needs its explicit length of 14.
  std::string text;
  // 0 for success, 30137 for a string that is not well formed, 30119 for a value too long for its
  // row.
  unsigned int rc;
  // Filled for failing cases too: pairs read before the broken one stay stored, and nothing after
  // it is read.
  std::vector<std::pair<std::size_t, std::string>> values;  // rows set on the connection string
};

TEST_F(KeywordTest, ConnectionStringsParseAsTheSyntaxSays) {
  const std::string longKeyword(65, 'K');
  // Two traces. In DESC={a;b}}c} the brace protects the semicolon, the doubled brace yields one,
  // and the last one closes, giving a;b}c. In DESC={ab}} the final two braces are taken as one
  // literal brace, so the value never closes and the result is 30137. Blanks before a semicolon
  // are dropped, while blanks at the very end of the string belong to the value.
  const ParseCase cases[] = {
      {"the first of two names of an option wins", "dsn=A;DSN=B", 0, {{KW_DSN, "A"}}},
      {"UID then USERID keeps UID", "UID=x;USERID=y", 0, {{KW_UID, "x"}}},
      {"braces keep ; and }} is one }", "DESC={a;b}}c}", 0, {{KW_DESC, "a;b}c"}}},
      {"quotes and the blanks inside them go", "DESC=' x y '", 0, {{KW_DESC, "x y"}}},
      {"double quotes keep ;", "PWD=\"a;b\";UID=u", 0, {{KW_PWD, "a;b"}, {KW_UID, "u"}}},
      {"blanks before ; are dropped", "UID=abc   ;SYSTEM=h", 0, {{KW_UID, "abc"}, {KW_SYSTEM, "h"}}},
      {"blanks at the very end stay", "SYSTEM=h  ", 0, {{KW_SYSTEM, "h  "}}},
      {"blanks around keyword and value", "  ;; system  =  h ;", 0, {{KW_SYSTEM, "h"}}},
      {"a blank inside a keyword is kept, so it is unknown", "SYS TEM=h", 0, {}},
      {"TST sets TSFT", "TST=1", 0, {{KW_TSFT, "1"}}},
      {"DBCSNoTruncError is accepted", "DBCSNoTruncError=1", 0, {{KW_DBCSNoTruncErr, "1"}}},
      {"DBCSNoTruncErr is not", "DBCSNoTruncErr=1", 0, {}},
      {"a 65-character keyword is skipped", longKeyword + "=1;UID=u", 0, {{KW_UID, "u"}}},
      {"an empty value is ignored", "UID=;SYSTEM=h", 0, {{KW_SYSTEM, "h"}}},
      {"a quote not leading the value is kept", "DESC=a\"b;UID=u\"", 0, {{KW_DESC, "a\"b"}, {KW_UID, "u\""}}},
      {"an unclosed brace is refused, never read to the end", "DESC={ab;UID=u", 30137, {}},
      {"an unclosed brace in a password", "SYSTEM=h;PWD={abc;UID=u", 30137, {{KW_SYSTEM, "h"}}},
      {"an unterminated double quote", "PWD=\"abc;UID=u", 30137, {}},
      {"an unterminated apostrophe", "UID=u;DESC='abc", 30137, {{KW_UID, "u"}}},
      {"a closed brace at the very end", "DESC={ab}", 0, {{KW_DESC, "ab"}}},
      {"}} at the end leaves the brace open", "DESC={ab}}", 30137, {}},
      {"values keep their case", "Password=SeCrEt", 0, {{KW_PWD, "SeCrEt"}}},
      {"a keyword without =", "UID", 30137, {}},
      {"; inside a keyword", "UI;D=x", 30137, {}},
      {"nothing after the last =", "SYSTEM=h;UID=", 30137, {{KW_SYSTEM, "h"}}},
      {"a keyword without = after a pair", "UID=x;SYSTEM", 30137, {{KW_UID, "x"}}},
      {"a value longer than its row", "SYSTEM=h;UID=abcdefghijk;DESC=d", 30119, {{KW_SYSTEM, "h"}}},
      {"a value as long as its row", "UID=abcdefghij", 0, {{KW_UID, "abcdefghij"}}},
      {"the string ends at a zero byte", std::string("UID=u\0SYSTEM=h", 14), 0, {{KW_UID, "u"}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new set for each case, because the first value of an option wins and one left over from
    // the previous case would hide the new one.
    kw_ = std::make_unique<stKeyword>(&connection().errList);
    EXPECT_EQ(parse(c.text), c.rc);
    std::set<std::size_t> expected;
    for (const auto& [row, text] : c.values) {
      expected.insert(row);
      EXPECT_TRUE(kw_->setOnConnString(row)) << row;
      EXPECT_EQ(value(row), text) << row;
    }
    // The rows not expected are checked as well, so a value stored under the wrong option, or read
    // from beyond an error, is noticed.
    for (std::size_t row = 0; row < KW_COUNT; ++row) {
      if (expected.count(row) == 0) {
        EXPECT_FALSE(kw_->setOnConnString(row)) << row;
      }
    }
  }
}

// The position is that of the pair's keyword, not of the brace or quote left open. In
// SYSTEM=h;PWD={abc;UID=u the first pair and its semicolon take nine characters, so the answer is
// 10. Leading blanks and empty pairs are skipped: in the last case the U of UID is character 6.
TEST_F(KeywordTest, AStringNotWellFormedNamesWhereItsBrokenPairBegins) {
  const struct {
    const char* text;
    std::size_t position;  // from 1
  } cases[] = {
      {"DESC={ab;UID=u", 1},          {"SYSTEM=h;PWD={abc;UID=u", 10}, {"PWD=\"abc;UID=u", 1},
      {"UID=u;DESC='abc", 7},         {"DESC={ab}}", 1},               {"UID", 1},
      {"UI;D=x", 1},                  {"SYSTEM=h;UID=", 10},           {"UID=x;SYSTEM", 7},
      {"  ;; UID", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    kw_ = std::make_unique<stKeyword>(&connection().errList);
    EXPECT_EQ(parse(c.text), odbcmsg::kMalformedConnString);
    EXPECT_EQ(kw_->malformedPosition(), c.position);
  }
}

TEST_F(KeywordTest, AnEmptyConnectionStringNamesTheDefaultDataSource) {
  EXPECT_EQ(parse(""), 0u);
  EXPECT_EQ(value(KW_DSN), "Default");
}

// storeValue() differs from the parser here: the parser ignores UID= with nothing after it, while
// an empty text stored directly marks the row as set. A text over the limit, 11 characters for a
// row of 10, is refused and leaves the row unset.
TEST_F(KeywordTest, SqlConnectArgumentsStoredEvenEmptyCountAsSetOnTheConnectionString) {
  EXPECT_EQ(kw_->storeValue(KW_PWD, "", 0), 0u);
  EXPECT_TRUE(kw_->setOnConnString(KW_PWD));
  EXPECT_EQ(kw_->storeValue(KW_UID, "abcdefghijk", 11), odbcmsg::kKeywordValueTooLong);
  EXPECT_FALSE(kw_->setOnConnString(KW_UID));
}

TEST_F(KeywordTest, WipingTheSetLeavesNoByteOfAnyPassword) {
  // Both passwords have the full 256 characters their rows allow, so a wipe that stops short
  // leaves something to find.
  build("SYSTEM=h;PWD={" + std::string(256, 'p') + "};NEWPWD=" + std::string(256, 'n'));
  // The pointers are taken before the wipe and read after it, which relies on the set keeping its
  // values in place rather than freeing or moving them.
  const char* pwd = kw_->value(KW_PWD);
  const char* newpwd = kw_->value(KW_NEWPWD);
  kw_->wipe();
  // 257 bytes are the 256 characters and the terminator.
  EXPECT_EQ(std::count(pwd, pwd + 257, '\0'), 257);
  EXPECT_EQ(std::count(newpwd, newpwd + 257, '\0'), 257);
  EXPECT_TRUE(kw_->empty(KW_PWD));
  EXPECT_TRUE(kw_->empty(KW_SYSTEM));
}

// Taking the user ID of a signed-on object is the connect's to test (it
// needs a host); here: no value comes from an object that has not signed on.
TEST_F(KeywordTest, TheUserIdStaysWhileTheSystemObjectHasNotSignedOn) {
  build("SYSTEM=h;UID=given");
  unsigned long system = 0;
  ASSERT_EQ(tqzCO_CreateSystem("h", &system), 0u);
  // The object gets a user different from the one in the string, so that a value wrongly taken
  // from it would show.
  ASSERT_EQ(tqzCO_SetUserIDEx(system, "OTHER"), 0u);
  kw_->updateUserid(system);
  EXPECT_EQ(value(KW_UID), "given");
  kw_->updateUserid(0);  // no such object
  EXPECT_EQ(value(KW_UID), "given");
  // The handle is a plain number that frees nothing by itself, so the object has to be deleted by
  // hand.
  tqzCO_DeleteSystem(system);
}

// A missing system is reported although the string holds nothing else wrong. The sort table is
// demanded for sort type 3 alone, and each step starts from a new set so that no earlier value
// satisfies the check.
TEST_F(KeywordTest, RequiredKeysAreTheSystemAndASortTableForSortType3) {
  build("UID=u");
  EXPECT_EQ(kw_->verifyRequiredKeys(), odbcmsg::kNoSystemName);
  kw_ = std::make_unique<stKeyword>(nullptr);
  build("SYSTEM=h;SORTTYPE=3");
  EXPECT_EQ(kw_->verifyRequiredKeys(), odbcmsg::kSortTableMissing);
  kw_ = std::make_unique<stKeyword>(nullptr);
  build("SYSTEM=h;SORTTYPE=3;SORTTABLE=QSYS/QASCII");
  EXPECT_EQ(kw_->verifyRequiredKeys(), 0u);
}

// ---- defaults and corrections

struct CorrectionCase {
  const char* text;
  // The row looked at, which is often not the option in the text: several corrections follow from
  // the value of another option.
  std::size_t row;
  const char* value;
  // True when the driver replaced a value because it was invalid or clashed with another. Filling
  // in a default for an option that was not given leaves it false, and so does resetting a bad
  // QRYSTGLMT to -1.
  bool modified;
};

TEST_F(KeywordTest, InvalidAndContradictoryValuesAreCorrected) {
  // A number outside its row's range falls back to the default: 8193 is one above the maximum
  // block size and becomes 256. 4294967296 is 2 to the power 32; cut to 32 bits it would be 0, a
  // valid timeout, so it has to be rejected before narrowing. XMLDECLARATION 4 becomes 6 and 5
  // becomes 7: where the bit worth 4 is set, the bit worth 2 is added. SCROLLABLE=1 turns
  // BLOCKFETCH off and DEBUG=8192 turns TRIMCHAR on, but a value for the dependent option in the
  // string itself wins over both.
  const CorrectionCase cases[] = {
      {"BLOCKSIZE=512", KW_BLOCKSIZE, "512", false},
      {"BLOCKSIZE=0", KW_BLOCKSIZE, "256", true},
      {"BLOCKSIZE=8193", KW_BLOCKSIZE, "256", true},
      {"BLOCKSIZE=abc", KW_BLOCKSIZE, "256", true},
      {"", KW_BLOCKSIZE, "256", false},
      {"", KW_TIMEOUT, "-1", false},
      {"TIMEOUT=0", KW_TIMEOUT, "0", false},
      {"TIMEOUT=4294967295", KW_TIMEOUT, "4294967295", false},
      {"TIMEOUT=4294967296", KW_TIMEOUT, "-1", true},  // past 32 bits, not wrapped to 0
      {"LOGINTIMEOUT=4294968", KW_LOGINTIMEOUT, "0", true},
      {"MAPDECIMALFLOATDESCRIBE=0", KW_MAPDECIMALFLOATDESCRIBE, "1", true},
      {"CMT=-1", KW_CMT, "2", true},  // -1 is 0xFFFFFFFF unsigned
      {"DFT=6", KW_DSP, "2", true},
      {"DFT=5;DSP=3", KW_DSP, "1", true},
      {"DFT=7;DSP=1", KW_DSP, "1", false},
      {"DFT=1;DSP=3", KW_DSP, "3", false},
      {"SCROLLABLE=1", KW_BLOCKFETCH, "0", true},
      {"SCROLLABLE=1;BLOCKFETCH=1", KW_BLOCKFETCH, "1", false},
      {"SCROLLABLE=0", KW_BLOCKFETCH, "1", false},
      {"RECBLOCK=0", KW_CONCURRENCY, "1", true},
      {"RECBLOCK=1", KW_CONCURRENCY, "0", false},
      {"SORTTYPE=1", KW_SORTTYPE, "0", true},
      {"SORTTYPE=2", KW_SORTTYPE, "2", false},
      {"XMLDECLARATION=4", KW_XMLDECLARATION, "6", true},
      {"XMLDECLARATION=5", KW_XMLDECLARATION, "7", true},
      {"XMLDECLARATION=3", KW_XMLDECLARATION, "3", false},
      {"DEBUG=524288", KW_ALWAYSCALCLEN, "1", true},
      {"DEBUG=8192", KW_TRIMCHAR, "1", true},
      {"DEBUG=8192;TRIMCHAR=0", KW_TRIMCHAR, "0", false},
      {"XLATEDLL=libx.so", KW_XLATEDLL, "", true},
      {"XLATEOPT=5", KW_XLATEOPT, "0", true},
      {"", KW_QRYSTGLMT, "-1", false},
      {"QRYSTGLMT=*nomax", KW_QRYSTGLMT, "*nomax", false},
      {"QRYSTGLMT=2147352578", KW_QRYSTGLMT, "2147352578", false},
      {"QRYSTGLMT=2147352579", KW_QRYSTGLMT, "-1", false},
      {"QRYSTGLMT=-2", KW_QRYSTGLMT, "-1", false},
      {"", KW_DFTPKGLIB, "QGPL", false},
      {"", KW_PKG, "A/DEFAULT(QEV),2,0,1,0,512", false},
      {"DBQ=  ,LIB1,, LIB2", KW_DBQ, ",LIB1 LIB2", false},
  };
  for (const CorrectionCase& c : cases) {
    SCOPED_TRACE(c.text);
    // No error list is given: the corrections have to work without one.
    kw_ = std::make_unique<stKeyword>(nullptr);
    build(c.text);
    EXPECT_EQ(value(c.row), c.value);
    EXPECT_EQ(kw_->modifiedByDriver(c.row), c.modified);
  }
}

TEST_F(KeywordTest, ACorrectionIsTracedWithTheKeyAndBothValues) {
  // Tracing has to be on before build(), since the corrections write their lines while it runs.
  traceOn();
  build("BLOCKSIZE=0;DFT=6;SCROLLABLE=1;XLATEDLL=libx.so");
  const std::string t = trace();
  EXPECT_NE(t.find("Invalid value for BlockSizeKB: '0', changing to 256"), std::string::npos) << t;
  // The old value '1' was never in the string. It is the default of DateSeparator, filled in first
  // and then found not to fit DFT=6.
  EXPECT_NE(t.find("Invalid value for DateSeparator: '1', changing to 2"), std::string::npos) << t;
  EXPECT_NE(t.find("SCROLLABLE set to 1, changing value of BlockFetch to 0"), std::string::npos) << t;
  EXPECT_NE(t.find("Invalid value for XLATEDLL: 'libx.so'. Not supported on this platform."), std::string::npos);
}

struct LibraryListCase {
  const char* in;
  const char* out;
};

// The list is rewritten in place. A comma that comes first, blanks aside, is kept as one leading
// comma; every later run of commas and blanks between names becomes one blank, and blanks at the
// end go. So "  ,LIB1,, LIB2" turns into ",LIB1 LIB2". Inside double quotes the comma stays but
// blanks are removed, and a quote left open runs to the end.
TEST(LibraryList, ListsAreNormalised) {
  const LibraryListCase cases[] = {
      {"  ,LIB1,, LIB2", ",LIB1 LIB2"},
      {",,, ,LIB1", ",LIB1"},
      {"LIB1  LIB2,,LIB3 ", "LIB1 LIB2 LIB3"},
      {"LIB1 \"My, Lib\" LIB2", "LIB1 \"My,Lib\" LIB2"},
      {"\"A B\"", "\"AB\""},
      {"LIB1\"X\"", "LIB1\"X\""},
      {"LIB1,\"x y", "LIB1 \"xy"},
      {",", ","},
      {"", ""},
      {"   ", ""},
      {",LIBA *USRLIBL LIBB", ",LIBA *USRLIBL LIBB"},
  };
  for (const LibraryListCase& c : cases) {
    char buffer[64] = {};
    std::strcpy(buffer, c.in);
    const std::size_t n = scrubLibraryList(buffer, std::strlen(c.in), sizeof buffer);
    EXPECT_EQ(std::string(buffer, n), c.out) << c.in;
    // Because the text shrinks in place, an old character would still stand at this position
    // unless the function writes a new terminator.
    EXPECT_EQ(buffer[n], '\0');
  }
}

// ---- values that reach host commands

struct HostValueCase {
  const char* text;
  std::size_t row;
  const char* value;
  // True when the value is emptied and a warning is given. Folding a library name to capitals does
  // not count as a change.
  bool dropped;
};

TEST_F(KeywordTest, QueryOptionsLibraryAndDiagnosticsCodeMustHaveTheFormTheirCommandsNeed) {
  // A library name starts with a letter or $ in the accepted cases and goes on with letters,
  // digits, $, #, @ or _; a leading digit or underscore, a blank, an apostrophe or a parenthesis
  // drops it. The diagnostics code allows more punctuation and blanks, but quotes, a parenthesis
  // and bytes beyond ASCII empty it. The whole value goes, not just the offending character.
  const HostValueCase cases[] = {
      {"QAQQINILIB=QUSRSYS", KW_QAQQINILIB, "QUSRSYS", false},
      {"QAQQINILIB=qusrsys", KW_QAQQINILIB, "QUSRSYS", false},
      {"QAQQINILIB=$LIB#@_9", KW_QAQQINILIB, "$LIB#@_9", false},
      {"QAQQINILIB=A'B", KW_QAQQINILIB, "", true},
      {"QAQQINILIB=A)B", KW_QAQQINILIB, "", true},
      {"QAQQINILIB=1ABC", KW_QAQQINILIB, "", true},
      {"QAQQINILIB=_ABC", KW_QAQQINILIB, "", true},
      {"QAQQINILIB={A B}", KW_QAQQINILIB, "", true},
      {"SQDIAGCODE={ABC,123;x:y.z-+_ q}", KW_SQDIAGCODE, "ABC,123;x:y.z-+_ q", false},
      {"SQDIAGCODE=A')", KW_SQDIAGCODE, "", true},
      {"SQDIAGCODE=A\"B", KW_SQDIAGCODE, "", true},
      {"SQDIAGCODE=caf\xC3\xA9", KW_SQDIAGCODE, "", true},
  };
  for (const HostValueCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The list belongs to the connection and outlives each keyword set, so it is emptied here;
    // otherwise the count of one message below would include those of earlier cases.
    connection().errList.yesclear();
    kw_ = std::make_unique<stKeyword>(&connection().errList);
    build(c.text);
    EXPECT_EQ(value(c.row), c.value);
    EXPECT_EQ(kw_->modifiedByDriver(c.row), c.dropped);
    const auto d = diags();
    if (c.dropped) {
      ASSERT_EQ(d.size(), 1u);
      // 01S00 is the ODBC warning for an invalid connection string attribute. The connect is told
      // of the dropped value but does not fail on it.
      EXPECT_EQ(d[0].state, "01S00");
      EXPECT_EQ(d[0].native, static_cast<SQLINTEGER>(odbcmsg::kKeywordValueDropped));
      EXPECT_NE(d[0].text.find(acstKeywordTable[c.row].keyword), std::string::npos) << d[0].text;
    } else {
      EXPECT_TRUE(d.empty());
    }
  }
}

// ---- handing values to the connection

TEST_F(KeywordTest, NumbersReachTheirConnectionMembersAndTextsTheConnection) {
  build("SYSTEM=h;DBQ=lib1 lib2;BLOCKSIZE=512;TIMEOUT=5;MAXFIELDLEN=20000;DFTPKGLIB=mylib;CMT=0;TRACE=48;"
        "SSL=1;CONVERTLITERALS=1;NOADOPTAUTHORITY=1;DBCSNOTRUNCERROR=1;DECFLOATROUNDMODE=6;SORTTYPE=2");
  CONNECT_INFO& c = connection();
  kw_->setDBCValuesFromKwds(c);
  EXPECT_EQ(c.systemName, "h");
  // The library list keeps its small letters, whereas the package library below arrives in
  // capitals.
  EXPECT_EQ(c.libraryList, "lib1 lib2");
  EXPECT_EQ(c.opt.BLOCKSIZE, 512);
  EXPECT_EQ(c.opt.TIMEOUT, 5u);
  // 20000 is within the range of its table row and still comes out as 15360, so this limit is
  // separate from the table's maximum.
  EXPECT_EQ(c.opt.MAXFIELDLEN, 15360u);
  EXPECT_EQ(c.opt.DFTPKGLIB, "MYLIB");
  EXPECT_TRUE(c.defaultPackageLibraryFromConnString);
  EXPECT_EQ(c.opt.CMT, 0);
  EXPECT_EQ(c.opt.TRACE, 48u);
  EXPECT_EQ(c.opt.SSL, 1);
  EXPECT_EQ(c.opt.ConvertLiterals, 1);
  EXPECT_EQ(c.opt.NoAdoptAuthority, 1);
  EXPECT_EQ(c.opt.DBCSNoTruncErr, 1);
  EXPECT_EQ(c.opt.DECFLOATROUNDMODE, 6);
  // SORTTYPE has no numeric target in its row and reaches the connection as text.
  EXPECT_EQ(c.opt.SORTTYPE, "2");
  // Untouched numbers take the table's defaults.
  EXPECT_EQ(c.opt.KEEPALIVE, 2);
  EXPECT_EQ(c.opt.SIGNON, 3);
  EXPECT_EQ(c.opt.REPORTTYPES, 1);
}

TEST_F(KeywordTest, APackageLibraryFromAnAttributeIsKept) {
  CONNECT_INFO& c = connection();
  // A library set through a connection attribute takes precedence, even over one named in the
  // connection string. The flag is what tells the two sources apart, so it is set together with
  // the value.
  c.package.libraryFromAttribute = true;
  c.opt.DFTPKGLIB = "ATTRLIB";
  build("SYSTEM=h;DFTPKGLIB=mylib");
  kw_->setDBCValuesFromKwds(c);
  EXPECT_EQ(c.opt.DFTPKGLIB, "ATTRLIB");
}

// ---- out strings

TEST_F(KeywordTest, TheFullOutStringHoldsNoPasswordAndOnlyValuesOffTheirDefaults) {
  build("DSN=x;SYSTEM=h;UID=u;PWD=secret;NEWPWD=newsecret;BLOCKSIZE=512;NAM=0");
  char out[512];
  const std::size_t n = kw_->buildFullOutString(out, sizeof out, false, &connection().errList);
  // The items follow the order of the table. NAM=0 is missing because it equals its default.
  // DFTPKGLIB, PKG and QRYSTGLMT appear though nobody gave them: they are filled in while
  // building, and their text rows have no default to be compared with.
  const std::string expected =
      "DSN=x;SYSTEM=h;UID=u;DFTPKGLIB=QGPL;PKG=A/DEFAULT(QEV),2,0,1,0,512;QRYSTGLMT=-1;BLOCKSIZE=512;";
  EXPECT_EQ(std::string(out), expected);
  EXPECT_EQ(n, expected.size());
  EXPECT_TRUE(diags().empty());
}

// Without a DSN the user ID goes out only with SIGNON=1. The test above shows the other case,
// where DSN=x is given and UID=u appears with the default SIGNON of 3.
TEST_F(KeywordTest, TheFullOutStringNamesTheDriverAndLeavesTheUserOutUnlessSignonIs1) {
  build("DRIVER={Morvanta ODBC};SYSTEM=h;UID=u");
  char out[512];
  kw_->buildFullOutString(out, sizeof out, false, nullptr);
  // rfind with position 0 can match at the start only, so this checks how the string begins. The
  // braces around the driver name are gone because a blank inside a value does not need them.
  EXPECT_EQ(std::string(out).rfind("DRIVER=Morvanta ODBC;SYSTEM=h;DFTPKGLIB", 0), 0u) << out;
  kw_ = std::make_unique<stKeyword>(nullptr);
  build("DRIVER={Morvanta ODBC};SYSTEM=h;UID=u;SIGNON=1");
  kw_->buildFullOutString(out, sizeof out, false, nullptr);
  EXPECT_EQ(std::string(out).rfind("DRIVER=Morvanta ODBC;SYSTEM=h;UID=u;", 0), 0u) << out;
}

TEST_F(KeywordTest, OutStringValuesThatNeedBracesGetThemSoTheStringParsesBackToTheSameValues) {
  build("DSN=x;SYSTEM=h;DESC={a;b}}c };DBQ=\"Lib 1\" LIB2;SQDIAGCODE=x");
  char out[512];
  kw_->buildFullOutString(out, sizeof out, false, nullptr);
  EXPECT_NE(std::string(out).find("DESC={a;b}}c };"), std::string::npos) << out;
  // A second set, so that nothing the first one holds can stand in for what the out string failed
  // to carry.
  stKeyword again(nullptr);
  ASSERT_EQ(again.parseConnectionString(out, std::strlen(out)), 0u);
  for (std::size_t row = 0; row < KW_COUNT; ++row) {
    // Options at their defaults are left out of the string and cannot be compared; those that came
    // back must match the first set.
    if (!again.setOnConnString(row)) continue;
    EXPECT_EQ(std::string(again.value(row)), value(row)) << row;
  }
}

TEST(ConnStringItem, ValuesAParserWouldMisreadAreBracedAndReadBackUnchanged) {
  // Braces are needed when the value holds a semicolon or a closing brace, begins with a brace,
  // quote or blank, or ends with a blank. "x " shows why: written as DESC=x ; the parser would
  // drop the blank before the semicolon. A quote further in is harmless and stays bare.
  const std::pair<std::string, std::string> cases[] = {
      {"h", "DESC=h;"},
      {"a b", "DESC=a b;"},
      {"a;b", "DESC={a;b};"},
      {"a}b", "DESC={a}}b};"},
      {"{x}", "DESC={{x}}};"},
      {"'q'", "DESC={'q'};"},
      {"\"q", "DESC={\"q};"},
      {" x", "DESC={ x};"},
      {"x ", "DESC={x };"},
      {"a\"b", "DESC=a\"b;"},
  };
  for (const auto& [value, item] : cases) {
    const std::string out = connStringItem("DESC", value.data(), value.size());
    EXPECT_EQ(out, item) << value;
    // The second pair shows that the item ends where it should: a brace closed wrongly would
    // swallow UID=u or fail the parse.
    const std::string text = out + "UID=u";
    stKeyword kw(nullptr);
    ASSERT_EQ(kw.parseConnectionString(text.data(), text.size()), 0u) << text;
    EXPECT_EQ(std::string(kw.value(KW_DESC), kw.length(KW_DESC)), value) << text;
    EXPECT_EQ(std::string(kw.value(KW_UID)), "u") << text;
  }
}

TEST_F(KeywordTest, AFullOutStringCutToTheBufferWarnsUnlessQuietAndReportsTheWholeLength) {
  build("DSN=x;SYSTEM=h;UID=u");
  char big[512];
  const std::size_t whole = kw_->buildFullOutString(big, sizeof big, false, nullptr);
  char small[12];
  std::memset(small, 'Z', sizeof small);
  // The buffer has 12 bytes but the call is told 10. DSN=x; takes six, and SYSTEM=h; would bring
  // it to 15, so only the first item goes in.
  EXPECT_EQ(kw_->buildFullOutString(small, 10, false, &connection().errList), whole);
  EXPECT_STREQ(small, "DSN=x;");  // whole items only, terminated
  // The first byte past the given size still has its filler, so the call kept within the size it
  // was told.
  EXPECT_EQ(small[10], 'Z');
  auto d = diags();
  ASSERT_EQ(d.size(), 1u);
  // 01004 is the ODBC warning for truncated string data.
  EXPECT_EQ(d[0].state, "01004");
  connection().errList.yesclear();
  EXPECT_EQ(kw_->buildFullOutString(small, 10, true, &connection().errList), whole);
  EXPECT_TRUE(diags().empty());
  // No buffer and size 0 is a valid way to ask for the length.
  EXPECT_EQ(kw_->buildFullOutString(nullptr, 0, true, nullptr), whole);
}

TEST_F(KeywordTest, MissingKeysListThePasswordOptionalAndTheSystemRequired) {
  ASSERT_EQ(parse("UID=u"), 0u);
  char out[8192];
  const std::size_t n = kw_->buildOutStringForAllMissingKeys(out, sizeof out);
  const std::string s(out);
  EXPECT_EQ(n, s.size());
  // Each entry reads keyword, colon, ini key and =?, with a leading asterisk where the option may
  // be left out. SYSTEM has none, as a connect cannot do without it.
  EXPECT_EQ(s.rfind("*PWD:Password=?;SYSTEM:System=?;*DBQ:DefaultLibraries=?;", 0), 0u) << s;
  EXPECT_EQ(s.find("UID:"), std::string::npos);
  // This option has no ini key, so nothing stands between the colon and the equals sign.
  EXPECT_NE(s.find("*CLIENTUSERID:=?;"), std::string::npos);
  EXPECT_NE(s.find("*LOGINTIMEOUT:LoginTimeout=?;"), std::string::npos);
  // Options without a keyword cannot be given in a connection string and are therefore not listed.
  EXPECT_EQ(s.find("ConvertLiterals"), std::string::npos);
  // The same set is parsed into again, adding to what it holds. With system and password now
  // present, the list begins at DBQ.
  ASSERT_EQ(parse("SYSTEM=h;PWD=p"), 0u);
  kw_->buildOutStringForAllMissingKeys(out, sizeof out);
  EXPECT_EQ(std::string(out).rfind("*DBQ:", 0), 0u) << out;
}

// ---- passwords in the trace

struct MaskCase {
  // A std::string because one input contains a zero byte, where the masked text has to end.
  std::string in;
  std::string out;
};

TEST(MaskedConnectionString, EveryPasswordValueInEveryFormIsMasked) {
  // PWD, NEWPWD and PASSWORD are matched in any letter case, and what stands before the value is
  // copied as written. The number of asterisks is fixed, so the length of a password does not
  // show. In {se;cr}}et} the whole braced value becomes one mask, which needs the parser's own
  // rules for braces. PWD=x inside the value of DESC is not a password and stays, and an empty
  // value gets no asterisks.
  const MaskCase cases[] = {
      {"SYSTEM=h;PWD=secret;UID=u", "SYSTEM=h;PWD=***;UID=u"},
      {"pwd={se;cr}}et};UID=u", "pwd=***;UID=u"},
      {"Password='  se cret  ' ;X=1", "Password=*** ;X=1"},
      {"PWD=\"a;b\"", "PWD=***"},
      {"PWD=a;pwd=b;NEWPWD=c;newPwd=d;PASSWORD=e;password=f", "PWD=***;pwd=***;NEWPWD=***;newPwd=***;PASSWORD=***;password=***"},
      {"  PWD  =  x  ", "  PWD  =  ***"},
      {"DESC=PWD=x;PWD=y", "DESC=PWD=x;PWD=***"},
      {"PWD=;UID=u", "PWD=;UID=u"},
      {std::string("PWD=x\0PWD=y", 11), "PWD=***"},
      {"SYSTEM=h", "SYSTEM=h"},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(maskConnectionString(c.in.data(), c.in.size()), c.out) << c.in;
}

TEST(MaskedConnectionString, AStringThatDoesNotParseShowsNoneOfItsCharacters) {
  // A brace or quote left open is not well formed either: the connect
  // refuses it, and the trace shows none of it.
  for (const std::string in :
       {"UID=u;PWD=", "PWD=abc;def", "PWD=ab;cd=x;ef", "PW;D=secret", "PWD={secret;UID=u", "PWD='secret"}) {
    // The searches cover fragments of the values and the keyword PWD itself, so not even the
    // beginning of such a string may be copied out before the error is met.
    const std::string out = maskConnectionString(in.data(), in.size());
    EXPECT_EQ(out.find("ab"), std::string::npos) << in;
    EXPECT_EQ(out.find("secret"), std::string::npos) << in;
    EXPECT_EQ(out.find("PWD"), std::string::npos) << in;
  }
}

TEST_F(KeywordTest, TheConnectionStringTraceLineHoldsTheMaskedString) {
  traceOn();
  const std::string in = "SYSTEM=h;PWD={top;secret};NEWPWD='new secret'";
  traceConnStringWithoutPWD(in.data(), in.size());
  const std::string t = trace();
  EXPECT_NE(t.find("connection string: SYSTEM=h;PWD=***;NEWPWD=***"), std::string::npos) << t;
  // Searching the whole trace rather than the one line also catches a password written anywhere
  // else.
  EXPECT_EQ(t.find("secret"), std::string::npos) << t;
}

TEST_F(KeywordTest, TheOptionListingShowsWhereEachValueCameFromAndNoPassword) {
  build("SYSTEM=h;PWD=topsecret;NEWPWD=newsecret;BLOCKSIZE=0");
  const std::string listing = kw_->formatKeywordListing();
  EXPECT_EQ(listing.find("secret"), std::string::npos);
  EXPECT_EQ(listing.rfind("keywords after setting defaults: \n" + std::string(104, '#') + "\n", 0), 0u);
  // The left column is 60 characters wide: "  DSN=" takes 6 and 54 blanks fill it. The two places
  // before a name hold the marks, blank here because neither option was given.
  EXPECT_NE(listing.find("\n  DSN=" + std::string(54, ' ') + "  DRIVER=\n"), std::string::npos) << listing;
  // Password entries stop after their name, without an equals sign, so the listing shows that one
  // was given but not what it is.
  EXPECT_NE(listing.find("\n *NEWPWD " + std::string(51, ' ') + " *PWD [Password] \n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find(" *SYSTEM [System]=h"), std::string::npos);
  // The asterisk marks an option set on the connection string and > one changed by the driver.
  // BLOCKSIZE=0 was given and corrected to 256, so it carries both.
  EXPECT_NE(listing.find(">*BLOCKSIZE [BlockSizeKB]=256"), std::string::npos);
  EXPECT_NE(listing.find("  [ConvertLiterals]=0"), std::string::npos);
  // 14 header lines and the 89 entries two to a line.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 14 + 45);
  // Tracing starts only now, so the lines checked below come from traceKeywords() and not from the
  // build.
  traceOn();
  kw_->traceKeywords();
  const std::string t = trace();
  EXPECT_NE(t.find(">*BLOCKSIZE [BlockSizeKB]=256"), std::string::npos);
  EXPECT_EQ(t.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace odbctest
