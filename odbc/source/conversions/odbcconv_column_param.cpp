// A parameter's record before its values are sent: the octet length
// settled, the distance between the values of a column-wise bound array, and
// whether its CCSID mixes single- and double-byte characters.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "odbcconv_column.hpp"
#include "odbcconv_types.hpp"

namespace {

// An octet length or indicator `bytes` past `base`. Row-wise binding may put
// it on any byte, so it is read byte for byte; false (value untouched)
// without a base.
bool readLengthSlot(const SQLLEN* base, std::uint64_t bytes, SQLLEN& value) {
  if (base == nullptr) return false;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(base) + bytes, sizeof value);
  return true;
}

bool indicatesNull(const SQLLEN* base, std::uint64_t bytes) {
  SQLLEN value = 0;
  return readLengthSlot(base, bytes, value) && value == SQL_NULL_DATA;
}

// SQL_DATA_AT_EXEC or SQL_LEN_DATA_AT_EXEC(n).
bool asksDataAtExec(SQLLEN value) { return value == SQL_DATA_AT_EXEC || value <= SQL_LEN_DATA_AT_EXEC_OFFSET; }

}  // namespace

unsigned int COLUMN_INFO::setBufLen(ERROR_LIST_INFO& list, std::uint32_t parameter, std::uint64_t bindOffset) {
  if (nullGiven) return 0;
  if (odbcconv::isCTypeFixedLength(type)) {
    iOctetLength_ = odbcconv::getCTypeLength(type);
    return 0;
  }
  if (!fOctetLenSetByDriver_) return 0;
  if (!odbccolumn::isTextCType(type) && type != SQL_C_BINARY) return 0;
  SQLLEN octets = SQL_NTS;
  readLengthSlot(octetLengthPtr, bindOffset, octets);
  if (octets == SQL_NTS) {
    iOctetLength_ = static_cast<std::int64_t>(odbccolumn::textLength(dataAtExecBuffer != nullptr ? dataAtExecBuffer : dataPtr,
                                                         type == SQL_C_WCHAR ? SQL_C_WCHAR : SQL_C_CHAR,
                                                         dataAtExecBuffer != nullptr ? dataAtExecCapacity : -1));
  } else if (asksDataAtExec(octets) || octets >= 0) {
    // The driver set the length because it gathered the value in parts: the
    // value is as long as its parts, also when an octet length kept apart
    // from the indicator that asked for them says otherwise (0 included).
    iOctetLength_ = dataAtExecBuffer != nullptr ? ulDataLen_ : 0;
  } else if (!indicatesNull(indicatorPtr, bindOffset)) {
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << (type == SQL_C_BINARY ? "setBufLen case C_BINARY OctetLen: " : "setBufLen case C_CHAR OctetLen: ")
             << static_cast<long long>(octets) << " Parameter " << parameter << " iOctetLength_ " << iOctetLength_
             << std::endl;
    }
    return list.fail(odbcmsg::kInvalidBufferLength, parameter);
  }
  return 0;
}
