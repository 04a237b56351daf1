// A fixed-width C value (a number, NUMERIC, a date/time structure) handed
// over with fewer bytes than its type's width: the conversion refuses it
// without reading past what it was given. The source ends right before a
// page that cannot be read, so a read at full width faults.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;

namespace {

// Two pages, the second unreadable: bytes placed at the end of the first.
class EdgeOfPage {
 public:
  EdgeOfPage() {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<unsigned char*>(p);
    if (mprotect(base_ + page_, page_, PROT_NONE) != 0) {
      munmap(base_, 2 * page_);
      base_ = nullptr;
    }
  }
  ~EdgeOfPage() {
    if (base_) munmap(base_, 2 * page_);
  }
  EdgeOfPage(const EdgeOfPage&) = delete;
  EdgeOfPage& operator=(const EdgeOfPage&) = delete;
  bool ok() const { return base_ != nullptr; }
  // The first n bytes of value, ending where the readable page ends.
  const unsigned char* place(const Bytes& value, std::size_t n) {
    unsigned char* at = base_ + page_ - n;
    if (n) std::memcpy(at, value.data(), n);
    return at;
  }

 private:
  std::size_t page_ = 0;
  unsigned char* base_ = nullptr;
};

struct FixedWidthType {
  const char* name;
  int cType;
  Bytes value;  // a valid value of the type, its full width
};

std::vector<FixedWidthType> fixedWidthTypes() {
  TqzDbNumeric numeric{};
  numeric.precision = 5;
  numeric.scale = 2;
  numeric.sign = 1;
  numeric.val[0] = 0x39;  // 12345 -> 123.45
  numeric.val[1] = 0x30;
  const TqzDbDate date{2024, 2, 29};
  const TqzDbTime time{10, 11, 12};
  const TqzDbTimestamp stamp{2024, 2, 29, 10, 11, 12, 500000000};
  return {
      {"BIT", TQZ_C_BIT, raw(std::uint8_t{1})},
      {"NUMERIC", TQZ_C_NUMERIC, raw(numeric)},
      {"UTINYINT", TQZ_C_UTINYINT, raw(std::uint8_t{7})},
      {"TINYINT", TQZ_C_TINYINT, raw(std::int8_t{-7})},
      {"USHORT", TQZ_C_USHORT, raw(std::uint16_t{300})},
      {"SHORT", TQZ_C_SHORT, raw(std::int16_t{-300})},
      {"ULONG", TQZ_C_ULONG, raw(std::uint32_t{70000})},
      {"LONG", TQZ_C_LONG, raw(std::int32_t{-70000})},
      {"BIGINT", TQZ_C_BIGINT, raw(std::int64_t{-5000000000})},
      {"UBIGINT", TQZ_C_UBIGINT, raw(std::uint64_t{5000000000})},
      {"FLOAT", TQZ_C_FLOAT, raw(1.5f)},
      {"DOUBLE", TQZ_C_DOUBLE, raw(2.25)},
      {"TYPE_DATE", TQZ_C_TYPE_DATE, raw(date)},
      {"TYPE_TIME", TQZ_C_TYPE_TIME, raw(time)},
      {"TYPE_TIMESTAMP", TQZ_C_TYPE_TIMESTAMP, raw(stamp)},
  };
}

// Every host type code, with a target column its conversions accept.
struct HostTarget {
  int hostType;
  TqzDbColInfo column;
};

std::vector<HostTarget> hostTargets() {
  std::vector<HostTarget> targets;
  for (int code : {452, 448, 456, 468, 464, 472, 492, 484, 488, 480, 404, 960, 408, 964, 412, 968, 384, 388, 392,
                   396, 904, 912, 908, 996, 2452, 2436}) {
    TqzDbColInfo c = col(37, 0, 9);
    if (code == 468 || code == 464 || code == 472 || code == 412) c = col(13488);
    if (code == 996) c = col(37, 0, 16);
    if (code == 384 || code == 388) c.dateTimeFormat = 5;  // ISO
    targets.push_back({code, c});
  }
  targets.push_back({500, col(37, 0)});
  targets.push_back({500, col(37, 2)});
  targets.push_back({496, col(37, 0)});
  targets.push_back({496, col(37, 2)});
  return targets;
}

// Converts the first n bytes of a value placed at the edge of the page into
// a guarded target of 64 bytes behind any length prefix.
Result convertAtEdge(EdgeOfPage& edge, const FixedWidthType& t, std::size_t n, const HostTarget& target) {
  const Bytes prefixAndData(static_cast<std::size_t>(hostPrefixBytes(target.hostType)) + 64, kFill);
  Bytes buffer(prefixAndData.size() + 16, kGuard);
  std::memcpy(buffer.data() + 8, prefixAndData.data(), prefixAndData.size());
  const TqzDbColInfo source = col();
  const TqzDbConvInfo info{};
  Result r;
  r.outLen = 0xDEAD;
  r.rc = tqzDbConvCtoSQL(t.cType, target.hostType, edge.place(t.value, n), buffer.data() + 8, n, 64, &source,
                         &target.column, &r.outLen, nullptr, &info);
  for (std::size_t i = 0; i < 8; ++i)
    if (buffer[i] != kGuard || buffer[buffer.size() - 1 - i] != kGuard) r.guardsIntact = false;
  r.out.assign(buffer.begin() + 8, buffer.end() - 8);
  return r;
}

TEST(ShortCSource, AFixedWidthValueShorterThanItsTypeIsRefusedUnread) {
  EdgeOfPage edge;
  ASSERT_TRUE(edge.ok());
  for (const FixedWidthType& t : fixedWidthTypes()) {
    for (const HostTarget& target : hostTargets()) {
      SCOPED_TRACE(std::string(t.name) + " to host type " + std::to_string(target.hostType) + " scale " +
                   std::to_string(target.column.scale));
      const Result r = convertAtEdge(edge, t, t.value.size() - 1, target);
      // A pair without a conversion says so; every other is refused for
      // its length, the target left as it was.
      if (r.rc == tqz::rc::kConvNotSupported) continue;
      const bool locator = target.hostType == 960 || target.hostType == 964 || target.hostType == 968 ||
                           target.hostType == 2452;
      // The locator cell already answered a short value with its code for
      // a field of the wrong size.
      EXPECT_EQ(r.rc, locator ? tqz::rc::kConvHostFieldTooSmall : tqz::rc::kConvInvalidChar);
      EXPECT_TRUE(r.guardsIntact);
      EXPECT_EQ(r.out, Bytes(r.out.size(), kFill)) << "nothing is written";
    }
  }
}

TEST(ShortCSource, AFixedWidthValueOfFullWidthAtThePageEdgeConverts) {
  EdgeOfPage edge;
  ASSERT_TRUE(edge.ok());
  // Each type into host CHAR, compared with the text Python would print.
  const std::map<int, std::string> expected = {
      {TQZ_C_BIT, "1"},           {TQZ_C_NUMERIC, "123.45"},   {TQZ_C_UTINYINT, "7"},
      {TQZ_C_TINYINT, "-7"},      {TQZ_C_USHORT, "300"},       {TQZ_C_SHORT, "-300"},
      {TQZ_C_ULONG, "70000"},     {TQZ_C_LONG, "-70000"},      {TQZ_C_BIGINT, "-5000000000"},
      {TQZ_C_UBIGINT, "5000000000"}, {TQZ_C_FLOAT, "1.5"},     {TQZ_C_DOUBLE, "2.25"},
      {TQZ_C_TYPE_DATE, "2024-02-29"}, {TQZ_C_TYPE_TIME, "10.11.12"},
      {TQZ_C_TYPE_TIMESTAMP, "2024-02-29-10.11.12.500000"}};
  for (const FixedWidthType& t : fixedWidthTypes()) {
    SCOPED_TRACE(t.name);
    // Dates as ISO with '-', times as hh.mm.ss.
    HostTarget varchar{448, col(1208)};
    varchar.column.dateTimeFormat = t.cType == TQZ_C_TYPE_DATE ? 5 : 0;
    varchar.column.dateTimeSeparator = 1;
    const Result r = convertAtEdge(edge, t, t.value.size(), varchar);
    EXPECT_EQ(r.rc, 0u);
    const std::size_t n = static_cast<std::size_t>(r.out[0]) << 8 | r.out[1];
    const std::string text(r.out.begin() + 2, r.out.begin() + 2 + static_cast<std::ptrdiff_t>(std::min<std::size_t>(n, 64)));
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), expected.at(t.cType));
  }
}

}  // namespace
