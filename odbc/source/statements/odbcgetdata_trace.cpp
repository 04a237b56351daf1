/*
 * Writes the trace line for one SQLGetData call from the tracer's destructor. The tracer keeps the
 * addresses of the return code, target and indicator, not their contents, so write() prints what
 * the call left there, and all three must stay valid until then.
 */
#include "statements/odbcgetdata_trace.hpp"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/trace/trace_format.hpp"
#include "frame/odbcattrnames.hpp"
#include "frame/odbcmsgids.hpp"

namespace {
// Bytes of a value shown in the line at most.
constexpr long kShown = 64;
}  // namespace

void ScopeGetDataTracer::write() const noexcept {
  try {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "odbcGetData" << "  Row: " << toDec(row_) << " Col: " << toDec(column_)
           << "  ConciseType: " << odbcattrnames::getStringForOdbcCType(cType_);
    // Indicator and target are read only for return code 0 or a warning; after an error they may
    // hold nothing the call wrote.
    const bool handedOut = *rc_ == 0 || odbcmsg::isWarning(*rc_);
    if (indicator_ != nullptr && handedOut) {
      record << "  Indicator/Length: " << toDec(*indicator_);
      if (*indicator_ < 0) record << " " << odbcattrnames::getStringForIndicatorOctetLength(*indicator_);
    }
    const bool isNull = indicator_ != nullptr && handedOut && *indicator_ == SQL_NULL_DATA;
    record << (isNull ? "  NULL" : "  VALID");
    if (handedOut && !isNull && target_ != nullptr && bufferLength_ > 0) {
      long bytes = std::min(bufferLength_, kShown);
      // With a 100-byte buffer and an indicator of 10, the 64 bytes are cut to 10.
      if (indicator_ != nullptr && *indicator_ >= 0) bytes = std::min<long>(bytes, *indicator_);
      if (cType_ == SQL_C_CHAR) {
        record << "  Target: " << std::string(target_, strnlen(target_, static_cast<std::size_t>(bytes))).c_str();
      } else {
        record << "  Target: " << toHexStr(target_, static_cast<std::size_t>(bytes));
      }
    }
    record << std::endl;
  } catch (...) {
    // A trace line never fails the call it describes.
  }
}
