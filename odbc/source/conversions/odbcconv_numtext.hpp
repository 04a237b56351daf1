#pragma once
// Numeric text into an application's character buffer: the one rule every
// family follows when it delivers a number as SQL_C_CHAR or SQL_C_WCHAR.
#include <sql.h>

#include <cstddef>

struct ConversionContext;

namespace odbcconv {

// `text` (an optional '-', digits, one point '.' or ',', digits, an optional
// exponent) into an SQL_C_CHAR buffer, or an SQL_C_WCHAR one (`wide`: each
// character a 16-bit unit in the client's byte order), of targetLength bytes
// with its terminator. outLength is the whole text's length in bytes (its
// terminator not counted), also when it was cut.
// - The text and its terminator fit: written, 0.
// - They do not, but the sign, the integer digits and any exponent do: as
//   many fraction digits as fit are kept (a point left bare goes), the text is
//   terminated, warning 30016 (01004) is posted, 0.
// - Not even those fit: nothing is written, 30018 (22003) is posted with the
//   column number and returned.
// A null target or one without room for a terminator receives nothing and
// only learns the length (warning 30016).
unsigned int numericTextToC(ConversionContext& context, const char* text, std::size_t length, bool wide,
                            unsigned char* target, SQLLEN targetLength, SQLLEN& outLength);

}  // namespace odbcconv
