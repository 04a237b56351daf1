// The outputs of a CALL: the procedure's return value from the SQLCA and the
// output and input/output parameters from the reply's result data, moved
// into the application's buffers. Everything is read inside the reply's
// parameters (their LL bounds each read, 30187 otherwise), and nothing is
// written past an application buffer's octet length.
#include <algorithm>
#include <vector>

#include "base/util/byte_order.hpp"
#include "conversions/odbcconv.hpp"
#include "conversions/odbcconv_types.hpp"
#include "statements/odbcexec.hpp"
#include "frame/odbcmsgids.hpp"
#include "datastream/odbcreq.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using namespace odbcexec;
using tqz::base::getU16BE;
using tqz::base::getU32BE;

namespace {

// A warning does not count as an error, so prmOutput carries on past one and hands it back at the
// end.
bool isError(unsigned int rc) { return rc != 0 && !odbcmsg::isWarning(rc); }

// Offsets in the result data parameter (from its LL).
constexpr std::uint64_t kIndicatorSize = 14;
constexpr std::uint64_t kColumnCount = 16;
// The indicators start here and the row follows them directly: 3 columns with 2-byte indicators
// put the row at 26 + 6 = 32.
constexpr std::uint64_t kIndicators = 26;

// Bytes of a value's length prefix and of one unit the prefix counts.
void prefixOf(std::int16_t hostType, std::uint64_t& prefix, std::uint64_t& unit) {
  // A type without a prefix gets 0 and its field is taken whole. A DBCLOB prefix counts two-byte
  // units, so a count of 5 stands for 4 + 5 * 2 = 14 bytes in all.
  switch (hostType) {
    case kVarchar: case kLongVarchar: case kVarbinary: case kDatalink: case kRowid: prefix = 2; unit = 1; return;
    case kVargraphic: case kLongVargraphic: prefix = 2; unit = 2; return;
    case kBlob: case kClob: case kXml: prefix = 4; unit = 1; return;
    case kDbclob: prefix = 4; unit = 2; return;
    default: prefix = 0; unit = 1; return;
  }
}

void traceOutput(std::uint32_t number, std::int16_t cType, SQLLEN indicator, SQLLEN target, SQLLEN out,
                 unsigned int rc) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << "prmOutput" << " - Row: " << toDec(0) << "  Param: " << toDec(number) << "  ConciseType: " << toDec(cType)
         << "  Indicator: val " << toDec(static_cast<long long>(indicator)) << "  Target: size "
         << toDec(static_cast<long long>(target)) << ", ret " << toDec(static_cast<long long>(out)) << " (rc) "
         << toDec(rc) << std::endl;
}

}  // namespace

// Works in passes: pick the bound output parameters, find each one's bytes in the result data or
// fetch its LOB, then convert. The result is 0, the last warning met, or the first error. An error
// during conversion ends the work there, and values delivered before it stay in the application's
// buffers.
unsigned int STATEMENT_INFO::prmOutput() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcexec.prmOutput");
  ParameterPointers& pp = currentReply();
  DESCRIPTOR_INFO& app = apd();
  DESCRIPTOR_INFO& imp = ipd();
  const std::uint64_t bindOffset = app.bindOffsetPtr != nullptr ? *app.bindOffsetPtr : 0;
  // Record numbers start at 1 and are used in both descriptors, so the smaller count is the
  // highest number that may be indexed.
  const std::uint64_t records = std::min<std::uint64_t>(app.records.count, imp.records.count);
  auto malformed = [&](const char* why) {
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "prmOutput: " << why << std::endl;
    }
    currentRow = kNone;
    currentColumn = kNone;
    // The code goes through rc, not straight out, because the trace object holds rc's address.
    return rc = errList.fail(odbcmsg::kMalformedReply);
  };
  // The target of a value: its buffer size (the C type's own for a fixed
  // type; 0 when the application gave none) and the value written.
  auto deliver = [&](std::uint32_t number, COLUMN_INFO& a, COLUMN_INFO& p, std::int16_t hostType,
                     const unsigned char* source, std::uint64_t sourceLength) -> unsigned int {
    const std::int16_t cType = a.type;
    SQLLEN room = 0;
    if (odbcconv::isCTypeFixedLength(cType)) room = static_cast<SQLLEN>(odbcconv::getCTypeLength(cType));
    else if (a.iOctetLength_ > 0) room = static_cast<SQLLEN>(a.iOctetLength_);
    auto* target = static_cast<unsigned char*>(a.dataPtr) + bindOffset;
    SQLLEN out = 0;
    currentRow = 0;
    currentColumn = number;
    // Both counters restart from zero, so a count left by an earlier read does not shift where
    // this value begins.
    a.bytesReturned = 0;
    p.bytesReturned = 0;  // the host side counts what a piecewise read handed out
    const unsigned int converted = odbcConvSQLtoC(*this, hostType, cType, source, target,
                                                  static_cast<SQLLEN>(sourceLength), room, p, a, out);
    traceOutput(number, cType, 0, room, out, converted);
    // On an error neither the indicator nor the length is touched.
    if (isError(converted)) return converted;
    // The indicator is set before the length on purpose. An application may bind one variable for
    // both, and then the length has to be what remains: a 12-byte value leaves 12 there, not 0.
    if (const odbcappbuf::LengthSlot ind = paramIndicatorAt(a, 0)) ind.set(0);
    if (const odbcappbuf::LengthSlot len = paramOctetLengthAt(a, 0)) len.set(out);
    return converted;
  };
  auto isOutput = [](const COLUMN_INFO& a, const COLUMN_INFO& p) {
    // The implementation record decides the direction; the application record is asked only when
    // that one holds 0.
    const std::uint16_t direction = p.parameterType != 0 ? p.parameterType : a.parameterType;
    return direction == SQL_PARAM_OUTPUT || direction == SQL_PARAM_INPUT_OUTPUT;
  };

  // Everything is checked before anything is written: a broken reply leaves
  // the application's buffers as they were.
  const bool returnValue = returnValueMarker && records >= 1 && app.records[1].dataPtr != nullptr;
  std::uint32_t returned = 0;
  // The SQLCA is consulted only when the return value has a marker and a bound buffer, so a reply
  // without one does no harm to other calls.
  if (returnValue && !odbcreq::sqlcaU32(pp.sqlca, odbcreq::kSqlcaErrd1, returned)) {
    return malformed("no SQLCA for the return value");
  }
  const std::uint32_t first = firstSentParameter();
  const std::uint32_t sent = sentParameterCount();
  struct Value {
    std::uint32_t number;
    std::int16_t hostType;
    const unsigned char* field;  // null: NULL
    std::uint64_t length;
    std::size_t lobIndex = 0;    // a locator's value: 1 + its index in lobValues
  };
  std::vector<Value> values;
  std::vector<std::vector<unsigned char>> lobValues;
  // Here j is the position among the sent parameters and first + j the record number. Inputs and
  // unbound outputs are skipped but still occupy their column in the reply, so the number is kept
  // to find the right indicator later.
  for (std::uint32_t j = 0; j < sent && first + j <= records; ++j) {
    COLUMN_INFO& a = app.records[first + j];
    COLUMN_INFO& p = imp.records[first + j];
    if (a.dataPtr == nullptr || !isOutput(a, p)) continue;
    // The type buildXParamFormat put into the marker format comes first, as it can differ from
    // sqlType: a date may have been sent as text.
    const std::int16_t hostType = p.sendType != 0 ? p.sendType : p.sqlType;
    if (hostType == kType2452) continue;
    values.push_back({first + j, hostType, nullptr, 0});
  }
  const unsigned char* data = pp.resultData;
  std::uint64_t ll = 0;
  std::uint64_t indicatorSize = 0;
  std::uint64_t columns = 0;
  // Result data is demanded only when some output is bound to receive it.
  if (!values.empty()) {
    if (data == nullptr) return malformed("no result data for the output parameters");
    ll = ParameterPointers::ll(data);
    // This check has to come before the reads at offsets 14 and 16, which it covers.
    if (ll < kIndicators) return malformed("result data too short");
    indicatorSize = getU16BE(data + kIndicatorSize);
    columns = getU16BE(data + kColumnCount);
    // A column count of 0 means the reply has no indicators: no value is then taken as NULL and
    // the row begins at offset 26.
    if (columns != 0 && (indicatorSize < 2 || columns < sent || kIndicators + indicatorSize * columns > ll)) {
      return malformed("indicators do not fit the result data");
    }
  }
  const std::uint64_t rowAt = kIndicators + indicatorSize * columns;
  for (Value& v : values) {
    const COLUMN_INFO& p = imp.records[v.number];
    if (columns != 0) {
      // A value skipped here keeps its null field, which the delivery loop reads as NULL.
      const std::uint64_t j = v.number - first;
      // Any negative indicator is NULL, as in a fetched block.
      if (static_cast<std::int16_t>(getU16BE(data + kIndicators + indicatorSize * j)) < 0) continue;
    }
    // The host length set by buildXParamFormat includes the length prefix, so it is the full width
    // of the field in the row.
    const std::uint64_t fieldLength = p.hostLength != 0 ? p.hostLength : p.length;
    const std::uint64_t at = rowAt + p.rowOffset;
    // Testing at first keeps ll - at from wrapping. With ll 40 and a value at 32, a field of 8
    // bytes passes and one of 9 is refused.
    if (at > ll || fieldLength > ll - at) return malformed("a value lies past the result data");
    if (isLocatorType(v.hostType)) {
      // The value stays on the host: the row holds its locator, read here
      // whole before anything is written.
      if (fieldLength < 4) return malformed("a locator field shorter than 4 bytes");
      const unsigned int read = readOutputLob(getU32BE(data + at), v.hostType, lobValues);
      if (read != 0) {
        currentRow = kNone;
        currentColumn = kNone;
        return rc = read;
      }
      // From here on the value counts as the LOB itself. One subtraction serves each locator type,
      // which holds only while the locator constants keep the same distance from their LOB
      // constants.
      v.hostType = static_cast<std::int16_t>(v.hostType - (kBlobLocator - kBlob));
      v.lobIndex = lobValues.size();
      continue;
    }
    std::uint64_t prefix = 0;
    std::uint64_t unit = 1;
    prefixOf(v.hostType, prefix, unit);
    v.field = data + at;
    v.length = fieldLength;
    if (prefix != 0) {
      if (fieldLength < prefix) return malformed("a field shorter than its prefix");
      const std::uint64_t n = prefix == 2 ? getU16BE(v.field) : getU32BE(v.field);
      // The count is checked against the field, not trusted: a VARGRAPHIC field of 12 bytes with a
      // count of 5 needs 10 bytes after the prefix and fits, while a count of 6 is refused. The
      // prefix stays part of the value handed to the conversion.
      if (n * unit > fieldLength - prefix) return malformed("a prefix past its field");
      v.length = prefix + n * unit;
    }
  }

  if (returnValue) {
    unsigned char field[4];
    // The return value is laid out big-endian like a field of the reply, so it can take the same
    // conversion path as the parameters.
    tqz::base::putU32BE(field, returned);
    COLUMN_INFO& p = imp.records[1];
    const std::int16_t hostType = p.sqlType != 0 ? p.sqlType : kInteger;
    const unsigned int one = deliver(1, app.records[1], p, hostType, field, sizeof field);
    if (isError(one)) {
      currentRow = kNone;
      currentColumn = kNone;
      return rc = one;
    }
    if (one != 0) rc = one;
  }
  // Pointers into lobValues are taken only now, when it has stopped growing.
  for (Value& v : values) {
    if (v.lobIndex != 0) {
      const std::vector<unsigned char>& lob = lobValues[v.lobIndex - 1];
      v.field = lob.data();
      v.length = lob.size();
    }
  }
  for (const Value& v : values) {
    COLUMN_INFO& a = app.records[v.number];
    if (v.field == nullptr) {
      const odbcappbuf::LengthSlot len = paramOctetLengthAt(a, 0);
      const odbcappbuf::LengthSlot ind = paramIndicatorAt(a, 0);
      // With one variable bound for both, only SQL_NULL_DATA is stored; a separate length gets 0.
      // The data buffer is left alone.
      if (len && !len.sameAs(ind)) len.set(0);
      if (ind) ind.set(SQL_NULL_DATA);
      traceOutput(v.number, a.type, SQL_NULL_DATA, 0, 0, 0);
      continue;
    }
    const unsigned int one = deliver(v.number, a, imp.records[v.number], v.hostType, v.field, v.length);
    if (isError(one)) {
      currentRow = kNone;
      currentColumn = kNone;
      return rc = one;
    }
    if (one != 0) rc = one;
  }
  currentRow = kNone;
  currentColumn = kNone;
  return rc;
}

// Reads one LOB whole and appends it to the list. A warning from either step also counts as
// failure: nothing is appended and prmOutput stops.
unsigned int STATEMENT_INFO::readOutputLob(std::uint32_t locator, std::int16_t locatorType,
                                           std::vector<std::vector<unsigned char>>& into) {
  // A double-byte LOB counts its length in characters.
  lobDoubleByte = locatorType == kDbclobLocator;
  const std::uint32_t savedColumn = currentColumn;
  currentColumn = kNone;
  std::vector<unsigned char> value;
  // This request, for no data, comes first because the read after it takes the LOB's length from
  // lobChunk.
  unsigned int rc = fetchRtvLOBData(locator, 0, 0);
  if (rc == 0) rc = readLobValue(locator, 0, lobChunk.length, value);
  // The caller's column is put back whether or not the read succeeded.
  currentColumn = savedColumn;
  if (rc != 0) return rc;
  into.push_back(std::move(value));
  return 0;
}
