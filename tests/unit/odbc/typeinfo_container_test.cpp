// The SQLGetTypeInfo rows per key: which type descriptions each host level,
// ODBC version, GRAPHIC and HEXPARSEROPT value shows and in which order, the
// values in the host's format, and one container per key however many
// threads ask for it at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/util/byte_order.hpp"
#include "odbctypeinfo.hpp"

namespace {

using odbctypeinfo::DataContainer;
namespace at = odbctypeinfo::at;

// Reads the shared containers of type descriptions as raw bytes and compares them with expected
// lists. A container is asked for by its key, and its rows are reached by a fixed stride and field
// offsets; the helpers turn them into type names without their blank padding and into integers.
// Most expected lists are derived from one base list, so each case states only its difference.
// Containers stay shared between the tests of a process, which is why the thread test takes a key
// of its own and compares build counts by difference.
std::string text(const unsigned char* p, std::size_t width) {
  std::string s(reinterpret_cast<const char*>(p), width);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The list keeps the row order, so comparing two lists checks the sorting as well as the content.
// The name is read as a fixed 27 bytes and text() drops the padding.
std::vector<std::string> names(const DataContainer& c) {
  std::vector<std::string> out;
  for (std::uint64_t n = 0; n < c.count(); ++n) out.push_back(text(c.rows() + n * odbctypeinfo::kRowBytes + at::kTypeName, 27));
  return out;
}

// The bytes are big-endian whatever the client is. FF FF is read as 65535 and the cast makes it
// -1, the value the NULL indicators are compared with.
std::int16_t i16(const unsigned char* p) { return static_cast<std::int16_t>(tqz::base::getU16BE(p)); }
std::int32_t i32(const unsigned char* p) { return static_cast<std::int32_t>(tqz::base::getU32BE(p)); }

const std::vector<std::string> kLevel71 = {
    "XML", "DBCLOB() CCSID 13488", "DBCLOB() CCSID 1200", "VARGRAPHIC() CCSID 13488", "VARGRAPHIC() CCSID 1200",
    "GRAPHIC() CCSID 13488", "GRAPHIC() CCSID 1200", "BIGINT", "BLOB", "VARCHAR() FOR BIT DATA",
    "CHAR() FOR BIT DATA", "CLOB", "CHAR", "NUMERIC", "DECIMAL", "INTEGER", "SMALLINT", "FLOAT", "REAL", "DOUBLE",
    "VARCHAR", "DATE", "TIME", "TIMESTAMP"};

// kLevel71 with `name` inserted before `before`, or replaced.
std::vector<std::string> with(std::vector<std::string> v, const std::string& before, const std::string& name) {
  // Whole strings are compared, so "CHAR" does not stop at "CHAR() FOR BIT DATA".
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (*it == before) {
      // The insert may invalidate `it`, so the function returns at once; only the first match
      // counts.
      v.insert(it, name);
      return v;
    }
  }
  // An anchor missing from the list is a mistake in the test, reported here before the unchanged
  // list is compared.
  ADD_FAILURE() << before;
  return v;
}
std::vector<std::string> replaced(std::vector<std::string> v, const std::string& from, const std::string& to) {
  for (auto& s : v)
    if (s == from) s = to;
  return v;
}

TEST(TypeInfoContainer, EachKeyShowsItsRowsSortedByDataType) {
  // The date types stand before VARCHAR here: their ODBC 2 codes 9, 10 and 11 sort below VARCHAR's
  // 12, while the ODBC 3 codes 91 to 93 sort above it.
  const std::vector<std::string> odbc2 = {
      "BIGINT", "BLOB", "VARCHAR() FOR BIT DATA", "CHAR() FOR BIT DATA", "CLOB", "CHAR", "NUMERIC", "DECIMAL",
      "INTEGER", "SMALLINT", "FLOAT", "REAL", "DOUBLE", "DATE", "TIME", "TIMESTAMP", "VARCHAR"};
  struct Case {
    const char* what;
    std::uint32_t level;
    bool odbc3;
    bool graphic;
    std::uint32_t hex;
    std::vector<std::string> expected;
  } cases[] = {
      {"level 71", 71, true, false, 0, kLevel71},
      {"level 74 has no BOOLEAN", 74, true, false, 0, kLevel71},
      {"level 75 adds BOOLEAN", 75, true, false, 0, with(kLevel71, "BIGINT", "BOOLEAN")},
      {"level 99 adds DATALINK and ROWID", 99, true, false, 0,
       with(with(with(kLevel71, "BIGINT", "BOOLEAN"), "CHAR() FOR BIT DATA", "ROWID"), "DATE", "DATALINK")},
      {"HEXPARSEROPT 1", 71, true, false, 1,
       replaced(replaced(kLevel71, "VARCHAR() FOR BIT DATA", "VARBINARY"), "CHAR() FOR BIT DATA", "BINARY")},
      {"HEXPARSEROPT 2 is not 1", 71, true, false, 2, kLevel71},
      {"GRAPHIC", 71, true, true, 0,
       with(with(with(kLevel71, "CHAR", "DBCLOB"), "NUMERIC", "GRAPHIC"), "DATE", "VARGRAPHIC")},
      {"ODBC 2", 71, false, false, 0, odbc2},
  };
  for (const Case& c : cases) {
    const DataContainer* container = DataContainer::getMeADataContainer(c.level, c.odbc3, c.graphic, c.hex);
    ASSERT_NE(container, nullptr) << c.what;
    EXPECT_EQ(names(*container), c.expected) << c.what;
    // Sorted by DATA_TYPE throughout.
    for (std::uint64_t n = 1; n < container->count(); ++n) {
      // r is row n and r - kRowBytes the row before it; starting at 1 keeps that first step back
      // inside the rows.
      const unsigned char* r = container->rows() + n * odbctypeinfo::kRowBytes;
      EXPECT_LE(i16(r - odbctypeinfo::kRowBytes + at::kDataType), i16(r + at::kDataType)) << c.what << " " << n;
    }
  }
}

TEST(TypeInfoContainer, RowsHoldTheHostFormatAndTheirNullIndicators) {
  const DataContainer* c = DataContainer::getMeADataContainer(71, false, false, 0);
  ASSERT_NE(c, nullptr);
  const std::vector<std::string> n = names(*c);
  // A name that is not found is reported, and index 0 lets the remaining checks go on with the
  // first row.
  auto row = [&](const std::string& name) -> std::size_t {
    for (std::size_t k = 0; k < n.size(); ++k)
      if (n[k] == name) return k;
    ADD_FAILURE() << name;
    return 0;
  };
  // Values and indicators lie in two areas with different strides; the same k addresses a row in
  // both.
  auto values = [&](std::size_t k) { return c->rows() + k * odbctypeinfo::kRowBytes; };
  auto indicators = [&](std::size_t k) { return c->indicators() + k * odbctypeinfo::kIndicatorBytes; };
  // NUMERIC: CREATE_PARAMS filled and padded, scales 0 and 31, radix 10.
  const std::size_t numeric = row("NUMERIC");
  // 15 characters of text and 18 blanks fill the 33 byte field, and the closing zero makes 34.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(values(numeric) + at::kCreateParams), 34),
            std::string("precision,scale") + std::string(18, ' ') + std::string(1, '\0'));
  EXPECT_EQ(i16(values(numeric) + at::kNullable + 12), 0);
  EXPECT_EQ(i16(values(numeric) + at::kNullable + 14), 31);
  EXPECT_EQ(i32(values(numeric) + at::kRadix), 10);
  // Indicators are two bytes each, so slot 2 is at byte 4. Slots are not column numbers:
  // CREATE_PARAMS is the sixth column of the result but slot 2.
  EXPECT_EQ(i16(indicators(numeric) + 2 * 2), 0);   // CREATE_PARAMS present
  EXPECT_EQ(i16(indicators(numeric) + 2 * 0), -1);  // LITERAL_PREFIX NULL
  EXPECT_EQ(i16(indicators(numeric) + 2 * 3), 0);   // UNSIGNED_ATTRIBUTE 0
  // ODBC 2 TIMESTAMP: DATA_TYPE 11, CREATE_PARAMS NULL, SQL_DATETIME_SUB 3.
  const std::size_t ts = row("TIMESTAMP");
  EXPECT_EQ(i16(values(ts) + at::kDataType), 11);
  EXPECT_EQ(i32(values(ts) + at::kColumnSize), 32);
  EXPECT_EQ(i16(indicators(ts) + 2 * 2), -1);
  EXPECT_EQ(i16(values(ts) + at::kNullable + 18), 3);
  EXPECT_EQ(text(values(ts) + at::kPrefix, 12), "'");
  // ODBC 2 FLOAT: 15 digits, radix 10.
  const std::size_t f = row("FLOAT");
  EXPECT_EQ(i32(values(f) + at::kColumnSize), 15);
  EXPECT_EQ(i32(values(f) + at::kRadix), 10);
  // Every INTERVAL_PRECISION is NULL.
  for (std::size_t k = 0; k < n.size(); ++k) EXPECT_EQ(i16(indicators(k) + 2 * 9), -1) << n[k];
}

TEST(TypeInfoContainer, TheTableItselfKeepsBlankCreateParams) {
  // The per-key copies fill CREATE_PARAMS; the shared table stays as loaded.
  (void)DataContainer::getMeADataContainer(71, true, true, 1);
  // Read after a container for this key exists: a build that wrote into the table and not into its
  // own copy would show here.
  const unsigned char* table = odbctypeinfo::getTypeDataTable();
  for (std::size_t k = 0; k < odbctypeinfo::kTypeRows; ++k)
    EXPECT_EQ(text(table + k * odbctypeinfo::kRowBytes + at::kCreateParams, 33), "") << k;
}

TEST(TypeInfoContainer, AcceptedDataTypes) {
  // Most values are edges of the accepted ranges, and the refused list below holds their
  // neighbours: -11 and 12 against -12 and 13, 101 and 113 against 100 and 114.
  for (std::int32_t t : {0, -11, 12, 91, 92, 93, 101, 113, -370, -7, 9, 11})
    EXPECT_TRUE(odbctypeinfo::acceptableType(t)) << t;
  for (std::int32_t t : {-12, 13, 14, 90, 94, 100, 114, -369, -371})
    EXPECT_FALSE(odbctypeinfo::acceptableType(t)) << t;
}

TEST(TypeInfoContainer, ThreadsAskingForANewKeyAtOnceShareOneContainer) {
  // A key no other test (nor an earlier repeat of this one) has used.
  // HEXPARSEROPT values other than 1 show the same rows as 0.
  static std::uint32_t nextHexParserOpt = 1000;
  const std::uint32_t hex = nextHexParserOpt++;
  // Other tests have built containers already, so only the difference can be checked.
  const std::size_t before = DataContainer::containersBuilt();
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  const DataContainer* seen[2] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      // Each thread reports itself and then spins until `go`, so both make their first request as
      // close together as possible.
      ++ready;
      while (!go.load()) std::this_thread::yield();
      for (int k = 0; k < 200; ++k) {
        const DataContainer* c = DataContainer::getMeADataContainer(71, true, false, hex);
        // Each thread writes only its own slot. A pointer that differs from the first sets the
        // slot to null, and it stays null because later containers differ from null too.
        if (k == 0) seen[t] = c;
        else if (c != seen[t]) seen[t] = nullptr;
      }
    });
  }
  while (ready.load() < 2) std::this_thread::yield();
  go = true;
  // The slots are plain pointers; the join makes the threads' writes visible before they are read.
  for (auto& th : threads) th.join();
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(DataContainer::containersBuilt(), before + 1);
  EXPECT_EQ(names(*seen[0]), kLevel71);
}

}  // namespace
