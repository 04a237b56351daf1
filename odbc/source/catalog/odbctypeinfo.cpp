// The type descriptions of SQLGetTypeInfo in the host's data format and the
// per-key containers of their filtered, sorted copies.
#include "catalog/odbctypeinfo.hpp"
#include "platform/lasting.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include <sql.h>
#include <sqlext.h>

namespace odbctypeinfo {
namespace {

// The smallest signed value, so the lower test passes for every level. It works only while the
// bound is compared as signed.
constexpr std::int32_t kNoLowerBound = INT32_MIN;
// Compared only with the scales, the datetime subcode and the radix, where -1 is no real value. In
// dataType and sqlDataType the same -1 is a type code, that of CLOB and DBCLOB.
constexpr std::int16_t kNull = -1;  // a source value that is NULL

// The readable form of one type, which Table encodes into the bytes of a row. A row's position in
// kSource matters as well: the numeric rows, the ROWID test and the indicators all go by it.
struct SourceRow {
  const char* typeName;
  std::int16_t dataType;
  std::int32_t columnSize;
  const char* prefix;        // null: NULL
  const char* suffix;        // null: NULL
  std::uint32_t createParams;  // index into kCreateParams, 0: NULL
  std::int16_t caseSensitive;
  std::int16_t searchable;
  std::int16_t minimumScale;   // kNull: NULL (and the maximum too)
  std::int16_t maximumScale;
  std::int16_t sqlDataType;
  std::int16_t datetimeSub;    // kNull: NULL
  std::int32_t radix;          // kNull: NULL
  // Types that differ between the versions have one row for each: DOUBLE has size 53 with radix 2
  // for version 3, and size 15 with radix 10 for version 2.
  std::uint32_t odbcVersion;   // 0 always, 2 or 3
  std::uint8_t graphic;
  // Rows with 1 are kept only when the parser option is 1, rows with 2 only when it is not.
  std::uint32_t hexParser;     // 0 always, 1, 2
  // The lowest server level at which the type is offered, for example 75 for BOOLEAN.
  std::int32_t lowLevel;
};

// The row stores just the index; DataContainer writes the text into its own copy of the row.
const char* const kCreateParams[] = {nullptr, "precision,scale", "length", "precision", "scale"};

// UNSIGNED_ATTRIBUTE and AUTO_UNIQUE_VALUE are 0 for the numeric rows
// (3 and 11 to 20) and NULL for the others; NULLABLE is 1 but for ROWID.
constexpr SourceRow kSource[kTypeRows] = {
    {"DBCLOB() CCSID 13488", -10, 7864320, "'", "'", 2, 1, 3, kNull, kNull, -10, kNull, kNull, 3, 0, 0, kNoLowerBound},
    {"VARGRAPHIC() CCSID 13488", -9, 16369, "'", "'", 2, 1, 3, kNull, kNull, -9, kNull, kNull, 3, 0, 0, kNoLowerBound},
    {"GRAPHIC() CCSID 13488", -8, 16382, "'", "'", 2, 1, 3, kNull, kNull, -8, kNull, kNull, 3, 0, 0, kNoLowerBound},
    {"BIGINT", -5, 19, nullptr, nullptr, 0, 0, 2, kNull, kNull, -5, kNull, 10, 0, 0, 0, kNoLowerBound},
    {"BLOB", -4, 15728640, "BLOB(X'", "')", 2, 0, 3, kNull, kNull, -4, kNull, kNull, 0, 0, 0, kNoLowerBound},
    {"VARCHAR() FOR BIT DATA", -3, 32739, "X'", "'", 2, 0, 3, kNull, kNull, -3, kNull, kNull, 0, 0, 2, kNoLowerBound},
    {"CHAR() FOR BIT DATA", -2, 32765, "X'", "'", 2, 0, 3, kNull, kNull, -2, kNull, kNull, 0, 0, 2, kNoLowerBound},
    {"CLOB", -1, 15728640, "'", "'", 2, 1, 3, kNull, kNull, -1, kNull, kNull, 0, 0, 0, kNoLowerBound},
    {"DBCLOB", -1, 7864320, "'", "'", 2, 1, 3, kNull, kNull, -1, kNull, kNull, 0, 1, 0, kNoLowerBound},
    {"CHAR", 1, 32765, "'", "'", 2, 1, 3, kNull, kNull, 1, kNull, kNull, 0, 0, 0, kNoLowerBound},
    {"GRAPHIC", 1, 16382, "'", "'", 2, 1, 3, kNull, kNull, 1, kNull, kNull, 0, 1, 0, kNoLowerBound},
    {"NUMERIC", 2, 63, nullptr, nullptr, 1, 0, 2, 0, 31, 2, kNull, 10, 0, 0, 0, kNoLowerBound},
    {"DECIMAL", 3, 63, nullptr, nullptr, 1, 0, 2, 0, 31, 3, kNull, 10, 0, 0, 0, kNoLowerBound},
    {"INTEGER", 4, 10, nullptr, nullptr, 0, 0, 2, kNull, kNull, 4, kNull, 10, 0, 0, 0, kNoLowerBound},
    {"SMALLINT", 5, 5, nullptr, nullptr, 0, 0, 2, kNull, kNull, 5, kNull, 10, 0, 0, 0, kNoLowerBound},
    {"FLOAT", 6, 53, nullptr, nullptr, 0, 0, 2, kNull, kNull, 6, kNull, 2, 3, 0, 0, kNoLowerBound},
    {"REAL", 7, 24, nullptr, nullptr, 0, 0, 2, kNull, kNull, 7, kNull, 2, 3, 0, 0, kNoLowerBound},
    {"DOUBLE", 8, 53, nullptr, nullptr, 0, 0, 2, kNull, kNull, 8, kNull, 2, 3, 0, 0, kNoLowerBound},
    {"FLOAT", 6, 15, nullptr, nullptr, 0, 0, 2, kNull, kNull, 6, kNull, 10, 2, 0, 0, kNoLowerBound},
    {"REAL", 7, 7, nullptr, nullptr, 0, 0, 2, kNull, kNull, 7, kNull, 10, 2, 0, 0, kNoLowerBound},
    {"DOUBLE", 8, 15, nullptr, nullptr, 0, 0, 2, kNull, kNull, 8, kNull, 10, 2, 0, 0, kNoLowerBound},
    {"VARCHAR", 12, 32739, "'", "'", 2, 1, 3, kNull, kNull, 12, kNull, kNull, 0, 0, 0, kNoLowerBound},
    {"VARGRAPHIC", 12, 16369, "'", "'", 2, 1, 3, kNull, kNull, 12, kNull, kNull, 0, 1, 0, kNoLowerBound},
    {"DATALINK", 12, 32717, nullptr, nullptr, 2, 1, 3, kNull, kNull, 12, kNull, kNull, 0, 0, 0, 99},
    {"DATE", 91, 10, "'", "'", 0, 0, 2, kNull, kNull, 9, 1, kNull, 3, 0, 0, kNoLowerBound},
    {"TIME", 92, 8, "'", "'", 0, 0, 2, 0, 0, 9, 2, kNull, 3, 0, 0, kNoLowerBound},
    {"TIMESTAMP", 93, 32, "'", "'", 0, 0, 2, 0, 12, 9, 3, kNull, 3, 0, 0, kNoLowerBound},
    {"DATE", 9, 10, "'", "'", 0, 0, 2, kNull, kNull, 9, 1, kNull, 2, 0, 0, kNoLowerBound},
    {"TIME", 10, 8, "'", "'", 0, 0, 2, 0, 0, 9, 2, kNull, 2, 0, 0, kNoLowerBound},
    {"TIMESTAMP", 11, 32, "'", "'", 0, 0, 2, 0, 12, 9, 3, kNull, 2, 0, 0, kNoLowerBound},
    {"ROWID", -3, 40, "X'", "'", 0, 0, 0, kNull, kNull, -3, kNull, kNull, 0, 0, 0, 99},
    {"VARBINARY", -3, 32739, "VARBINARY(X'", "'", 2, 0, 3, kNull, kNull, -3, kNull, kNull, 0, 0, 1, kNoLowerBound},
    {"BINARY", -2, 32765, "BINARY(X'", "'", 2, 0, 3, kNull, kNull, -2, kNull, kNull, 0, 0, 1, kNoLowerBound},
    {"GRAPHIC() CCSID 1200", -8, 16382, "'", "'", 2, 1, 3, kNull, kNull, -8, kNull, kNull, 3, 0, 0, kNoLowerBound},
    {"VARGRAPHIC() CCSID 1200", -9, 16369, "'", "'", 2, 1, 3, kNull, kNull, -9, kNull, kNull, 3, 0, 0, kNoLowerBound},
    {"DBCLOB() CCSID 1200", -10, 7864320, "'", "'", 2, 1, 3, kNull, kNull, -10, kNull, kNull, 3, 0, 0, kNoLowerBound},
    {"XML", -370, 7864320, "'", "'", 0, 1, 3, kNull, kNull, -370, kNull, kNull, 3, 0, 0, kNoLowerBound},
    {"BOOLEAN", -7, 1, nullptr, nullptr, 0, 0, 2, kNull, kNull, -7, kNull, kNull, 0, 0, 0, 75},
};

// The numbers are positions in kSource: 3 is BIGINT, and 11 to 20 run from NUMERIC to the second
// DOUBLE. A row inserted before them shifts these bounds and the n == 30 test in Table.
constexpr bool numericRow(std::size_t row) { return row == 3 || (row >= 11 && row <= 20); }

// Native order is for the fields that the driver itself reads back with memcpy: the level bounds,
// version, parser option and parameter index. Result columns use the big-endian writers below.
void putNative32(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
void putBE16(unsigned char* p, std::int32_t v) {
  // The conversion to unsigned keeps the two's complement bits, so type -370 is stored as FE 8E.
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<unsigned char>(u >> 8);
  p[1] = static_cast<unsigned char>(u);
}
void putBE32(unsigned char* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  // Highest byte first: 7864320 is stored as 00 78 00 00.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (24 - 8 * i));
}
// Blank-padded text of `width` characters and a zero byte.
void putText(unsigned char* p, const char* text, std::size_t width) {
  // Writes width + 1 bytes in all, so the field must have room for the closing zero. A longer text
  // is cut at width, and a null one stays blank.
  std::memset(p, ' ', width);
  p[width] = 0;
  if (text != nullptr) std::memcpy(p, text, std::min(std::strlen(text), width));
}

// Encodes every source row once, giving the master copy from which the containers filter. NULL
// values are stored as 0 or blanks, and it is the separate indicators that mark them as NULL.
struct Table {
  unsigned char rows[kTypeRows][kRowBytes] = {};
  Table() {
    for (std::size_t n = 0; n < kTypeRows; ++n) {
      const SourceRow& s = kSource[n];
      unsigned char* r = rows[n];
      putNative32(r + at::kLowLevel, static_cast<std::uint32_t>(s.lowLevel));
      // The largest unsigned value, so no type has an upper level bound.
      putNative32(r + at::kHighLevel, 0xFFFFFFFFu);
      putNative32(r + at::kOdbcVersion, s.odbcVersion);
      r[at::kGraphic] = s.graphic;
      putNative32(r + at::kHexParser, s.hexParser);
      putText(r + at::kTypeName, s.typeName, 27);
      putBE16(r + at::kDataType, s.dataType);
      putBE32(r + at::kColumnSize, s.columnSize);
      putText(r + at::kPrefix, s.prefix, 12);
      putText(r + at::kSuffix, s.suffix, 3);
      putText(r + at::kCreateParams, nullptr, 33);
      // Ten two-byte columns in a row, from NULLABLE to SQL_DATETIME_SUB. Entry k lands at
      // kNullable + 2 * k, and kResultColumnPlaces relies on it: SQL_DATA_TYPE is entry 8 and is
      // read at + 16. Row 30 is ROWID, the one type that is not nullable.
      const std::int16_t small[10] = {static_cast<std::int16_t>(n == 30 ? 0 : 1), s.caseSensitive, s.searchable,
                                      0, 0, 0,
                                      static_cast<std::int16_t>(s.minimumScale == kNull ? 0 : s.minimumScale),
                                      static_cast<std::int16_t>(s.maximumScale == kNull ? 0 : s.maximumScale),
                                      s.sqlDataType,
                                      static_cast<std::int16_t>(s.datetimeSub == kNull ? 0 : s.datetimeSub)};
      for (int k = 0; k < 10; ++k) putBE16(r + at::kNullable + 2 * k, small[k]);
      putBE32(r + at::kRadix, s.radix == kNull ? 0 : s.radix);
      putBE32(r + at::kIntervalPrecision, 0);
      putNative32(r + at::kCreateParamsIndex, s.createParams);
    }
  }
};

const Table& table() {
  // A local static is built on first use, and the language guarantees that concurrent first
  // callers wait for one construction.
  static const Table t;
  return t;
}

}  // namespace

// The rows lie without gaps, so row n starts at n * kRowBytes. The table lives until the program
// ends, and callers do not free it.
const unsigned char* getTypeDataTable() { return &table().rows[0][0]; }

// LITERAL_PREFIX, LITERAL_SUFFIX, CREATE_PARAMS, UNSIGNED_ATTRIBUTE,
// AUTO_UNIQUE_VALUE, MINIMUM_SCALE, MAXIMUM_SCALE, SQL_DATETIME_SUB,
// NUM_PREC_RADIX, INTERVAL_PRECISION.
#define TQZ_IND(n) {                                                                   \
    kSource[n].prefix ? 0 : -1, kSource[n].suffix ? 0 : -1,                           \
    kSource[n].createParams ? 0 : -1, numericRow(n) ? 0 : -1, numericRow(n) ? 0 : -1, \
    kSource[n].minimumScale != kNull ? 0 : -1, kSource[n].maximumScale != kNull ? 0 : -1, \
    kSource[n].datetimeSub != kNull ? 0 : -1, kSource[n].radix != kNull ? 0 : -1, -1}
// Each entry is 0 for a value and -1 for NULL. NUMERIC, row 11, has NULL for prefix, suffix,
// datetime subcode and interval precision and 0 for the other six. Its minimum scale of 0 is a
// real value, since only -1 stands for NULL.
const std::int16_t getTypeDataIndicators[kTypeRows][10] = {
    TQZ_IND(0),  TQZ_IND(1),  TQZ_IND(2),  TQZ_IND(3),  TQZ_IND(4),  TQZ_IND(5),  TQZ_IND(6),  TQZ_IND(7),
    TQZ_IND(8),  TQZ_IND(9),  TQZ_IND(10), TQZ_IND(11), TQZ_IND(12), TQZ_IND(13), TQZ_IND(14), TQZ_IND(15),
    TQZ_IND(16), TQZ_IND(17), TQZ_IND(18), TQZ_IND(19), TQZ_IND(20), TQZ_IND(21), TQZ_IND(22), TQZ_IND(23),
    TQZ_IND(24), TQZ_IND(25), TQZ_IND(26), TQZ_IND(27), TQZ_IND(28), TQZ_IND(29), TQZ_IND(30), TQZ_IND(31),
    TQZ_IND(32), TQZ_IND(33), TQZ_IND(34), TQZ_IND(35), TQZ_IND(36), TQZ_IND(37)};
#undef TQZ_IND

// What the application is told about the 19 columns. The order must agree with
// kResultColumnPlaces, which says where the value of the same column lies in a row.
const CONST_COL_INFO getTypeColTable[kResultColumns] = {
    {TQZ_NAME("TYPE_NAME"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NO_NULLS},
    {TQZ_NAME("DATA_TYPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("COLUMN_SIZE"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("LITERAL_PREFIX"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("LITERAL_SUFFIX"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("CREATE_PARAMS"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("NULLABLE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("CASE_SENSITIVE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("SEARCHABLE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("UNSIGNED_ATTRIBUTE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("FIXED_PREC_SCALE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("AUTO_UNIQUE_VALUE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("LOCAL_TYPE_NAME"), SQL_VARCHAR, 128, 0, 0, 512, 128, SQL_NULLABLE},
    {TQZ_NAME("MINIMUM_SCALE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("MAXIMUM_SCALE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("SQL_DATA_TYPE"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NO_NULLS},
    {TQZ_NAME("SQL_DATETIME_SUB"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
    {TQZ_NAME("NUM_PREC_RADIX"), SQL_INTEGER, 10, 0, 10, 4, 11, SQL_NULLABLE},
    {TQZ_NAME("INTERVAL_PRECISION"), SQL_SMALLINT, 5, 0, 5, 2, 6, SQL_NULLABLE},
};

// Each entry gives the offset in the row, the host type, the length and the slot in the row's ten
// indicators, with -1 for a column that has none. TYPE_NAME and LOCAL_TYPE_NAME share one place,
// so their values are always equal.
const ResultColumn kResultColumnPlaces[kResultColumns] = {
    {at::kTypeName, 452, 27, -1},       {at::kDataType, 500, 2, -1},        {at::kColumnSize, 496, 4, -1},
    {at::kPrefix, 452, 12, 0},          {at::kSuffix, 452, 3, 1},           {at::kCreateParams, 452, 33, 2},
    {at::kNullable, 500, 2, -1},        {at::kNullable + 2, 500, 2, -1},    {at::kNullable + 4, 500, 2, -1},
    {at::kNullable + 6, 500, 2, 3},     {at::kNullable + 8, 500, 2, -1},    {at::kNullable + 10, 500, 2, 4},
    {at::kTypeName, 452, 27, -1},       {at::kNullable + 12, 500, 2, 5},    {at::kNullable + 14, 500, 2, 6},
    {at::kNullable + 16, 500, 2, -1},   {at::kNullable + 18, 500, 2, 7},    {at::kRadix, 496, 4, 8},
    {at::kIntervalPrecision, 500, 2, 9},
};

bool acceptableType(std::int32_t t) {
  // Accepts by range and not by what the table holds: 0 and -11 pass although no row has them, so
  // an accepted type may still match nothing. 101 to 113 are the ODBC interval types.
  return (t >= -11 && t <= 12) || t == 91 || t == 92 || t == 93 || (t >= 101 && t <= 113) || t == -370;
}

// ---------------------------------------------------------------- containers

DataContainer::DataContainer(std::uint32_t level, bool odbc3, bool graphic, std::uint32_t hexParserOpt)
    : odbc3_(odbc3), graphic_(graphic), level_(level), hexParserOpt_(hexParserOpt) {
  // Filters the master rows by the key, sorts the survivors by type and copies them with their
  // indicators into one block. If the block cannot be allocated, the constructor returns early and
  // the object is left without rows, which getMeADataContainer tests for.
  const unsigned char* source = getTypeDataTable();
  std::vector<std::size_t> kept;
  kept.reserve(kTypeRows);
  for (std::size_t n = 0; n < kTypeRows; ++n) {
    const unsigned char* r = source + n * kRowBytes;
    std::int32_t low = 0;
    std::uint32_t high = 0, version = 0, hex = 0;
    // Copied out with memcpy, as a field inside the byte rows need not be aligned for its type.
    std::memcpy(&low, r + at::kLowLevel, 4);
    std::memcpy(&high, r + at::kHighLevel, 4);
    std::memcpy(&version, r + at::kOdbcVersion, 4);
    std::memcpy(&hex, r + at::kHexParser, 4);
    // The lower bound is compared as signed and the upper as unsigned. Read as unsigned,
    // kNoLowerBound would become a huge level and exclude nearly every row. At level 74 BOOLEAN
    // with its bound of 75 is dropped, at 75 it is kept.
    if (!(low <= static_cast<std::int32_t>(level) && level <= high)) continue;
    if (!graphic && r[at::kGraphic] != 0) continue;
    if (!(version == 0 || (version == 3 && odbc3) || (version == 2 && !odbc3))) continue;
    // With option 1 the FOR BIT DATA rows go and BINARY and VARBINARY stay; with any other value
    // it is the reverse. Rows with 0 stay in both cases.
    if (hexParserOpt == 1 ? hex == 2 : hex == 1) continue;
    kept.push_back(n);
  }
  auto dataType = [&](std::size_t n) {
    const unsigned char* p = source + n * kRowBytes + at::kDataType;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] << 8 | p[1]));
  };
  // The sort is stable, so types with the same code keep their order in kSource: among the rows of
  // type -1 CLOB stays ahead of DBCLOB.
  std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) { return dataType(a) < dataType(b); });
  const std::size_t count = kept.size();
  // All rows come first and all indicators after them. The extra byte keeps the size above zero
  // even for a container without rows.
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[count * (kRowBytes + kIndicatorBytes) + 1]);
  if (!block) return;
  for (std::size_t k = 0; k < count; ++k) {
    unsigned char* row = block.get() + k * kRowBytes;
    std::memcpy(row, source + kept[k] * kRowBytes, kRowBytes);
    std::uint32_t index = 0;
    std::memcpy(&index, row + at::kCreateParamsIndex, 4);
    // Index 0 leaves the blanks of the master row, and its indicator is -1. The text goes into the
    // copy, so the shared table is never changed.
    if (index != 0 && index < sizeof kCreateParams / sizeof kCreateParams[0])
      putText(row + at::kCreateParams, kCreateParams[index], 33);
    unsigned char* indicators = block.get() + count * kRowBytes + k * kIndicatorBytes;
    // Looked up by the source position kept[k], since k is the position after filtering and
    // sorting.
    for (int i = 0; i < 10; ++i) putBE16(indicators + 2 * i, getTypeDataIndicators[kept[k]][i]);
  }
  // Set only once every row is copied.
  count_ = count;
  block_.reset(block.release());
}

std::recursive_mutex& DataContainer::fast_() {
  // One mutex for all keys. It guards the list, and both public functions below take it before
  // they touch the list.
  static std::recursive_mutex mutex;
  return mutex;
}

std::vector<std::unique_ptr<DataContainer>>& DataContainer::list_() {
  // A reference to a single list made on first use. It must be used only with the mutex held.
  static std::vector<std::unique_ptr<DataContainer>>& list = tqz::keep<std::vector<std::unique_ptr<DataContainer>>>();
  return list;
}

const DataContainer* DataContainer::find(std::uint32_t level, bool odbc3, bool graphic, std::uint32_t hexParserOpt) {
  // A linear search over the keys built so far. It takes no lock itself, so the caller must hold
  // the mutex.
  for (const auto& c : list_())
    if (c->matches(level, odbc3, graphic, hexParserOpt)) return c.get();
  return nullptr;
}

const DataContainer* DataContainer::getMeADataContainer(std::uint32_t level, bool odbc3, bool graphic,
                                                        std::uint32_t hexParserOpt) {
  // Held through the search, the construction and the insertion. The returned pointer stays owned
  // by the list. As the list holds unique_ptr, its growth moves the pointers but not the
  // containers, and pointers handed out earlier remain valid.
  std::lock_guard<std::recursive_mutex> guard(fast_());
  if (const DataContainer* hit = find(level, odbc3, graphic, hexParserOpt)) return hit;
  // Built while the lock is held, so two threads never build one key twice;
  // published only once its block is complete.
  std::unique_ptr<DataContainer> made(new (std::nothrow) DataContainer(level, odbc3, graphic, hexParserOpt));
  // A failed build is not put in the list, so the next call with the same key tries again.
  if (!made || made->rows() == nullptr) return nullptr;
  list_().push_back(std::move(made));
  return list_().back().get();
}

std::size_t DataContainer::containersBuilt() {
  // The lock is needed for a mere count too, because another thread may be adding to the list.
  std::lock_guard<std::recursive_mutex> guard(fast_());
  return list_().size();
}

}  // namespace odbctypeinfo
