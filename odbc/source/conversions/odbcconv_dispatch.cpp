// The two dispatchers: pre-step, member and post-step, chosen by host row and
// C column with two table look-ups and no search.
#include <sqlext.h>

#include "odbcconv.hpp"
#include "odbcconv_tables.hpp"
#include "odbcconv_column.hpp"
#include "odbcconv_context.hpp"

namespace {
// Runs each conversion as three table look-ups: a pre-step chosen by the source type, a member
// chosen by the source and target pair, and a post-step chosen by the target type. Both directions
// have this shape, but only the way from host to C may first lower the target length. The member's
// result is not tested before the post-step, so the post-step also runs after a failed conversion,
// and that result is what the caller receives.
constexpr int kDecFloatRow = 29;
}

// Besides returning a length, option 1 sets the application column's precision, which the member
// called afterwards receives.
SQLLEN effectiveTargetLength(ConversionContext& context, int hostRow, std::int16_t cType, SQLLEN targetLength,
                             const COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn) {
  if (hostRow != kDecFloatRow) return targetLength;
  // Stays -1 when no cap applies: another option value, or option 1 with a host length other than
  // 8 or 16.
  SQLLEN length = -1;
  switch (context.options().MAPDECIMALFLOATDESCRIBE) {
    case 1:
      if (hostColumn.length == 8) {
        appColumn.precision = 16;
        length = 24;
      } else if (hostColumn.length == 16) {
        appColumn.precision = 34;
        length = 43;
      }
      break;
    case 3:
      length = 16;
      break;
    default:
      break;
  }
  if (length < 0) return targetLength;
  // The caps count characters, and a wide character takes two bytes: 24 becomes 48, 43 becomes 86.
  if (cType == SQL_C_WCHAR) length *= 2;
  // The caller's buffer bounds what may be written, whatever the option says.
  return length < targetLength ? length : targetLength;
}

unsigned int odbcConvSQLtoC(ConversionContext& context, std::int16_t hostType, std::int16_t cType,
                            const unsigned char* source, unsigned char* target, SQLLEN sourceLength,
                            SQLLEN targetLength, COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn, SQLLEN& outLength) {
  return odbcConvSQLtoC(context, conversionRoute(hostType, hostColumn, cType), cType, source, target, sourceLength,
                        targetLength, hostColumn, appColumn, outLength);
}

unsigned int odbcConvSQLtoC(ConversionContext& context, ConversionRoute route, std::int16_t cType,
                            const unsigned char* source, unsigned char* target, SQLLEN sourceLength,
                            SQLLEN targetLength, COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn, SQLLEN& outLength) {
  const int row = route.row;
  const int column = route.column;
  // The member and the post-step both get this length, not the caller's.
  const SQLLEN length = effectiveTargetLength(context, row, cType, targetLength, hostColumn, appColumn);
  hostColumn.deliveredWhole = false;  // until a step takes this value whole
  arrayPreConvertSQLVELK[static_cast<std::size_t>(row)](context, source, sourceLength, hostColumn);
  // Host rows are the major index here; arrayCtoSQL is laid out the other way round, by C column
  // first.
  const unsigned int result = arraySQLtoC[static_cast<std::size_t>(row * kCColumns + column)](
      context, source, target, sourceLength, length, hostColumn, appColumn, outLength);
  arrayPostConvertC[static_cast<std::size_t>(column)](context, target, length, appColumn, outLength);
  return result;
}

// The target length goes through unchanged, as no describe option applies in this direction.
unsigned int odbcConvCtoSQL(ConversionContext& context, std::int16_t cType, std::int16_t hostType,
                            const unsigned char* source, unsigned char* target, SQLLEN sourceLength,
                            SQLLEN targetLength, COLUMN_INFO& appColumn, COLUMN_INFO& hostColumn, SQLLEN& outLength) {
  const int column = internalCtype(cType);
  const int row = internalSQLVELKtype(hostType, hostColumn);
  arrayPreConvertC[static_cast<std::size_t>(column)](context, source, sourceLength, appColumn);
  const unsigned int result = arrayCtoSQL[static_cast<std::size_t>(column * kHostRows + row)](
      context, source, target, sourceLength, targetLength, appColumn, hostColumn, outLength);
  arrayPostConvertSQLVELK[static_cast<std::size_t>(row)](context, target, targetLength, hostColumn, outLength);
  return result;
}
