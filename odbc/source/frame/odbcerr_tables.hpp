#pragma once
// The two tables behind every diagnostic: driver message number to SQLSTATE
// and ranks (aStateTable), and host SQLCODE to driver message and SQLSTATE
// (CodeMap).
#include <cstddef>
#include <cstdint>

namespace odbcerr {

struct StateRow {
  std::uint32_t id;
  std::uint8_t warningRank;  // rank of the record when it was stored as a warning
  std::uint8_t errorRank;    // rank when stored as an error
  const char* state3;        // SQLSTATE reported to ODBC 3 applications
  const char* state2;        // SQLSTATE reported to ODBC 2 applications
};

struct CodeRow {
  std::int16_t sqlcode;
  std::uint16_t id;
  const char* state3;
  const char* state2;
};

extern const StateRow aStateTable[];
extern const std::size_t aStateTableSize;
extern const CodeRow CodeMap[];
extern const std::size_t CodeMapSize;

// The row of a driver message number (without the warning bit). A number the
// table does not hold gets the general-error row (HY000/S1000).
const StateRow& stateRowFor(std::uint32_t id);
// The row of a host SQLCODE, or null.
const CodeRow* codeRowFor(std::int32_t sqlcode);

}  // namespace odbcerr
