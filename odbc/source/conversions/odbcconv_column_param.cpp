// A parameter's record before its values are sent: the octet length of a
// fixed-length C type settled. (The distance between the values of a
// column-wise bound array and whether its CCSID mixes single- and
// double-byte characters are inline in odbcconv_column.hpp.)
#include "odbcconv_column.hpp"
#include "odbcconv_types.hpp"

void COLUMN_INFO::setBufLen() {
  if (odbcconv::isCTypeFixedLength(type)) iOctetLength_ = odbcconv::getCTypeLength(type);
}
