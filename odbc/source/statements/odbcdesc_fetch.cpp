// Pointing the records at received rows, and the fixed result shapes of the
// catalog functions.
#include <cstring>
#include <memory>

#include "base/util/byte_order.hpp"
#include "connection/odbcconn.hpp"
#include "statements/odbcdesc.hpp"
#include "datastream/odbcds_reader.hpp"
#include "statements/odbcdesc_parse.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

using tqz::base::getU16BE;
using tqz::base::getU32BE;

namespace {

// Where the offsets of the values of variable-length rows are kept.
constexpr std::size_t kValueOffsets = 0;
// The variable-length rows begin this far into the row data.
constexpr std::size_t kVarRowsSkip = 8;

// Bytes one value takes in a variable-length row; 0 when it does not fit
// in the bytes left.
std::uint64_t valueBytes(const COLUMN_INFO& r, const unsigned char* at, std::uint64_t left) {
  auto prefixed = [&](unsigned prefixBytes, std::uint64_t unit) -> std::uint64_t {
    if (left < prefixBytes) return 0;
    const std::uint64_t n = prefixBytes == 2 ? getU16BE(at) : getU32BE(at);
    return prefixBytes + n * unit;
  };
  switch (r.sqlType) {
    case 448: case 456: case 908: case 396: return prefixed(2, 1);
    case 464: case 472: return prefixed(2, 2);
    // Values with a 4-byte length prefix are walked by it, whatever their
    // maximum length says.
    case 404: case 408: case 988: return prefixed(4, 1);
    case 412: return prefixed(4, 2);
    case 960: case 964: case 968: case 2452: return 4;
    default: return r.length;
  }
}

}  // namespace

unsigned int DESCRIPTOR_INFO::updateColumnInfoForFetch(ParameterPointers& pp) {
  if (pp.resultData == nullptr) return 0;
  auto broken = [&]() {
    return diagnostics->fail(odbcmsg::kMalformedReply);
  };
  const std::uint32_t columns = static_cast<std::uint32_t>(records.count);
  odbcds::ResultLayout data;
  const bool variable = pp.reply != nullptr && pp.replyLength > 21 && (pp.reply[21] & 0x01) != 0 &&
                        !(statement != nullptr && statement->req.servingCatalog);
  if (odbcds::checkResultData(pp.resultData, columns, variable ? 0 : rowLength, data) != 0) return broken();
  if (data.columns == 0 || columns == 0) return 0;
  if (!variable && std::uint64_t{data.rows} * rowLength > data.rowBytes) return broken();
  for (std::uint32_t n = 1; n <= columns; ++n) {
    COLUMN_INFO& r = records[n];
    r.replyIndicator = data.indicators != nullptr ? data.indicators + 2 * (n - 1) : nullptr;
    r.indicatorStride = data.indicatorSize * data.columns;
  }
  if (!variable) {
    for (std::uint32_t n = 1; n <= columns; ++n) {
      COLUMN_INFO& r = records[n];
      r.dataPtr = const_cast<unsigned char*>(data.rowData) + r.rowOffset;
      r.rowStride = rowLength;
    }
    return 0;
  }
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "Processing variable-length truncated data" << std::endl;
  }
  if (data.rowBytes < kVarRowsSkip) return broken();
  const unsigned char* first = data.rowData + kVarRowsSkip;
  const std::uint64_t bytes = data.rowBytes - kVarRowsSkip;
  // Every value takes at least one byte: more values than bytes is a lie.
  const std::uint64_t values = std::uint64_t{data.rows} * columns;
  if (values > bytes) return broken();
  std::unique_ptr<unsigned char[]> offsets(new unsigned char[values * 4 + 1]);
  std::uint64_t at = 0;
  std::size_t k = 0;
  for (std::uint32_t row = 0; row < data.rows; ++row) {
    for (std::uint32_t n = 1; n <= columns; ++n, ++k) {
      const std::uint64_t size = valueBytes(records[n], first + at, bytes - at);
      if (size == 0 || size > bytes - at) return broken();
      const auto offset = static_cast<std::uint32_t>(at);
      std::memcpy(offsets.get() + k * 4, &offset, 4);
      at += size;
    }
  }
  delete[] pp.arrays[kValueOffsets];
  pp.arrays[kValueOffsets] = offsets.release();
  records[1].dataPtr = const_cast<unsigned char*>(first);
  return 0;
}

void DESCRIPTOR_INFO::initColInfoFromColFmt(unsigned int count, const unsigned char* entries, std::size_t bytes) {
  constexpr std::size_t kEntry = 64;
  if (count > bytes / kEntry || count > records.count) count = static_cast<unsigned int>(
      std::min<std::uint64_t>(bytes / kEntry, records.count));
  for (unsigned int n = 1; n <= count; ++n) {
    const unsigned char* e = entries + (n - 1) * kEntry;
    COLUMN_INFO& r = records[n];
    r.clearForDescribe();
    r.sqlType = static_cast<std::int16_t>(getU16BE(e + 24));
    r.ccsid = getU16BE(e + 34);
    r.rowOffset = getU32BE(e + 26);
    r.length = getU32BE(e + 26);
    switch (r.sqlType) {
      case 904: case 448: case 456: case 464: case 472: case 100:
        r.length = r.length >= 2 ? r.length - 2 : 0;
        break;
      case 404: case 408: case 412:
        r.length = r.length >= 4 ? r.length - 4 : 0;
        break;
      case 988:
        r.length = r.length == 0 ? 0x7FFFFFFBu : r.length >= 5 ? r.length - 4 : r.length;
        break;
      default: break;
    }
  }
}

void DESCRIPTOR_INFO::setConstColInfo(const CONST_COL_INFO* list) {
  for (std::uint64_t n = 1; n <= records.count && n < records.allocated(); ++n) {
    const CONST_COL_INFO& c = list[n - 1];
    COLUMN_INFO& r = records[static_cast<std::size_t>(n)];
    r.setName(c.name, c.nameLength / sizeof(wchar_t));
    r.type = c.sqlType;
    r.columnLength = c.columnSize;
    r.scale = static_cast<std::int16_t>(c.scale);
    r.precision = static_cast<std::int16_t>(c.precision);
    r.iOctetLength_ = c.octetLength;
    r.displayLength = static_cast<std::uint64_t>(c.displayLength);
    r.nullable = c.nullable;
  }
}

namespace {

// The host column an ODBC column of a fixed catalog result stands for, as
// the host describes such a column: its type, its length in bytes (the
// characters of a text) and, for text, the CCSID host text comes in.
bool describeAsHost(COLUMN_INFO& r, std::uint16_t textCcsid) {
  switch (r.type) {
    case SQL_CHAR: r.sqlType = 452; break;
    case SQL_VARCHAR: r.sqlType = 448; break;
    case SQL_SMALLINT: r.sqlType = 500; r.length = 2; r.ccsid = 0; return true;
    case SQL_INTEGER: r.sqlType = 496; r.length = 4; r.ccsid = 0; return true;
    case SQL_BIGINT: r.sqlType = 492; r.length = 8; r.ccsid = 0; return true;
    default: return false;
  }
  r.length = static_cast<std::uint32_t>(r.columnLength);
  r.ccsid = textCcsid;
  return true;
}

}  // namespace

void DESCRIPTOR_INFO::setColInfoForNoData(bool keepHostDescription) {
  const auto textCcsid = static_cast<std::uint16_t>(connection != nullptr ? connection->hostCCSID : 0);
  for (std::uint64_t n = 1; n <= records.count && n < records.allocated(); ++n) {
    COLUMN_INFO& r = records[static_cast<std::size_t>(n)];
    r.dataPtr = nullptr;
    r.replyIndicator = nullptr;
    r.rowStride = 0;
    r.indicatorStride = 0;
    r.rowOffset = 0;
    if (keepHostDescription && r.sqlType != 0) continue;
    if (!describeAsHost(r, textCcsid)) {
      // A type no catalog result has: no host description is made up.
      r.sqlType = 0;
      r.ccsid = 0;
    }
  }
}
