// The two index functions of the dispatch: host type code to table row and
// ODBC C type code to table column, each one table look-up.
#include <sqlext.h>

#include <array>
#include <cstdint>

#include "odbcconv.hpp"
#include "odbcconv_column.hpp"

namespace {

// Host rows by type code / 4 (codes up to 2455).
constexpr std::size_t kHostKeys = 2456 / 4;
struct HostCode {
  int code;
  int row;
};
constexpr HostCode kHostCodes[] = {
    {452, 1},  {448, 2},  {456, 3},  {468, 4},  {464, 5},  {472, 6},  {500, 7},   {496, 9},   {492, 11},
    {484, 12}, {488, 13}, {480, 14}, {404, 15}, {960, 16}, {408, 17}, {964, 18},  {412, 19},  {968, 20},
    {384, 21}, {388, 22}, {392, 23}, {396, 24}, {904, 25}, {912, 26}, {908, 27},  {100, 28},  {996, 29},
    {988, 30}, {2452, 31}, {2436, 32}};

constexpr std::array<std::uint8_t, kHostKeys> buildHostRows() {
  std::array<std::uint8_t, kHostKeys> rows{};
  for (const HostCode& h : kHostCodes) rows[static_cast<std::size_t>(h.code / 4)] = static_cast<std::uint8_t>(h.row);
  return rows;
}
constexpr std::array<std::uint8_t, kHostKeys> kHostRowByKey = buildHostRows();

// C columns by C type code + 28 (codes -28 to 93).
constexpr int kLowestCType = -28;
constexpr int kHighestCType = 93;
struct CCode {
  int code;
  int column;
};
constexpr CCode kCCodes[] = {
    {SQL_C_CHAR, 1},     {SQL_C_WCHAR, 2},    {SQL_C_BIT, 3},      {SQL_C_NUMERIC, 4},   {SQL_C_STINYINT, 5},
    {SQL_C_UTINYINT, 6}, {SQL_C_TINYINT, 7},  {SQL_C_SSHORT, 8},   {SQL_C_USHORT, 9},    {SQL_C_SHORT, 10},
    {SQL_C_SLONG, 11},   {SQL_C_ULONG, 12},   {SQL_C_LONG, 13},    {SQL_C_SBIGINT, 14},  {SQL_C_UBIGINT, 15},
    {SQL_C_FLOAT, 16},   {SQL_C_DOUBLE, 17},  {SQL_C_BINARY, 18},  {SQL_C_TYPE_DATE, 19}, {SQL_C_TYPE_TIME, 20},
    {SQL_C_TYPE_TIMESTAMP, 21}};

constexpr std::array<std::uint8_t, kHighestCType - kLowestCType + 1> buildCColumns() {
  std::array<std::uint8_t, kHighestCType - kLowestCType + 1> columns{};
  for (const CCode& c : kCCodes) columns[static_cast<std::size_t>(c.code - kLowestCType)] = static_cast<std::uint8_t>(c.column);
  return columns;
}
constexpr std::array<std::uint8_t, kHighestCType - kLowestCType + 1> kCColumnByCode = buildCColumns();

}  // namespace

int internalSQLVELKtype(std::int16_t hostType, const COLUMN_INFO& hostColumn) {
  if (hostType < 0) return 0;
  const std::size_t key = static_cast<std::size_t>(hostType) / 4;
  if (key >= kHostKeys) return 0;
  const int row = kHostRowByKey[key];
  // SMALLINT and INTEGER with a scale are decimals of their own row.
  if ((row == 7 || row == 9) && hostColumn.scale != 0) return row + 1;
  return row;
}

bool hasLengthPrefix(std::int16_t hostType, int& prefixBytes, int& unitBytes) {
  // As the rows' pre-steps read them.
  switch (internalSQLVELKtype(hostType, COLUMN_INFO{})) {
    case 2: case 3: case 24: case 25: case 27: case 28: prefixBytes = 2; unitBytes = 1; return true;
    case 5: case 6: prefixBytes = 2; unitBytes = 2; return true;
    case 15: case 17: case 30: prefixBytes = 4; unitBytes = 1; return true;
    case 19: prefixBytes = 4; unitBytes = 2; return true;
    default: return false;
  }
}

int internalCtype(std::int16_t cType) {
  if (cType < kLowestCType || cType > kHighestCType) return 0;
  return kCColumnByCode[static_cast<std::size_t>(cType - kLowestCType)];
}
