#pragma once
// The driver's table of SQLGetInfo answers: one row per information type it
// knows, fixed texts and numbers. Rows whose answer depends on the
// connection are marked kState; the connection answers those itself.
#include <cstddef>
#include <cstdint>

namespace odbcinfo {

struct InfoRow {
  const wchar_t* text;   // kText: the answer, terminated
  std::uint32_t number;  // kText: bytes of the text without its terminator (4 a character); else the answer
  std::uint32_t kind;
};

constexpr std::uint32_t kText = 0;
constexpr std::uint32_t kNumber32 = 1;
constexpr std::uint32_t kNumber16 = 2;
constexpr std::uint32_t kState = 3;

constexpr std::size_t kInfoRows = 182;

// The text of SQL_SEARCH_PATTERN_ESCAPE's row. Named so that the catalog
// functions' own constant can be checked against it where it is compiled.
inline constexpr wchar_t kSearchPatternEscapeText[] = L"\\";

extern const InfoRow getinfotable[kInfoRows];

// The row of an information type: 0-172 as they are, 1750, 10000-10005 and
// 10021-10022 after them. False for every other type.
bool infoRow(std::uint32_t infoType, std::size_t& row);

// The escape character of search patterns as SQLGetInfo reports it for
// SQL_SEARCH_PATTERN_ESCAPE: the first character of that row's text, read
// from the table itself; 0 when the row holds no one-byte character.
char searchPatternEscape();

}  // namespace odbcinfo
