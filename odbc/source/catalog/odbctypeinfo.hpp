#pragma once
// SQLGetTypeInfo's rows: the driver's 38 type descriptions, held in the
// host's data format (blank-padded text, big-endian numbers, 2-byte null
// indicators) so the ordinary fetch path serves them, and the filtered and
// sorted copy of them kept per host level, ODBC version, GRAPHIC and
// HEXPARSEROPT for the life of the process.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "statements/odbcdesc.hpp"

namespace odbctypeinfo {

constexpr std::size_t kTypeRows = 38;
constexpr std::size_t kRowBytes = 140;
constexpr std::size_t kIndicatorBytes = 20;  // ten 2-byte indicators a row
constexpr std::size_t kResultColumns = 19;

// Offsets in a 140-byte row.
namespace at {
constexpr std::size_t kLowLevel = 0;      // signed 32-bit, native
constexpr std::size_t kHighLevel = 4;     // unsigned 32-bit, native
constexpr std::size_t kOdbcVersion = 8;   // 0 always, 2 or 3 only for that version
constexpr std::size_t kGraphic = 12;      // 1: only with GRAPHIC 1 or 3
constexpr std::size_t kHexParser = 16;    // 0 always, 1 only with HEXPARSEROPT 1, 2 only without
constexpr std::size_t kTypeName = 20;     // 27 characters and a zero byte
constexpr std::size_t kDataType = 48;     // 16-bit big-endian
constexpr std::size_t kColumnSize = 52;   // 32-bit big-endian
constexpr std::size_t kPrefix = 56;       // 12 characters and a zero byte
constexpr std::size_t kSuffix = 69;       // 3 characters and a zero byte
constexpr std::size_t kCreateParams = 73; // 33 characters and a zero byte
constexpr std::size_t kNullable = 108;    // ten 16-bit big-endian values from here
constexpr std::size_t kRadix = 128;       // 32-bit big-endian
constexpr std::size_t kIntervalPrecision = 132;
constexpr std::size_t kCreateParamsIndex = 136;  // native
}  // namespace at

// The rows in table order (filled once, before the first use) and their
// null indicators (0 present, -1 NULL), one record of ten a row.
const unsigned char* getTypeDataTable();
extern const std::int16_t getTypeDataIndicators[kTypeRows][10];
// The result columns of SQLGetTypeInfo.
extern const CONST_COL_INFO getTypeColTable[kResultColumns];

// One result column: where its value lies in a row, its host type and
// length, and which indicator (0-9) says NULL, or -1 for never NULL.
struct ResultColumn {
  std::size_t offset;
  std::int16_t hostType;
  std::uint32_t hostLength;
  int indicator;
};
extern const ResultColumn kResultColumnPlaces[kResultColumns];

// The rows one key shows, sorted by DATA_TYPE (equal types in table order):
// count rows of 140 bytes and then count indicator records of 20 bytes. The
// block is complete before the container is published and never changes,
// so any number of statements read it without a lock.
class DataContainer {
 public:
  DataContainer(std::uint32_t level, bool odbc3, bool graphic, std::uint32_t hexParserOpt);
  DataContainer(const DataContainer&) = delete;
  DataContainer& operator=(const DataContainer&) = delete;

  // The container of a key, built on first use; null when memory ran out
  // (nothing is kept then, so the next call tries again).
  static const DataContainer* getMeADataContainer(std::uint32_t level, bool odbc3, bool graphic,
                                                  std::uint32_t hexParserOpt);
  // The container of a key, or null; the caller holds fast_().
  static const DataContainer* find(std::uint32_t level, bool odbc3, bool graphic, std::uint32_t hexParserOpt);
  // Containers built so far (tests and benchmarks).
  static std::size_t containersBuilt();
  static std::recursive_mutex& fast_();

  bool matches(std::uint32_t level, bool odbc3, bool graphic, std::uint32_t hexParserOpt) const {
    return level_ == level && odbc3_ == odbc3 && graphic_ == graphic && hexParserOpt_ == hexParserOpt;
  }
  const unsigned char* rows() const { return block_.get(); }
  const unsigned char* indicators() const { return block_ ? block_.get() + count_ * kRowBytes : nullptr; }
  std::uint64_t count() const { return count_; }

 private:
  bool odbc3_;
  bool graphic_;
  std::uint32_t level_;
  std::uint32_t hexParserOpt_;
  std::unique_ptr<const unsigned char[]> block_;
  std::uint64_t count_ = 0;

  static std::vector<std::unique_ptr<DataContainer>>& list_();
};

// Whether SQLGetTypeInfo accepts the data type (0 for all types).
bool acceptableType(std::int32_t dataType);

}  // namespace odbctypeinfo
