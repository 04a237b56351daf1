#pragma once
// What the catalog functions share: the prepared name of a catalog argument
// and how it is matched on the host, the options that steer them, the
// pieces of their SQL texts, delimited names in host text, the escape-byte
// rewrite of host text parameters, and the checked view of a catalog reply.
// The pure functions here take bytes and texts only, so unit tests and fuzz
// targets feed them directly.
#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "statements/odbcdesc.hpp"

class STATEMENT_INFO;
class CONNECT_INFO;
struct ParameterPointers;

// A prepared catalog name: how it is to be matched and its narrow text in
// the client code page.
struct szbufSQLCat {
  static constexpr std::uint8_t kEscapeChar = 0x01;  // escape characters left that escape no wildcard
  static constexpr std::uint8_t kWildcard = 0x02;    // an unescaped % or _
  static constexpr std::uint8_t kEscape = 0x04;      // escaped wildcards, escapes kept in the text
  static constexpr std::uint8_t kPattern = 0x08;     // matched as a search pattern
  static constexpr std::uint8_t kMatchAll = 0x10;    // the text is exactly "%"

  explicit szbufSQLCat(std::size_t capacityBytes = 256) : capacity(capacityBytes) {}
  std::uint8_t flags = 0;
  std::string text;
  std::size_t capacity;

  std::size_t length() const { return text.size(); }
  bool empty() const { return text.empty(); }
  bool has(std::uint8_t f) const { return (flags & f) != 0; }
  // "%" that stands for everything.
  void setMatchAll() {
    text = "%";
    flags = kWildcard | kPattern | kMatchAll;
  }
  // The single character % given without the pattern flag: no object has it.
  bool isLonePercentWithoutPattern() const { return text == "%" && !has(kPattern); }
};

namespace odbccat {

// Catalog function numbers and argument kinds of the call frame.
enum Function : int {
  kColumnPrivileges = 1, kColumns = 2, kForeignKeys = 3, kPrimaryKeys = 4, kProcedureColumns = 5,
  kProcedures = 6, kSpecialColumns = 7, kStatistics = 8, kTablePrivileges = 9, kTables = 10
};
enum Kind : int { kCatalog = 1, kSchema = 2, kTable = 3, kColumn = 4, kProcedure = 5 };

constexpr char kSearchEscape = '\\';
// The length variable of an argument that is too long, or whose length the
// caller gave wrong: the frame fails the call with this message.
constexpr long kTooLong = 30038;

// Statement kinds of catalog results (the fetch reads them).
constexpr std::uint16_t kKindColumns = 3;
constexpr std::uint16_t kKindStatistics = 4;
constexpr std::uint16_t kKindSpecialColumns = 7;

// Slots of the reply record (ParameterPointers::arrays) that a catalog
// rebuild fills; both are freed with the reply. Slot 0 is the fetch's.
constexpr std::size_t kSideBufferSlot = 1;
constexpr std::size_t kDelimitedSlot = 2;

// The resolved length of a text argument given with a 16-bit length, in
// characters: 0 for a null pointer; the characters up to the terminator for
// SQL_NTS; the length itself when 0 or more. Any other negative length
// (SQL_NULL_DATA included) is refused: false, and the text is not read.
bool argumentLength(const wchar_t* text, long given, long& out);

// Bytes of the character of client code page `codePage` that begins at s,
// of the `left` bytes there (1 to left). A multi-byte character of the
// double-byte pages (932, 943, 936, 949, 950, 1363, 1386), of GB 18030
// (1392, 5488) and of UTF-8 (1208) is taken whole, so none of its trail
// bytes is ever read as an escape, a wildcard, a quote or a blank; a lead
// byte whose trail bytes are missing counts alone. Every other code page is
// single-byte.
std::size_t clientCharBytes(std::uint32_t codePage, const unsigned char* s, std::size_t left);

// Prepares a pattern argument (see the frame's rules): escapes, wildcards,
// runs of %, quotes, the plain-name rewrite of escaped wildcards. The text
// is walked by characters of the client code page; the maximum never cuts
// a character in two.
void adjustForSearchPattern(const char* source, std::size_t length, szbufSQLCat& out, std::size_t maximum,
                            char escape, bool unescapeWildcards, bool stripQuotes, std::uint32_t codePage = 0);

// Prepares an identifier argument (metadata IDs on) from narrow text in the
// client code page: blanks off both ends, a name in double quotes taken
// between them with its case, any other name with its single-byte letters
// upper-cased (multi-byte characters stay as they are). A name of blanks
// only is empty.
void VerifyIDArg(const char* narrow, std::size_t length, std::string& out, std::uint32_t codePage = 0);

// The escape bytes of a host text parameter (LL, CP, CCSID, length, text)
// rewritten for the CJK EBCDIC CCSIDs whose backslash is not 0xE0; the
// double-byte characters between shift-out and shift-in are left alone.
void replaceBackSlash(unsigned char* parameter, std::size_t parameterBytes);

// Whether a host-encoded (EBCDIC) name needs delimiters: any character
// that is not an upper-case letter, a digit, or one of $ # @ _ (host bytes
// 0x5B 0x7B 0x7C 0x6D). Every character is looked at.
bool needsDelimiters(const unsigned char* name, std::size_t length);
// A name of one cell (trailing 0x40 ignored) written into `cell` of
// `width` bytes (0x40-filled by the caller): unchanged when blank or
// already delimited, else with 0x7F around it when it needs them. Returns
// the bytes written; a name that does not fit with its delimiters is
// copied without them, cut to the width.
std::size_t delimitName(const unsigned char* name, std::size_t length, unsigned char* cell, std::size_t width);
// In place: a name between 0x7F bytes (the last non-blank byte) moves to
// the front and the two freed bytes become 0x40.
void removeDelimiters(unsigned char* cell, std::size_t width);

// ---- SQL texts over the host's catalog views

// A catalog SQL text and the values bound to its markers, in order.
struct CatalogSql {
  std::wstring text;
  struct Bound {
    std::string value;          // client code page
    unsigned long columnSize;   // 130 schema, 128 others
    bool isNull = false;        // sent as NULL
  };
  std::vector<Bound> markers;
};

// "QSYS2" + separator + view, the separator "." for NAM 0 and "/" else.
std::wstring viewName(std::uint16_t naming, const wchar_t* view);
// Appends the comparison of a column with a prepared name: LIKE with the
// escape clause for a pattern, "=" otherwise; the name always goes as a
// bound marker, whatever the client code page (it is never written into
// the text).
void appendNameCondition(CatalogSql& sql, const wchar_t* column, const szbufSQLCat& name, bool schema,
                         bool asPattern);

// ---- the checked view of a catalog reply

struct ReplyField {
  std::uint32_t offset = 0;   // within a row
  std::uint32_t width = 0;    // bytes in the row
  std::uint16_t type = 0;     // host type, nullable bit cleared
  std::uint16_t ccsid = 0;
  const unsigned char* description = nullptr;  // the 64-byte field description
  // 100 is varying graphic text whose prefix counts bytes.
  bool varying() const {
    return type == 448 || type == 456 || type == 464 || type == 472 || type == 908 || type == 100;
  }
};

struct CatalogReply {
  const unsigned char* format = nullptr;
  std::uint32_t formatLength = 0;
  std::uint32_t fieldCount = 0;
  std::uint32_t recordLength = 0;
  std::uint32_t rows = 0;
  std::uint16_t indicatorSize = 0;
  std::uint16_t resultColumns = 0;
  const unsigned char* indicators = nullptr;  // null without indicators
  const unsigned char* rowData = nullptr;
  std::vector<ReplyField> fields;
  // The field's first indicator (null without indicators) and the distance
  // between two rows' indicators.
  const unsigned char* indicator(std::size_t field) const {
    return indicators == nullptr ? nullptr : indicators + field * indicatorSize;
  }
  std::uint32_t indicatorStride() const { return static_cast<std::uint32_t>(resultColumns) * indicatorSize; }
  const unsigned char* value(std::size_t field, std::uint32_t row) const {
    return rowData + std::uint64_t{row} * recordLength + fields[field].offset;
  }
};

// What a rebuild needs of one reply field.
struct FieldNeed {
  std::size_t field;        // index in data-format order
  std::uint32_t minWidth;   // at least this many bytes
  bool text;                // a text field: fixed or varying, each varying length checked per row
};

// Checks a catalog reply's data format (basic 0x380C only; the SX format is
// refused) and result data against their LLs and against each other: every
// description inside the format, every needed field present and inside the
// row, the rows and their indicators inside the result data, and the
// 2-byte length of every varying text field that is needed inside its
// field in every row. 0 (out filled; no result data or no rows gives
// rows 0) or 30187. Reads nothing outside the two parameters.
unsigned int checkCatalogReply(const ParameterPointers& pp, const std::vector<FieldNeed>& needs, CatalogReply& out);

// ---- the type table

struct TypeRow {
  const char* hostKey;       // ASCII form of the 13-byte EBCDIC key; null for rows 40 to 51
  const wchar_t* odbcName;
  std::int16_t sqlType;
  std::int32_t columnSize;
  std::int32_t bufferLength;
  std::int16_t digits;
  std::int16_t radix;
  std::int16_t datetimeSub;
  std::uint8_t bytesPerChar;
};
constexpr std::size_t kTypeRows = 52;
extern const TypeRow aTypeTable[kTypeRows];

// A TYPE_NAME value: a 2-byte big-endian byte length and up to 96 bytes of
// the platform's 4-byte wchar_t (CCSID 1234), in cells of 98 bytes.
constexpr std::size_t kTypeNameCell = 98;

// Maps a host type name (EBCDIC, the first compareLength bytes) with the
// column's CCSID and precision to a row of aTypeTable, writing TYPE_NAME
// into nameOut (kTypeNameCell bytes). Returns the row.
std::size_t calculateIndexAndFillInTypeName(const unsigned char* typeName, std::size_t compareLength,
                                            std::uint32_t ccsid, unsigned char* nameOut, std::int32_t precision,
                                            std::uint16_t translate, std::uint16_t reportTypes);
// Writes a wide name as a TYPE_NAME cell.
void writeTypeName(unsigned char* cell, const wchar_t* name);

// The constant result columns.
extern const CONST_COL_INFO kColumnsColumns[18];
extern const CONST_COL_INFO kSpecialColumnsColumns[8];
extern const CONST_COL_INFO kStatisticsColumns[13];

}  // namespace odbccat

// ---- SQLTables and the privilege functions

namespace odbccat {

// Statement kinds of the results of SQLTables and the privilege functions.
constexpr std::uint16_t kKindTables = 2;
constexpr std::uint16_t kKindTablePrivileges = 11;
constexpr std::uint16_t kKindColumnPrivileges = 12;

// The table-type bits of SQLTables; kAllTypes means no restriction.
enum TableType : unsigned int {
  kTypeTable = 0x01, kTypeView = 0x02, kTypeSynonym = 0x04, kTypeSystemTable = 0x08, kTypeAlias = 0x10,
  kTypeMaterialized = 0x20, kAllTypes = 64
};
// The bits of a table-type list: "" gives 0, "%" 63; names are split at
// blanks, commas and single quotes, except that a blank before a word that
// begins with Q or T continues the name; a name that is not one of the six
// type names (upper case, exactly) adds nothing.
unsigned int parseTableType(const char* text, std::size_t length);
// The selection code of a parsed mask; a mask the host cannot select by is
// made kAllTypes first (selection 1).
std::uint16_t tableTypeSelection(unsigned int& mask);

// The user's library list as the catalog texts insert it: each name in
// single quotes with every apostrophe doubled, separated by commas.
std::wstring quoteLibraryList(const std::vector<std::wstring>& names);

// What the SQL texts need of the connection.
struct CatalogTextOptions {
  std::uint16_t naming = 0;     // NAM
  std::uint16_t libraryView = 0;  // LIBVIEW
  std::uint16_t remarks = 0;    // REMARKS
  std::vector<std::wstring> libraries;  // the cached user library list
};

// The SQL texts of SQLTables and of the privilege functions. Every name of
// the caller goes as a bound marker; the library list is written as quoted
// literals, and an empty list matches no row.
CatalogSql schemaSqlText(const CatalogTextOptions& o);
std::wstring catalogSqlText(std::uint16_t naming, bool allCatalogs);
std::wstring typeSqlText(std::uint16_t naming);
CatalogSql tablesSqlText(const CatalogTextOptions& o, const szbufSQLCat& schema, const szbufSQLCat& table,
                         unsigned int mask, std::uint16_t selection);
CatalogSql tablePrivilegesSqlText(const CatalogTextOptions& o, const szbufSQLCat& schema, const szbufSQLCat& table);
CatalogSql columnPrivilegesSqlText(const CatalogTextOptions& o, const szbufSQLCat& schema, const szbufSQLCat& table,
                                   const szbufSQLCat& column);

// The constant result columns of SQLTables and of the privilege functions.
extern const CONST_COL_INFO kTablesColumns[5];
extern const CONST_COL_INFO kTablePrivilegesColumns[7];
extern const CONST_COL_INFO kColumnPrivilegesColumns[8];

// A search pattern given with no characters matches only an empty name,
// which nothing on the host has. isPatternArgument: the argument of this
// kind is a search pattern of the function; noNameMatches: the function's
// result without rows, nothing asked of the host.
bool isPatternArgument(int function, int kind);
unsigned int noNameMatches(STATEMENT_INFO& s, int function);

}  // namespace odbccat
