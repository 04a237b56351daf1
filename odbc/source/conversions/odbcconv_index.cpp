// The index functions of the dispatch (odbcconv.hpp holds the two that run
// for every value).
#include <sqlext.h>

#include <array>
#include <cstdint>

#include "odbcconv.hpp"
#include "odbcconv_column.hpp"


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
