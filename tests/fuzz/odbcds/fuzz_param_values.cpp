// Random parameter bindings through validation, the marker format and the
// value buffer: host types, C types, buffer lengths, indicators, octet
// lengths and array sizes come from the input (an application keeping its
// own promises: octet lengths within its buffers, texts within their
// buffers). What is built is then read the way the host reads it (the
// checks of tests/hostsim/hostsim/params.py): format entries that add up to
// the row length, a value buffer of exactly its announced size, indicators
// of 0, -1, -5 or -7 only, no value bytes behind an indicator, and length
// prefixes within their fields.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/util/byte_order.hpp"
#include "fuzz_common.hpp"
#include "odbcexec.hpp"
#include "odbcparse.hpp"

namespace {

using tqz::base::getU16BE;
using tqz::base::getU32BE;

// Built once and shared by all inputs, so the entry point has to reset the request state,
// descriptors and diagnostics before each run.
STATEMENT_INFO& statement() {
  static STATEMENT_INFO* s = [] {
    auto* st = new STATEMENT_INFO(&fuzzds::connection());
    st->hostCCSID = 37;
    st->clientCodePage = 1208;
    st->setConvPtrs();
    return st;
  }();
  return *s;
}

// One host column as the server lays it out. The length covers the whole field: VARCHAR with 22 is
// a 2-byte prefix and 20 data bytes, and type 408 with 104 is a 4-byte prefix and 100.
struct HostType {
  std::int16_t type;
  std::uint32_t length;  // the field, prefix included
  std::uint16_t ccsid;
  // Their meaning depends on the type: 484 carries scale 2 and precision 9, while 392 carries
  // precision 26 and scale 6, the other way round.
  std::int16_t at8, at10;  // as a description carries them
};
const HostType kHostTypes[] = {
    {496, 4, 0, 0, 0},     {500, 2, 0, 0, 0},      {492, 8, 0, 0, 0},      {480, 8, 0, 0, 0},
    {480, 4, 0, 0, 0},     {484, 5, 0, 2, 9},      {484, 16, 0, 5, 31},    {488, 7, 0, 3, 7},
    {452, 6, 37, 0, 0},    {448, 22, 37, 0, 0},    {464, 22, 1200, 0, 0},  {468, 8, 1200, 0, 0},
    {384, 10, 37, 0, 0},   {388, 8, 37, 0, 0},     {392, 26, 37, 26, 6},   {908, 18, 65535, 0, 0},
    {912, 8, 65535, 0, 0}, {408, 104, 37, 0, 0},   {404, 104, 65535, 0, 0}, {448, 302, 1208, 0, 0},
};
const SQLSMALLINT kCTypes[] = {SQL_C_CHAR,   SQL_C_WCHAR,  SQL_C_BINARY,         SQL_C_SLONG,     SQL_C_SSHORT,
                               SQL_C_SBIGINT, SQL_C_DOUBLE, SQL_C_FLOAT,          SQL_C_NUMERIC,   SQL_C_BIT,
                               SQL_C_STINYINT, SQL_C_ULONG, SQL_C_TYPE_TIMESTAMP, SQL_C_TYPE_DATE, SQL_C_TYPE_TIME};
// Zero fills three of the twelve places, so plain values turn up more often than any single
// special code.
const SQLLEN kIndicators[] = {0, 0, 0, SQL_NULL_DATA, SQL_NTS, SQL_DEFAULT_PARAM, SQL_COLUMN_IGNORE, -7, -4, -98,
                              SQL_DATA_AT_EXEC, SQL_LEN_DATA_AT_EXEC(5)};

// Hands out the input byte by byte. Once it is used up, next() keeps returning 0, so a short input
// still completes a whole run.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t next() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
};

// Reads the built format and value buffer as the host does; aborts on any
// departure.
void hostReads(const std::vector<unsigned char>& format, const unsigned char* values, std::size_t valueLength,
               std::uint32_t params, std::uint32_t rows) {
  // A 16-byte header is followed by 64 bytes per parameter, so three parameters make 208 bytes.
  if (format.size() != 16 + 64u * params || getU32BE(format.data() + 4) != params) std::abort();
  std::vector<std::uint32_t> offsets, lengths;
  std::vector<std::int16_t> types;
  std::uint64_t at = 0;
  for (std::uint32_t i = 0; i < params; ++i) {
    const unsigned char* e = format.data() + 16 + 64 * i;
    if (getU16BE(e) != 64 || e[14] != 0xF0) std::abort();
    for (int b = 15; b < 64; ++b) {
      if (e[b] != 0) std::abort();
    }
    offsets.push_back(static_cast<std::uint32_t>(at));
    lengths.push_back(getU32BE(e + 4));
    // Masking the low bit folds the nullable form into its base type, 449 into 448, so the checks
    // below compare even numbers only.
    types.push_back(static_cast<std::int16_t>(getU16BE(e + 2) & 0xFFFE));
    at += getU32BE(e + 4);
  }
  const std::uint32_t rowLength = getU32BE(format.data() + 12);
  if (at != rowLength) std::abort();
  // The buffer is a 20-byte header, then 2 bytes of indicator per parameter and row, then the
  // rows. Two rows of three parameters with row length 30 need 20 + 2 * (6 + 30) = 92 bytes.
  if (valueLength != 20 + std::uint64_t{rows} * (2 * params + rowLength)) std::abort();
  if (getU32BE(values + 4) != rows || getU16BE(values + 8) != params || getU16BE(values + 10) != 2 ||
      getU32BE(values + 16) != rowLength || getU32BE(values) != 0 || getU32BE(values + 12) != 0) {
    std::abort();
  }
  // All indicators come before the first row's data; in the same example the row area starts at 20
  // + 12 = 32.
  const unsigned char* rowArea = values + 20 + 2 * params * rows;
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t i = 0; i < params; ++i) {
      const auto ind = static_cast<std::int16_t>(getU16BE(values + 20 + 2 * (r * params + i)));
      const unsigned char* field = rowArea + std::uint64_t{r} * rowLength + offsets[i];
      if (ind != 0 && ind != -1 && ind != -5 && ind != -7) std::abort();
      if (ind != 0) {
        // A field behind a nonzero indicator must be zero over its whole length, prefix included,
        // so no leftover application data reaches the host.
        for (std::uint32_t b = 0; b < lengths[i]; ++b) {
          if (field[b] != 0) {
            std::fprintf(stderr, "row %u parameter %u (type %d, length %u): indicator %d with value bytes\n", r, i,
                         types[i], lengths[i], ind);
            for (std::uint32_t k = 0; k < params; ++k) std::fprintf(stderr, " [%d %u]", types[k], lengths[k]);
            std::fprintf(stderr, "\n");
            std::abort();
          }
        }
        continue;
      }
      // The prefix counts bytes for 448 and 908 but two-byte characters for 464: a field of 22
      // allows at most 10 there, since 2 + 2 * 10 = 22. Types 404 and 408 have a 4-byte prefix
      // counting bytes.
      const std::int16_t t = types[i];
      if ((t == 448 || t == 908) && 2u + getU16BE(field) > lengths[i]) std::abort();
      if (t == 464 && 2u + 2u * getU16BE(field) > lengths[i]) std::abort();
      if ((t == 404 || t == 408) && 4u + getU32BE(field) > lengths[i]) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  STATEMENT_INFO& s = statement();
  std::lock_guard<odbcRecursiveLock> held(s.ownLock);
  const std::uint32_t params = 1 + in.next() % 5;
  const std::uint32_t rows = 1 + in.next() % 4;
  const bool rowWise = (in.next() & 1) != 0;
  s.errList.yesclear();
  s.statementKind = static_cast<std::int32_t>(sqlkind::kInsert);
  s.req.markerCount = params;
  s.returnValueMarker = false;
  s.req.packageEntry = nullptr;
  DESCRIPTOR_INFO& app = s.apd();
  DESCRIPTOR_INFO& imp = s.ipd();
  // Dropping the application records removes the previous input's bindings, whose buffers were
  // freed when that call returned.
  app.setCount(0, s.errList);
  imp.setCount(params, s.errList);
  app.arraySize = rows;
  app.bindOffsetPtr = nullptr;
  // Row-wise: one block of rows; column-wise: one array per parameter.
  constexpr std::size_t kElement = 48;  // bytes a bound value may take
  // Row-wise, each parameter takes 48 value bytes plus its indicator. A bindType of 0 means
  // column-wise binding in ODBC; any other value is the row size.
  const std::size_t rowSize = rowWise ? params * (kElement + sizeof(SQLLEN)) : 0;
  app.bindType = static_cast<std::uint32_t>(rowSize);
  std::vector<std::vector<unsigned char>> buffers(params);
  std::vector<std::vector<SQLLEN>> indicators(params);
  std::vector<unsigned char> rowBlock(rowWise ? rowSize * rows + 16 : 0);
  for (std::uint32_t i = 0; i < params; ++i) {
    const HostType& h = kHostTypes[in.next() % (sizeof kHostTypes / sizeof kHostTypes[0])];
    // Descriptor records count from 1, hence i + 1.
    COLUMN_INFO& p = imp.records[i + 1];
    p.clearForDescribe();
    p.sqlType = h.type;
    p.length = h.length;
    p.ccsid = h.ccsid;
    p.nullable = 1;
    p.parameterType = SQL_PARAM_INPUT;
    // The ODBC type is derived while p.length is still the full field length; the prefix is taken
    // off only afterwards.
    p.setOdbcTypeAndCCSID(13488, 37, false);
    const std::int16_t odbcType = p.type;
    // What the description makes of the field: a varying one declares the
    // length of its data.
    if (h.type == 448 || h.type == 464 || h.type == 908) p.length = h.length - 2;
    if (h.type == 404 || h.type == 408) p.length = h.length - 4;
    p.precision = h.type == 392 ? h.at8 : h.at10;
    p.scale = h.type == 392 ? h.at10 : h.at8;
    const SQLSMALLINT cType = kCTypes[in.next() % (sizeof kCTypes / sizeof kCTypes[0])];
    // Gives 1 to 47, so a value always ends inside its 48-byte element.
    const SQLLEN bufferLength = 1 + in.next() % (kElement - 1);
    const std::size_t stride = rowWise ? rowSize : kElement;
    unsigned char* base;
    SQLLEN* ind;
    if (rowWise) {
      base = rowBlock.data() + i * (kElement + sizeof(SQLLEN));
      // The indicator directly follows its value's 48 bytes, so the same row stride advances both.
      ind = reinterpret_cast<SQLLEN*>(base + kElement);
    } else {
      buffers[i].assign(kElement * rows, 0);
      indicators[i].assign(rows, 0);
      base = buffers[i].data();
      ind = indicators[i].data();
    }
    for (std::uint32_t r = 0; r < rows; ++r) {
      unsigned char* value = base + r * stride;
      const std::uint8_t choice = in.next();
      SQLLEN v = kIndicators[choice % (sizeof kIndicators / sizeof kIndicators[0])];
      if (choice >= 0xC0) v = choice % (bufferLength + 1);  // an octet length within the buffer
      // Wide text needs an even byte count. Choice 200 with a 20-byte buffer gives 200 % 21 = 11,
      // cut to 10 here; negative codes are left alone.
      if (cType == SQL_C_WCHAR && v > 0) v &= ~SQLLEN{1};
      *reinterpret_cast<SQLLEN*>(reinterpret_cast<unsigned char*>(ind) + r * (rowWise ? stride : sizeof(SQLLEN))) = v;
      // The value's bytes, and a terminator for text within its buffer.
      for (SQLLEN b = 0; b < bufferLength && b < static_cast<SQLLEN>(kElement); ++b) value[b] = in.next();
      value[bufferLength - 1] = 0;
      // Together with the last byte this makes a two-byte terminator; a one-byte buffer has room
      // only for the narrow one.
      if (bufferLength >= 2) value[bufferLength - 2] = 0;
    }
    // Printed before binding and validation, so the bindings are already on stderr if a later step
    // aborts.
    if (std::getenv("TQZ_FUZZ_VERBOSE") != nullptr) {
      std::fprintf(stderr, "parameter %u: host %d length %u, C type %d, buffer %ld, rows %u%s\n", i, h.type, h.length,
                   cType, static_cast<long>(bufferLength), rows, rowWise ? " row-wise" : "");
      for (std::uint32_t r = 0; r < rows; ++r) {
        const unsigned char* v = base + r * stride;
        const SQLLEN iv = *reinterpret_cast<SQLLEN*>(reinterpret_cast<unsigned char*>(ind) + r * (rowWise ? stride : sizeof(SQLLEN)));
        std::fprintf(stderr, "  row %u ind %ld:", r, static_cast<long>(iv));
        for (SQLLEN b = 0; b < bufferLength; ++b) std::fprintf(stderr, " %02x", v[b]);
        std::fprintf(stderr, "\n");
      }
    }
    // Type -370 is bound as SQL_VARCHAR. Column size 20 and 2 decimal digits are the same for each
    // parameter, whatever its host type.
    s.bindParam(i + 1, SQL_PARAM_INPUT, cType, odbcType == -370 ? SQL_VARCHAR : odbcType, 20, 2, base,
                static_cast<long>(bufferLength), reinterpret_cast<long*>(ind));
  }
  imp.records.count = params;
  // A refused combination is a valid outcome, as is a failed build below; only a buffer that was
  // built gets checked.
  if (s.validateParameters() != 0) return 0;
  // Data-at-execution indicators leave the statement waiting for values that this harness does not
  // supply, so the run ends here.
  if (s.errList.flags & ERROR_LIST_INFO::kNeedData) return 0;
  std::vector<unsigned char> format;
  std::size_t valueLength = 0;
  if (s.buildParamData(format, valueLength) != 0) return 0;
  hostReads(format, s.paramValues.get(), valueLength, params, rows);
  return 0;
}
