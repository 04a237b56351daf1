#pragma once
// SQLGetInfo on a connection (odbcinfo.cpp): the driver's table answers most
// types; the connection's keywords, attributes, host link and system object
// answer the rest.
#include <sql.h>

#include <cstdint>
#include <string>

class CONNECT_INFO;

namespace odbcinfo {

// One answer of SQLGetInfo: a text (wide) or a 16- or 32-bit number.
struct InfoValue {
  enum Kind { kText, kNumber32, kNumber16 } kind = kText;
  std::uint32_t number = 0;
  std::wstring text;
};

// The answer to an information type: 0, 30045 (no such type), 30013 (a type
// the open connection answers, asked of one that is not open) or 30058 (not
// answered yet); the error is stored on the connection.
unsigned int infoValue(CONNECT_INFO& c, std::uint32_t infoType, InfoValue& out);
// The wide twin's work: text in 4-byte characters, lengths in bytes.
unsigned int getInfo(CONNECT_INFO& c, std::uint32_t infoType, void* buffer, std::uint32_t bufferLength,
                     SQLSMALLINT* lengthOut);

}  // namespace odbcinfo
