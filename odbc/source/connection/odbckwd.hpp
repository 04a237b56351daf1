#pragma once
#include <mutex>
// The connection keywords: the table of the driver's 89 options, the exact
// lookup of the 134 names a connection string may use for them, and the
// keyword set of one connect attempt (stKeyword). The set takes its values
// from the connection string first and from the data source's section of
// odbc.ini second, fills in defaults, corrects invalid or contradictory
// values, hands the numbers to the connection and builds the out strings and
// the trace of the options. Password values never reach a trace.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "connection/odbcconn.hpp"

class ERROR_LIST_INFO;

// Rows of acstKeywordTable, in table order (other code addresses rows by
// index ranges: string rows 0 to 21, numeric rows 22 to 88).
enum KeywordRow : std::size_t {
  KW_DSN = 0,
  KW_DRIVER,
  KW_NEWPWD,
  KW_PWD,
  KW_SYSTEM,
  KW_UID,
  KW_DBQ,
  KW_DFTPKGLIB,
  KW_XLATEDLL,
  KW_LANGUAGEID,
  KW_SORTTABLE,
  KW_PKG,
  KW_QAQQINILIB,
  KW_DATABASE,
  KW_SQDIAGCODE,
  KW_QRYSTGLMT,
  KW_CLIENTUSERID,
  KW_CLIENTWRKSTNNAME,
  KW_CLIENTAPPLNAME,
  KW_CLIENTACCTSTR,
  KW_CLIENTPROGRAMID,
  KW_DESC,
  KW_CMT,  // 22: the first numeric row
  KW_NAM,
  KW_DFT,
  KW_DSP,
  KW_TFT,
  KW_TSP,
  KW_TSFT,
  KW_DEC,
  KW_XDYNAMIC,
  KW_BLOCKSIZE,
  KW_TRANSLATE,
  KW_LAZYCLOSE,
  KW_LIBVIEW,
  KW_REMARKS,
  KW_CONNTYPE,
  KW_SORTTYPE,
  KW_PREFETCH,
  KW_SORTWEIGHT,
  KW_SSL,
  KW_SIGNON,
  KW_EXTTYPE,
  KW_SEARCHPATTERN,
  KW_COMPRESSION,
  KW_ALLOWUNSCHAR,
  KW_BLOCKFETCH,
  KW_CONCURRENCY,
  KW_MAXFIELDLEN,
  KW_TRACE,
  KW_CCSID,
  KW_XLATEOPT,
  KW_UNICODESQL,
  KW_TRUEAUTOCOMMIT,
  KW_StradaSQLSTATES,
  KW_GRAPHIC,
  KW_ALLOWPROCCALLS,
  KW_EXTCOLINFO,
  KW_CATALOGOPTIONS,
  KW_CURSORSENSITIVITY,
  KW_XATXNTIMEOUT,
  KW_XALOCKTIMEOUT,
  KW_XALCS,
  KW_HEXPARSEROPT,
  KW_MAXDECPREC,
  KW_MAXDECSCALE,
  KW_MINDIVSCALE,
  KW_DATETIMETOCHAR,
  KW_REPORTTYPES,
  KW_DELIMITNAMES,
  KW_QUERYOPTIMIZEGOAL,
  KW_DECFLOATROUNDMODE,
  KW_MAPDECIMALFLOATDESCRIBE,
  KW_DECFLOATERROROPTION,
  KW_QUERYTIMEOUT,
  KW_CONCURRENTACCESSRESOLUTION,
  KW_XMLCURIMPPARSE,
  KW_XMLDECLARATION,
  KW_DEBUG,
  KW_ALWAYSCALCLEN,
  KW_TRIMCHAR,
  KW_KEEPALIVE,
  KW_TIMEOUT,
  KW_LOGINTIMEOUT,  // 83: the last row with a keyword of its own
  KW_ConvertLiterals,
  KW_NoAdoptAuthority,
  KW_DBCSNoTruncErr,
  KW_SCROLLABLE,
  KW_RECBLOCK,
  KW_COUNT  // 89
};

constexpr std::size_t kFirstNumericRow = KW_CMT;
constexpr std::size_t kLastStringRow = KW_DESC;

// How a row's value is kept.
enum KeywordKind : std::uint8_t {
  KWK_TEXT = 0,      // text
  KWK_NUMBER16 = 1,  // number stored into a 16-bit member of the connection
  KWK_NUMBER32 = 2,  // number stored into a 32-bit member of the connection
  KWK_NUMTEXT = 3,   // number kept as text only (XLATEOPT)
  KWK_SPECIAL = 4,   // number kept as text, with rules of its own (SORTTYPE, SCROLLABLE, RECBLOCK)
};

// Stores a row's number into the connection's member for it.
using KeywordTarget = void (*)(CONNECT_INFO::Options& options, std::uint32_t value);

struct KeywordTableRow {
  const char* keyword;          // connection-string keyword; "" for rows 84 to 86
  std::uint32_t keywordLength;
  const char* iniKey;           // key under the data source's odbc.ini section; "" when none
  std::uint32_t iniKeyLength;
  std::uint32_t minimum;        // compared as unsigned
  std::uint32_t maximum;        // for text rows the maximum length
  std::int32_t defaultValue;    // of a numeric row nobody set
  std::uint8_t kind;            // KeywordKind
  KeywordTarget target;         // kinds 1 and 2; null for the others
  std::uint16_t slot;           // the value slot (the row's own index)
  std::uint16_t maxLength;      // bytes of the value text
};

extern const KeywordTableRow acstKeywordTable[KW_COUNT];

// Exact lookup of the accepted names (capitals, 3 to 27 characters): each
// row's keyword and its odbc.ini key in capitals, TST for TSFT, and
// DBCSNOTRUNCERROR (not DBCSNOTRUNCERR) for row 86.
struct OdbcConnOptionHasher {
  static constexpr std::size_t kNameCount = 134;
  // The row of a name, or -1. No case folding: callers pass capitals.
  static int find_keyword(const char* text, std::size_t length);
};

class stKeyword {
 public:
  // diagnostics: the list warnings go to (the connection's); may be null.
  explicit stKeyword(ERROR_LIST_INFO* diagnostics = nullptr);
  // Wipes every value (passwords among them) before the memory is freed.
  ~stKeyword();
  stKeyword(const stKeyword&) = delete;
  stKeyword& operator=(const stKeyword&) = delete;

  // Parses a connection string (its end: length or the first zero byte)
  // into the set. An empty string sets DSN to "Default". Returns 0, 30137
  // (malformed) or 30119 (a value too long); nothing is stored as a
  // diagnostic here.
  unsigned int parseConnectionString(const char* text, std::size_t length);
  // After 30137: the character (from 1) where the pair that is not well
  // formed begins. The message names the place, never the text, which may
  // be a password.
  std::size_t malformedPosition() const { return malformedAt_ + 1; }
  // Stores one pair as set on the connection string; the first occurrence of
  // an option wins. Unknown keywords, keywords of fewer than 3 or more than
  // 27 characters and empty values are ignored. Returns 0 or 30119. The
  // keyword must be in capitals.
  unsigned int findAndStoreKeyValue(const char* keyword, std::size_t keywordLength, const char* value,
                                    std::size_t valueLength);
  // Reads odbc.ini for the DSN's section, applies defaults and corrections,
  // checks the values that reach host commands. Warnings go to the
  // diagnostics list.
  void buildKeywordStructures();
  // 30188 without SYSTEM; 30191 when SORTTYPE begins with "3" and SORTTABLE
  // is empty; else 0.
  unsigned int verifyRequiredKeys() const;
  // Hands the values to the connection: DSN, SYSTEM, DBQ, DFTPKGLIB and the
  // texts other parts read, and the number of every row of kind 1 or 2.
  void setDBCValuesFromKwds(CONNECT_INFO& connection) const;

  // Out connection strings; each returns the length the whole string needs
  // (no terminator). Neither holds a password. buildFullOutString stores
  // warning 30002 on errors when the buffer is too small, unless quiet.
  std::size_t buildFullOutString(char* buffer, std::size_t size, bool quiet, ERROR_LIST_INFO* errors) const;
  std::size_t buildOutStringForAllMissingKeys(char* buffer, std::size_t size) const;

  // One row from odbc.ini as buildKeywordStructures reads it (DSN's section);
  // true when the key was present.
  bool getPrivateProfileString(std::size_t row);
  // One row's value under its odbc.ini key; true on success. Never writes a
  // password.
  bool writePrivateProfileString(std::size_t row) const;
  // Rows 4 to 83 under their keys, then RecordBlocking and AlwaysScrollable
  // removed; false at the first failing write.
  bool setAllAttributesInRegistry() const;

  // Normalises the DBQ value (see ::scrubLibraryList).
  void scrubLibraryList();
  // Replaces UID by the user ID the system object holds, when it can be read.
  void updateUserid(unsigned long systemHandle);
  // Writes the listing of every option (source flags, keyword, key, value;
  // no password values) to the driver's trace, when it is on.
  void traceKeywords() const;
  // The listing as the trace receives it, one string per line.
  std::string formatKeywordListing() const;

  // ---- the values
  const char* value(std::size_t row) const;      // zero-terminated
  std::size_t length(std::size_t row) const;
  bool empty(std::size_t row) const { return length(row) == 0; }
  // The value as the C library's atoi reads it, as an unsigned 32-bit number.
  std::uint32_t number(std::size_t row) const;
  bool setOnConnString(std::size_t row) const { return flags_[row] & kFromConnString; }
  bool readFromIni(std::size_t row) const { return flags_[row] & kFromIni; }
  bool modifiedByDriver(std::size_t row) const { return flags_[row] & kModified; }
  bool setBySource(std::size_t row) const { return (flags_[row] & (kFromConnString | kFromIni)) != 0; }
  // Stores a value as if set on the connection string (SQLConnect's user ID
  // and password, even empty ones, so odbc.ini does not override them).
  // Returns 0 or 30119 (too long; nothing stored).
  unsigned int storeValue(std::size_t row, const char* text, std::size_t length);
  // Puts a value in capitals (DATABASE before the connect).
  void upperCase(std::size_t row);
  // Empties every value and wipes its bytes (passwords among them); the
  // destructor does it too.
  void wipe() noexcept;

 private:
  std::size_t malformedAt_ = 0;
  enum : std::uint8_t { kFromConnString = 1, kFromIni = 2, kModified = 4 };

  void assign(std::size_t row, const char* text, std::size_t length);
  void assignNumber(std::size_t row, long long number);
  char* slot(std::size_t row);
  // Reads one key; false when absent. into receives at most capacity - 1 bytes.
  bool readIni(std::size_t row, char* into, std::size_t capacity) const;
  bool readIniPassword();
  void applyNumericDefaults();
  void applyCorrections();
  void checkHostCommandValues();
  void traceChange(const char* key, const char* oldValue, const char* newValue) const;
  void warn(unsigned int id, const char* insert) const;

  ERROR_LIST_INFO* diagnostics_;
  std::unique_ptr<char[]> arena_;  // every slot's text, one after the other
  std::size_t arenaSize_ = 0;
  std::uint16_t length_[KW_COUNT] = {};
  std::uint8_t flags_[KW_COUNT] = {};
};

// Normalises a library list in place: leading blanks dropped; a leading ","
// kept once; outside double quotes every run of blanks and commas between
// names one blank; a quoted name keeps its quotes and commas and loses its
// blanks. Returns the new length; text[result] is set to zero when the
// buffer has room (length < capacity).
std::size_t scrubLibraryList(char* text, std::size_t length, std::size_t capacity);

// "keyword=value;" for a connection string, the value braced (with "}"
// doubled) when a parser would otherwise read it differently: one holding
// ";" or braces, led by a quote, or with blanks at either end.
std::string connStringItem(const char* keyword, const char* value, std::size_t length);

// The connection string as the trace shows it: every PWD, PASSWORD and
// NEWPWD value (any case, braced, quoted, repeated) replaced by "***"; a
// string that does not parse shows no character of its own.
std::string maskConnectionString(const char* text, std::size_t length);
// Writes "connection string: " and the masked string to the driver's trace.
void traceConnStringWithoutPWD(const char* text, std::size_t length);

namespace odbckwd {
// The lock of the installer library's configuration mode, which a fork takes.
std::mutex& configModeLockForFork();
}  // namespace odbckwd
