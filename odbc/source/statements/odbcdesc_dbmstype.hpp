#pragma once
// The DBMS type rows behind the type-dependent column fields: a code made
// from the host type (nullable bit cleared), plus 4096 for the FOR BIT DATA
// and CCSID 13488 forms and 8192 for the CCSID 1208 and 1200 forms; 4576
// and 8672 are the 4- and 8-byte floating-point types.
#include <cstddef>
#include <cstdint>

#include "conversions/odbcconv_column.hpp"

namespace odbcdesc {

struct DbmsRow {
  std::int32_t code;
  const wchar_t* name;
  std::int32_t nameBytes;  // 4 a character, without the terminator
  std::uint8_t quoted;     // literals are written between apostrophes
  std::uint8_t caseSensitive;
  std::uint8_t searchable;
  std::uint8_t zero;
};
constexpr std::size_t kDbmsRows = 44;

// The DBMS type code of a column; false for a host type the table does not
// describe.
bool dbmsTypeCode(std::int16_t hostType, std::uint16_t ccsid, std::uint32_t hostLength, std::uint32_t reportTypes,
                  std::int32_t& code);
// The row of a code: the first with that code, else the "UNKNOWN" row.
const DbmsRow& getDBMSRowByHostType(std::int32_t code);

// The type-information fields of a record (case sensitivity, searchability
// by type, type names, literal prefix and suffix). 0 or a message id.
unsigned int fieldInfo(const COLUMN_INFO& r, int field, void* value, SQLLEN bufferLength, unsigned long& outLength,
                       unsigned int reportTypes, ERROR_LIST_INFO& list);

}  // namespace odbcdesc
