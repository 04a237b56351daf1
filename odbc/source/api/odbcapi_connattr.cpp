// SQLSetConnectAttr and SQLGetConnectAttr in their three forms. The wide
// twin takes and returns 4-byte characters; the narrow and UTF-16 forms
// convert the text attributes, with lengths in bytes of their own unit.
#include <cstring>

#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"

namespace odbcapi {
namespace {

// Carries connection attributes between the application's text form and the connection's wide
// text. Setting relies on this list: an attribute named here is converted and any other value
// passes through untouched, so a text attribute left out would arrive in the application's own
// units. Getting does not use the list but goes by the kind of value the connection returns. The
// wide twins skip the conversion helpers and call the connection directly.
bool isTextAttribute(SQLINTEGER a) {
  switch (a) {
    case SQL_ATTR_TRANSLATE_LIB: case SQL_ATTR_CURRENT_CATALOG: case 1281: case 1282: case 1283: case 1284:
    case 2100: case 2101: case 2110: case 2111: case 2143: case 2148: case 2511:
      return true;
    default:
      return false;
  }
}

template <class Unit>
std::wstring textOfForm(const void* value, SQLINTEGER length) {
  const auto* p = static_cast<const Unit*>(value);
  std::size_t units = 0;
  // Length 0 is treated like SQL_NTS, so the text must then end in a zero unit.
  if (length == SQL_NTS || length == 0) {
    while (p[units] != 0) ++units;
  } else if (length > 0) {
    // Bytes become whole units: 7 bytes of UTF-16 give 3 units, and the odd byte is dropped.
    units = static_cast<std::size_t>(length) / sizeof(Unit);
  }
  if constexpr (sizeof(Unit) == 1) {
    return odbctext::toWide(reinterpret_cast<const char*>(p), units);
  } else {
    return odbctext::fromUtf16(reinterpret_cast<const SQLWCHAR*>(p), units);
  }
}

template <class Unit>
SQLRETURN setInForm(const char* name, SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  return odbcentry::call(name, dbc, kKindDbc, [&](odbcObject& object) {
    auto& c = static_cast<CONNECT_INFO&>(object);
    // A null value has no text to convert, so it goes on as null even for a text attribute.
    if (!isTextAttribute(attribute) || value == nullptr) return c.setConnectAttr(attribute, value, length);
    std::wstring text = textOfForm<Unit>(value, length);
    // The length is in bytes of wchar_t: 5 characters of 4 bytes are passed as 20.
    return c.setConnectAttr(attribute, text.data(), static_cast<long>(text.size() * sizeof(wchar_t)));
  });
}

template <class Unit>
SQLRETURN getInForm(const char* name, SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                    SQLINTEGER* length) {
  return odbcentry::call(name, dbc, kKindDbc, [&](odbcObject& object) -> unsigned int {
    auto& c = static_cast<CONNECT_INFO&>(object);
    CONNECT_INFO::AttrValue v;
    const unsigned int rc = c.connectAttrValue(attribute, v);
    if (rc != 0) return rc;
    SQLINTEGER scratch = 0;
    // Lets the code below store the length without testing for null each time.
    if (length == nullptr) length = &scratch;
    if (v.kind != CONNECT_INFO::AttrValue::kText) {
      const std::size_t bytes = v.kind == CONNECT_INFO::AttrValue::kNumber64 ? 8 : 4;
      // Copying from a 32-bit variable gives the low half of the number on either byte order.
      const auto n32 = static_cast<std::uint32_t>(v.number);
      if (value != nullptr) std::memcpy(value, bytes == 8 ? static_cast<const void*>(&v.number) : &n32, bytes);
      *length = static_cast<SQLINTEGER>(bytes);
      return 0;
    }
    // Tested only for text: numbers have returned by now, so a negative marker such as
    // SQL_IS_INTEGER does them no harm.
    if (bufferLength < 0) {
      return c.errList.fail(odbcmsg::kInvalidBufferLength);
    }
    // An 11-byte buffer holds 5 UTF-16 units. A null buffer has room for none, yet the full length
    // is still reported.
    const std::size_t units = value != nullptr && bufferLength > 0 ? static_cast<std::size_t>(bufferLength) / sizeof(Unit) : 0;
    odbctext::Put put;
    if constexpr (sizeof(Unit) == 1) {
      put = odbctext::putNarrow(v.text, static_cast<char*>(value), units);
    } else {
      put = odbctext::putUtf16(v.text, static_cast<SQLWCHAR*>(value), units);
    }
    *length = static_cast<SQLINTEGER>(put.fullUnits * sizeof(Unit));
    // A null buffer is a question about the length, so it brings no truncation warning.
    if (value != nullptr && put.truncated) c.errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
    return 0;
  });
}

}  // namespace

SQLRETURN cow_SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept {
  return odbcentry::call("odbcapi.SQLSetConnectAttr", dbc, kKindDbc, [&](odbcObject& object) {
    return static_cast<CONNECT_INFO&>(object).setConnectAttr(attribute, value, length);
  });
}
SQLRETURN SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept {
  return setInForm<char>("odbcapi.SQLSetConnectAttr", dbc, attribute, value, length);
}
SQLRETURN SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) noexcept {
  return setInForm<SQLWCHAR>("odbcapi.SQLSetConnectAttrW", dbc, attribute, value, length);
}
SQLRETURN cow_SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                                SQLINTEGER* length) noexcept {
  return odbcentry::call("odbcapi.SQLGetConnectAttr", dbc, kKindDbc, [&](odbcObject& object) {
    long out = 0;
    const unsigned int rc = static_cast<CONNECT_INFO&>(object).getConnectAttr(attribute, value, bufferLength, out);
    // The application's length is left alone when the call fails.
    if (rc == 0 && length != nullptr) *length = static_cast<SQLINTEGER>(out);
    return rc;
  });
}
SQLRETURN SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                            SQLINTEGER* length) noexcept {
  return getInForm<char>("odbcapi.SQLGetConnectAttr", dbc, attribute, value, bufferLength, length);
}
SQLRETURN SQLGetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER bufferLength,
                             SQLINTEGER* length) noexcept {
  return getInForm<SQLWCHAR>("odbcapi.SQLGetConnectAttrW", dbc, attribute, value, bufferLength, length);
}

}  // namespace odbcapi
