// Parameters on their way to the host: each bound record checked, its octet
// length settled, the marker format that tells the host each value's type
// and place, and the value buffer of indicators and host-format rows.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "conversions/odbcconv.hpp"
#include "conversions/odbcconv_types.hpp"
#include "statements/odbcexec.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"
#include "nls/PiNlConverter.hpp"

using namespace odbcexec;

namespace {

// Connection Debug bit: send the declared maximum lengths, never the
// lengths of the values at hand.
constexpr std::uint32_t kDebugDeclaredLengths = 0x40;


// Bytes of the length prefix in front of a sent value.
std::uint32_t prefixBytes(std::int16_t host) {
  // These widths must match what buildXParamFormat adds to the declared length, because
  // setParamValues subtracts them again to find the room for the data.
  switch (host) {
    case kVarchar: case kLongVarchar: case kVargraphic: case kLongVargraphic: case kDatalink: case kRowid:
    case kVarbinary:
      return 2;
    case kBlob: case kClob: case kDbclob: case kXml:
      return 4;
    default:
      return 0;
  }
}


void traceIndicator(std::uint32_t parameter, std::uint64_t row, std::int16_t cType, std::uint64_t offset,
                    const void* indicator) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << "Invalid indicator for Parameter " << parameter << ", Row " << row << "\n   Concise Type: " << cType
         << "\n   Offset: " << offset << " pIndicator: " << toHex(indicator)
         << std::endl;
}

}  // namespace

namespace odbcexec {

bool formatSize(std::uint64_t params, std::uint64_t& out) {
  // Dividing the limit instead of multiplying the count keeps a huge count from wrapping past the
  // test. On false, out is not set.
  if (params > (kMaxParameterBytes - kFormatHeader) / kFormatEntry) return false;
  out = kFormatHeader + kFormatEntry * params;
  return true;
}

bool valueBufferSize(std::uint64_t params, std::uint64_t rowLength, std::uint64_t rows, std::uint64_t& out) {
  // Bounding both inputs first keeps the sum for one row from overflowing.
  if (params > kMaxParameterBytes || rowLength > kMaxParameterBytes) return false;
  // Each row costs a 2-byte indicator per parameter plus its data: 3 parameters and 20 bytes of
  // data make 26 bytes, so 10 rows need 260 and the header.
  const std::uint64_t perRow = 2 * params + rowLength;
  // The test for zero rows guards the division; no rows at all gives the header alone.
  if (rows != 0 && perRow > (kMaxParameterBytes - kValueHeader) / rows) return false;
  out = perRow * rows + kValueHeader;
  return true;
}

}  // namespace odbcexec

// ---------------------------------------------------------------- statement

std::uint64_t STATEMENT_INFO::paramArraySize() {
  // In this state the size kept in dataAtExecArraySize applies, whatever the descriptor says by
  // now. Otherwise an array size of 0 counts as one row.
  if (delayedParamState == 2) return dataAtExecArraySize;
  const SQLULEN size = apd().arraySize;
  return size == 0 ? 1 : size;
}

// Finds the indicator for a row. With row-wise binding the stride is the application's structure
// size, otherwise that of one SQLLEN: offset 100, bind type 40 and row 2 give 180 bytes past the
// bound pointer. Callers test the slot before they use it.
odbcappbuf::LengthSlot STATEMENT_INFO::paramIndicatorAt(const COLUMN_INFO& app, std::uint64_t row) {
  DESCRIPTOR_INFO& d = apd();
  const std::uint64_t offset = d.bindOffsetPtr != nullptr ? *d.bindOffsetPtr : 0;
  const std::uint64_t stride = d.bindType != 0 ? d.bindType : sizeof(SQLLEN);
  return odbcappbuf::LengthSlot(app.indicatorPtr, offset + row * stride);
}

// Steps exactly as paramIndicatorAt does, so an application that bound one variable for both gets
// the same address from each, which prmOutput relies on.
odbcappbuf::LengthSlot STATEMENT_INFO::paramOctetLengthAt(const COLUMN_INFO& app, std::uint64_t row) {
  DESCRIPTOR_INFO& d = apd();
  const std::uint64_t offset = d.bindOffsetPtr != nullptr ? *d.bindOffsetPtr : 0;
  const std::uint64_t stride = d.bindType != 0 ? d.bindType : sizeof(SQLLEN);
  return odbcappbuf::LengthSlot(app.octetLengthPtr, offset + row * stride);
}

// Checks the application's records before anything is built from them, and marks the parameters
// whose data is to come later. On an error, currentRow and currentColumn are left at the parameter
// that caused it where one is known.
unsigned int STATEMENT_INFO::validateParameters() {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcexec.validateParameters");
  // Reset ahead of the early return, so that a statement without markers does not inherit an
  // earlier dialogue's position either.
  delayedParam = -1;
  delayedParamState = 0;
  const std::uint32_t markers = req.markerCount;
  if (markers == 0) return rc;
  DESCRIPTOR_INFO& app = apd();
  DESCRIPTOR_INFO& imp = ipd();
  if (app.records.count < markers) {
    return rc = errList.fail(odbcmsg::kParameterCountMismatch);
  }
  // What a dialogue of this statement gathered before is gone; the
  // parameter records, which other statements may share, keep no part of it.
  dataAtExecValues.clear();
  // A full pass of its own: every marker has to be bound before the first indicator is looked at.
  for (std::uint32_t i = 1; i <= markers; ++i) {
    if (!(app.records[i].flags & COLUMN_INFO::kBound)) {
      currentColumn = i;
      return rc = errList.fail(odbcmsg::kParameterNotBound, i);
    }
  }
  const std::uint64_t rows = paramArraySize();
  const std::uint64_t bindOffset = app.bindOffsetPtr != nullptr ? *app.bindOffsetPtr : 0;
  for (std::uint32_t i = 1; i <= markers; ++i) {
    COLUMN_INFO& a = app.records[i];
    const std::uint16_t direction = imp.records.count >= i ? imp.records[i].parameterType : a.parameterType;
    // A pure output has no value to send, and its indicator may hold anything before the call, so
    // it is not read.
    if (a.parameterType == SQL_PARAM_OUTPUT || direction == SQL_PARAM_OUTPUT) continue;
    const bool fixed = odbcconv::isCTypeFixedLength(a.type);
    for (std::uint64_t r = 0; r < rows; ++r) {
      if (paramRowIgnored(r)) continue;
      currentRow = static_cast<std::uint32_t>(r);
      currentColumn = i;
      const odbcappbuf::LengthSlot ind = paramIndicatorAt(a, r);
      const odbcappbuf::LengthSlot len = paramOctetLengthAt(a, r);
      // Without an indicator the value is not NULL; without an octet length it is taken as
      // null-terminated.
      const long indicator = ind ? static_cast<long>(ind.get()) : 0;
      const long octets = len ? static_cast<long>(len.get()) : SQL_NTS;
      // A fixed-length C type asks for data through its indicator alone, since its octet length is
      // not looked at. For other types the octet length can ask too, unless the indicator already
      // says NULL.
      if (isDataAtExec(indicator) || (!fixed && isDataAtExec(octets) && indicator != SQL_NULL_DATA)) {
        // Data at execution is accepted for a single row only; an array of two or more is refused.
        if (rows >= 2) {
          traceIndicator(i, r, a.type, bindOffset, ind.address());
          return rc = errList.fail(odbcmsg::kNotSupported);
        }
        // The loop goes on after this, so one pass marks all the parameters that want data.
        madeDataAtExecValue(i).atExec = true;
        errList.flags |= ERROR_LIST_INFO::kNeedData | ERROR_LIST_INFO::kRecords;
      } else if (!fixed && indicator <= -4 && indicator >= -99 && !isDefaultOrIgnore(indicator)) {
        // Values from -4 to -99 have no meaning as an indicator apart from default and ignore: -1
        // to -3 are NULL, data at execution and null-terminated, and -100 downwards is data at
        // execution with a length.
        traceIndicator(i, r, a.type, bindOffset, ind.address());
        return rc = errList.fail(odbcmsg::kInvalidBufferLength, i);
      }
      a.setBufLen();
    }
  }
  currentRow = kNone;
  currentColumn = kNone;
  for (std::uint32_t i = 1; i <= markers && i <= imp.records.count; ++i) {
    COLUMN_INFO& p = imp.records[i];
    if (p.iOctetLength_ == -1) p.iOctetLength_ = p.hostLength;
  }
  return rc;
}

// Writes one format entry per sent parameter and lays out the row as it goes. It leaves sendType,
// hostLength and rowOffset in the implementation records and the total in paramRowLength;
// setParamValues and prmOutput find the values by these, so it has to run before them.
unsigned int STATEMENT_INFO::buildXParamFormat(unsigned char* entries, std::size_t bytes) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcexec.buildXParamFormat");
  using tqz::base::putU16BE;
  using tqz::base::putU32BE;
  DESCRIPTOR_INFO& app = apd();
  DESCRIPTOR_INFO& imp = ipd();
  const std::uint32_t first = firstSentParameter();
  const std::uint32_t sent = sentParameterCount();
  const auto k = static_cast<std::uint32_t>(statementKind);
  const bool insertLike = k == sqlkind::kInsert || k == sqlkind::kMerge;
  const std::uint64_t rows = paramArraySize();
  const bool declaredOnly = (settings().opt.DEBUG & kDebugDeclaredLengths) != 0;
  const bool fromPackage = req.packageEntry != nullptr;
  std::uint64_t rowAt = 0;
  // The last record used is first + sent - 1: with first 2 and sent 3, both descriptors need 4
  // records.
  if (bytes < std::uint64_t{sent} * kFormatEntry || imp.records.count < first + sent - 1 ||
      app.records.count < first + sent - 1) {
    return rc = errList.fail(odbcmsg::kParameterCountMismatch);
  }
  for (std::uint32_t j = 0; j < sent; ++j) {
    const std::uint32_t number = first + j;
    COLUMN_INFO& a = app.records[number];
    COLUMN_INFO& p = imp.records[number];
    unsigned char* e = entries + std::size_t{j} * kFormatEntry;
    std::int16_t host = p.sqlType;
    if ((host == kDate || host == kTime || host == kTimestamp)) {
      // A date, time or timestamp whose SQL type is a character type travels as text, so the entry
      // names a character type.
      if (p.type == SQL_VARCHAR || p.type == SQL_LONGVARCHAR) host = kVarchar;
      else if (p.type == SQL_CHAR) host = kChar;
    }
    std::uint64_t declared = p.length;
    std::int16_t precision = p.precision;
    std::int16_t scale = p.scale;
    // The value's length at hand, for character and binary data with a
    // declared maximum (the format then follows the value). Not for a value
    // that comes back: the host writes an output into the field as sent.
    const std::uint16_t direction = p.parameterType != 0 ? p.parameterType : a.parameterType;
    // Several rows of one insert or merge share this format, and a length taken from row 0 would
    // not hold for the others, so they keep the declared one.
    const bool actual = (a.type == SQL_C_CHAR || a.type == SQL_C_BINARY) && declared != 0 && !declaredOnly &&
                        !(insertLike && rows > 1) && direction == SQL_PARAM_INPUT;
    // Only a varying-length field follows the value; fixed ones keep theirs.
    const bool varying = host == kVarchar || host == kLongVarchar || host == kVargraphic || host == kLongVargraphic ||
                         host == kDatalink || host == kRowid || host == kVarbinary || host == kBlob ||
                         host == kClob || host == kDbclob;
    if (actual && varying) {
      // Starting from the declared length means that an octet length none of the cases below
      // handles shrinks nothing.
      std::uint64_t n = declared;
      const odbcappbuf::LengthSlot slot = paramOctetLengthAt(a, 0);
      const SQLLEN octets = slot ? slot.get() : SQL_NTS;
      const odbcexec::DataAtExecValue* inParts = dataAtExecValue(number);
      if (inParts != nullptr && inParts->atExec) {
        // For data sent in parts the length comes from the parts once one with some length has
        // arrived, and from the application record until then.
        const std::int64_t gathered = inParts->lengthFromParts ? inParts->sendLength : a.iOctetLength_;
        n = gathered > 0 ? static_cast<std::uint64_t>(gathered) : 0;
      } else if (octets == SQL_NTS) {
        // The search for the terminator stops at the buffer length when the application gave one;
        // -1 leaves it unbounded.
        n = odbccolumn::textLength(a.dataPtr == nullptr ? nullptr
                                            : static_cast<unsigned char*>(a.dataPtr) +
                                                  (app.bindOffsetPtr != nullptr ? *app.bindOffsetPtr : 0),
                       SQL_C_CHAR, a.iOctetLength_ > 0 ? a.iOctetLength_ : -1);
      } else if (octets == SQL_NULL_DATA) {
        n = 0;
      } else if (octets >= 0) {
        n = static_cast<std::uint64_t>(octets);
      }
      // Bytes the value may take in the field's CCSID: a graphic field gives
      // every character two bytes (four for a UTF-16 surrogate pair), never
      // more than two per byte of client text. Mixed text takes up to four
      // for a byte of a single-byte client's text (a double-byte character
      // between its shift bytes), two for other clients' text.
      if (p.isHostCCSIDMixed()) {
        // Ten bytes from a single-byte client may thus take 40 in a mixed field.
        n *= a.type == SQL_C_CHAR && PiNlConverter::isSingleByteCodePage(clientCodePage) ? 4 : 2;
      } else if (host == kVargraphic || host == kLongVargraphic || host == kDbclob) {
        n *= 2;
      } else if (p.ccsid == 1208 && clientCodePage != 1208 && clientCodePage != 367) {
        // UTF-8 (1208) may need three bytes for one client byte, except when the client's text is
        // UTF-8 or plain ASCII (367) already and does not grow.
        n *= 3;
      }
      // The estimate may only shorten the field: 40 bytes against a declared 100 gives 40, against
      // a declared 30 it stays 30.
      declared = n < declared ? n : declared;
    }
    std::uint64_t length = 0;
    switch (host) {
      case kDate: case kTime: case kTimestamp: case kChar: case kGraphic: case kFloat: case kDecimal:
      case kNumeric: case kBigint: case kInteger: case kSmallint: case kBinary: case kDecfloat: case kBoolean:
        // These types have no length prefix, so the field is exactly the declared length.
        length = declared;
        break;
      case kVarchar: case kLongVarchar: case kVargraphic: case kLongVargraphic: case kDatalink: case kRowid:
      case kVarbinary:
        // The prefix is part of the field: 40 bytes of data make a host length of 42.
        length = 2 + declared;
        break;
      case kBlob: case kClob: case kDbclob:
        length = 4 + declared;
        break;
      case kXml: {
        bool form = false;
        for (std::uint8_t f : p.formFlags) form = form || f != 0;
        // Without any form flag set, the XML parameter takes no room in the row.
        length = form ? 4 + declared : 0;
        break;
      }
      case kBlobLocator: case kClobLocator: case kDbclobLocator:
        // The row carries only the locator, which setParamValues writes as 4 bytes.
        length = 4;
        precision = 10;
        scale = 0;
        break;
      case kType2452: {
        bool form = false;
        for (std::uint8_t f : p.formFlags) form = form || f != 0;
        length = form ? 4 : 0;
        break;
      }
      default:
        currentColumn = number;
        return rc = errList.fail(odbcmsg::kParameterTypeNotSent, number, static_cast<int>(host));
    }
    // Checked in 64 bits and before the row grows, so an oversized value cannot wrap the offset of
    // the next one.
    if (length > kMaxParameterBytes || rowAt + length > kMaxParameterBytes) {
      return rc = errList.fail(odbcmsg::kOutOfMemory);
    }
    p.sendType = host;
    p.hostLength = static_cast<std::uint32_t>(length);
    // Fields lie back to back without alignment: lengths 4, 42 and 8 give offsets 0, 4 and 46.
    p.rowOffset = static_cast<std::uint32_t>(rowAt);
    rowAt += length;
    std::memset(e, 0, kFormatEntry);
    putU16BE(e, kFormatEntry);
    // The lowest bit of the type marks a parameter that may be NULL, so the type constants
    // themselves must leave it clear.
    putU16BE(e + 2, static_cast<std::uint16_t>(host | (p.nullable ? 1 : 0)));
    putU32BE(e + 4, p.hostLength);
    putU16BE(e + 8, static_cast<std::uint16_t>(scale));
    putU16BE(e + 10, static_cast<std::uint16_t>(precision));
    putU16BE(e + 12, p.ccsid);
    // The codes depend on whether the statement comes from a package entry; a direction that is
    // neither output nor input/output is sent as input.
    switch (direction) {
      case SQL_PARAM_INPUT_OUTPUT: e[14] = fromPackage ? 0xC2 : 0xF2; break;
      case SQL_PARAM_OUTPUT: e[14] = fromPackage ? 0xD6 : 0xF1; break;
      default: e[14] = fromPackage ? 0xC9 : 0xF0; break;
    }
  }
  paramRowLength = static_cast<std::uint32_t>(rowAt);
  return rc;
}

// Fills the two areas row by row from the application's buffers, using the layout
// buildXParamFormat left. The first error ends it, with currentRow and currentColumn still at the
// failing value.
unsigned int STATEMENT_INFO::setParamValues(unsigned char* indicators, unsigned char* rowArea) {
  unsigned int rc = 0;
  odbctrace::Scope trace(PiSvDTrace::UInt, &rc, "odbcexec.setParamValues");
  DESCRIPTOR_INFO& app = apd();
  DESCRIPTOR_INFO& imp = ipd();
  const std::uint32_t first = firstSentParameter();
  const std::uint32_t sent = sentParameterCount();
  const std::uint64_t rows = rowsSent;
  const std::uint64_t bindOffset = app.bindOffsetPtr != nullptr ? *app.bindOffsetPtr : 0;
  for (std::uint64_t sentRow = 0; sentRow < rows; ++sentRow) {
    unsigned char* rowAt = rowArea + sentRow * paramRowLength;
    // The indicators of all rows lie together, apart from the data: with 3 parameters, those of
    // row 2 start at byte 12.
    unsigned char* indAt = indicators + sentRow * 2 * sent;
    // The application's row this one of the buffer carries.
    const std::uint64_t r = appParamRow(sentRow);
    for (std::uint32_t j = 0; j < sent; ++j) {
      const std::uint32_t number = first + j;
      COLUMN_INFO& a = app.records[number];
      COLUMN_INFO& p = imp.records[number];
      currentRow = static_cast<std::uint32_t>(r);
      currentColumn = number;
      const std::uint16_t direction = p.parameterType != 0 ? p.parameterType : a.parameterType;
      // Nothing is written for a pure output, neither indicator nor field, so the bytes the caller
      // put there are what goes out.
      if (direction == SQL_PARAM_OUTPUT) continue;
      const odbcappbuf::LengthSlot ind = paramIndicatorAt(a, r);
      const long indicator = ind ? static_cast<long>(ind.get()) : 0;
      const odbcexec::DataAtExecValue* inParts = dataAtExecValue(number);
      const bool nullGiven = inParts != nullptr && inParts->nullGiven;
      if (nullGiven || indicator == SQL_NULL_DATA || isDefaultOrIgnore(indicator)) {
        // A NULL given through SQLPutData is not in the application's indicator, which still asks
        // for data, so -1 is passed in its place. Only the values handled here write an indicator;
        // for the others the caller's bytes stand.
        tqz::base::putU16BE(indAt + 2 * j, static_cast<std::uint16_t>(wireIndicator(nullGiven ? -1 : indicator)));
        continue;
      }
      unsigned char* target = rowAt + p.rowOffset;
      if (isLocatorType(p.sendType) || p.sendType == kType2452) {
        tqz::base::putU32BE(target, p.locator);
        continue;
      }
      // Row-wise binding steps by the structure size, column-wise by the size of one element: with
      // 10-byte elements, row 3 starts 30 bytes in.
      const std::uint64_t element = app.bindType != 0 ? app.bindType : a.calculateElementOffset();
      const unsigned char* source;
      SQLLEN sourceLength;
      if (inParts != nullptr && inParts->atExec) {
        // Data sent in parts is read from the statement's own buffer; the bind offset and row step
        // do not apply to it.
        source = static_cast<const unsigned char*>(inParts->buffer);
        sourceLength = inParts->length;
      } else {
        source = a.dataPtr == nullptr ? nullptr : static_cast<const unsigned char*>(a.dataPtr) + bindOffset + element * r;
        const std::uint64_t own = a.calculateElementOffset();
        sourceLength = static_cast<SQLLEN>(own);
        // Only text and binary values have a length of their own; any other type uses its element
        // size whatever the octet length says.
        if (odbccolumn::isTextCType(a.type) || a.type == SQL_C_BINARY) {
          const odbcappbuf::LengthSlot len = paramOctetLengthAt(a, r);
          const SQLLEN octets = len ? len.get() : SQL_NTS;
          if (octets == SQL_NTS) {
            sourceLength = static_cast<SQLLEN>(odbccolumn::textLength(source, a.type, a.iOctetLength_ > 0 ? a.iOctetLength_ : -1));
          } else if (octets >= 0) {
            sourceLength = octets;
          }
        }
      }
      if (source == nullptr) {
        errList.vstoreError(odbcmsg::kInvalidNullPointer);
        rc = odbcmsg::kInvalidNullPointer;
      } else {
        std::int16_t convType = p.sendType;
        // Only the conversion is told timestamp. The prefix and the room below still follow
        // sendType, because that is the field the host was told to expect.
        if (a.type == SQL_C_TYPE_TIMESTAMP && p.type == SQL_CHAR) convType = kTimestamp;
        // The conversions fill the data behind a length prefix and take the
        // data's room as the target length.
        SQLLEN out = 0;
        const std::uint32_t prefix = prefixBytes(p.sendType);
        // The room excludes the prefix: a host length of 42 with a 2-byte prefix leaves 40. The
        // comparison keeps the subtraction from wrapping when the field is smaller than its
        // prefix.
        rc = odbcConvCtoSQL(*this, a.type, convType, source, target, sourceLength,
                            p.hostLength >= prefix ? p.hostLength - prefix : 0, a, p, out);
      }
      if (rc != 0 && !odbcmsg::isWarning(rc)) {
        // The failing row counts as processed: an error in the third row gives 3.
        req.paramsProcessed = static_cast<std::uint32_t>(sentRow + 1);
        return rc;
      }
      // A conversion warning is dropped here and does not become the method's result.
      rc = 0;
    }
  }
  req.paramsProcessed = static_cast<std::uint32_t>(rows);
  currentRow = kNone;
  currentColumn = kNone;
  return rc;
}
