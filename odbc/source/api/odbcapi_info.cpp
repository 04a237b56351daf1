// SQLGetInfo in its three forms: the wide twin copies text answers in 4-byte
// characters; the narrow and UTF-16 forms write the same answer in their own
// unit, cut on whole characters and terminated, with the whole length in bytes.
#include <cstring>

#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "connection/odbcconn.hpp"
#include "catalog/odbcinfo.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"

namespace odbcapi {
namespace {

// The narrow and UTF-16 forms: lengths in bytes of their own unit.
template <class Unit>
unsigned int infoInForm(CONNECT_INFO& c, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                        SQLSMALLINT* length) {
  odbcinfo::InfoValue answer;
  const unsigned int rc = odbcinfo::infoValue(c, type, answer);
  if (rc != 0) return rc;
  SQLSMALLINT scratch = 0;
  if (length == nullptr) length = &scratch;
  if (answer.kind == odbcinfo::InfoValue::kNumber32) {
    *length = 4;
    if (value != nullptr) std::memcpy(value, &answer.number, 4);
    return 0;
  }
  if (answer.kind == odbcinfo::InfoValue::kNumber16) {
    *length = 2;
    const std::uint16_t n = static_cast<std::uint16_t>(answer.number);
    if (value != nullptr) std::memcpy(value, &n, 2);
    return 0;
  }
  // A UTF-16 buffer holds whole units: an odd byte count names none.
  if (bufferLength < 0 || (sizeof(Unit) == 2 && value != nullptr && bufferLength % 2 != 0)) {
    return c.errList.fail(odbcmsg::kInvalidBufferLength);
  }
  const std::size_t units = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) / sizeof(Unit) : 0;
  odbctext::Put put;
  if constexpr (sizeof(Unit) == 1) {
    put = odbctext::putNarrow(answer.text, static_cast<char*>(value), value != nullptr ? units : 0);
  } else {
    put = odbctext::putUtf16(answer.text, static_cast<SQLWCHAR*>(value), value != nullptr ? units : 0);
  }
  const std::size_t bytes = put.fullUnits * sizeof(Unit);
  *length = static_cast<SQLSMALLINT>(bytes > 32767 ? 32767 : bytes);
  if (value != nullptr && put.truncated) c.errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  return 0;
}

}  // namespace

SQLRETURN cow_SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                         SQLSMALLINT* length) noexcept {
  return odbcentry::call("odbcapi.SQLGetInfo", dbc, kKindDbc, [&](odbcObject& object) {
    // The application's signed length, widened with its sign.
    const auto widened = static_cast<std::uint32_t>(static_cast<std::int32_t>(bufferLength));
    return odbcinfo::getInfo(static_cast<CONNECT_INFO&>(object), type, value, widened, length);
  });
}

SQLRETURN SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                     SQLSMALLINT* length) noexcept {
  return odbcentry::call("odbcapi.SQLGetInfo", dbc, kKindDbc, [&](odbcObject& object) {
    return infoInForm<char>(static_cast<CONNECT_INFO&>(object), type, value, bufferLength, length);
  });
}

SQLRETURN SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                      SQLSMALLINT* length) noexcept {
  return odbcentry::call("odbcapi.SQLGetInfoW", dbc, kKindDbc, [&](odbcObject& object) {
    return infoInForm<SQLWCHAR>(static_cast<CONNECT_INFO&>(object), type, value, bufferLength, length);
  });
}

}  // namespace odbcapi
