// The dispatch frame: host type codes to rows, unknown types and C types,
// the table cell by cell, null pointers, and the export of the entry.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hostconv/members.hpp"
#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
using tqz::hostconv::arraySQLtoC;
using tqz::hostconv::ConvMember;
using tqz::hostconv::internalSQLVELKtype;

namespace {

static_assert(TQZ_DBCONV_BINARY_TRUNCATED == tqz::rc::kConvBinaryTruncated, "public and internal codes agree");
static_assert(TQZ_DBCONV_OUT_OF_RANGE == tqz::rc::kConvOutOfRange, "public and internal codes agree");
static_assert(TQZ_DBCONV_DEC_SUBNORMAL == tqz::rc::kConvDecSubnormal, "public and internal codes agree");

TEST(HostTypeRows, EveryCodeOfAFamilyOfFourSelectsItsRow) {
  // First code of each family, its row (the scaled rows apart).
  const std::map<int, int> rows = {
      {452, 1},  {448, 2},  {456, 3},  {468, 4},  {464, 5},  {472, 6},  {492, 11}, {484, 12},
      {488, 13}, {480, 14}, {404, 15}, {960, 16}, {408, 17}, {964, 18}, {412, 19}, {968, 20},
      {384, 21}, {388, 22}, {392, 23}, {396, 24}, {904, 25}, {912, 26}, {908, 27}, {996, 28},
      {2452, 29}, {2436, 30}};
  for (const auto& [code, row] : rows)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(internalSQLVELKtype(code + k, 0), row) << code + k;
}

TEST(HostTypeRows, ScaleSendsSmallintAndIntegerToTheScaledRows) {
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(internalSQLVELKtype(500 + k, 0), 7);
    EXPECT_EQ(internalSQLVELKtype(500 + k, 2), 8);
    EXPECT_EQ(internalSQLVELKtype(496 + k, 0), 9);
    EXPECT_EQ(internalSQLVELKtype(496 + k, 1), 10);
  }
  // No other row looks at the scale.
  EXPECT_EQ(internalSQLVELKtype(492, 3), 11);
  EXPECT_EQ(internalSQLVELKtype(484, 3), 12);
}

TEST(HostTypeRows, CodesOutsideTheFamiliesAreUnknown) {
  int known = 0;
  for (int code = -8; code < 3000; ++code) known += internalSQLVELKtype(code, 0) != 0;
  EXPECT_EQ(known, 28 * 4);  // 30 rows; SMALLINT and INTEGER have two each
  EXPECT_EQ(internalSQLVELKtype(1000, 0), 0);
  EXPECT_EQ(internalSQLVELKtype(-452, 0), 0);
  EXPECT_EQ(internalSQLVELKtype(INT32_MIN, 0), 0);
}

TEST(Dispatch, UnknownHostCodeOrCTypeWritesNothing) {
  const Bytes value = ebcdic("42");
  for (auto [host, ctype] : {std::pair{1000, 1}, {452, 0}, {452, 20}, {452, -1}, {-1, 8}}) {
    const Result r = convert(host, ctype, value, 8, col(37));
    EXPECT_EQ(r.rc, tqz::rc::kConvUnknownType) << host << "/" << ctype;
    EXPECT_EQ(r.outLen, 0xDEADu) << "out length untouched";
    EXPECT_EQ(r.out, Bytes(8, kFill)) << "target untouched";
  }
}

TEST(Dispatch, UnsupportedPairSetsOutLengthZero) {
  const Result r = convert(TQZ_SQLVELK_BLOB, TQZ_C_LONG, withPrefix4({1}, 1), 4, col(65535));
  EXPECT_EQ(r.rc, tqz::rc::kConvNotSupported);
  EXPECT_EQ(r.outLen, 0u);
  EXPECT_EQ(r.out, Bytes(4, kFill));
}

TEST(Dispatch, NullPointersAreRefusedNotFollowed) {
  const unsigned char src[2] = {0xF4, 0xF2};
  unsigned char dst[4];
  std::uint64_t outLen = 0;
  const TqzDbColInfo c = col(37);
  const TqzDbConvInfo info{};
  EXPECT_EQ(tqzDbConvSQLtoC(452, 8, src, dst, 2, 4, nullptr, &c, &outLen, nullptr, &info), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzDbConvSQLtoC(452, 8, src, dst, 2, 4, &c, nullptr, &outLen, nullptr, &info), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzDbConvSQLtoC(452, 8, src, dst, 2, 4, &c, &c, nullptr, nullptr, &info), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzDbConvSQLtoC(452, 8, src, dst, 2, 4, &c, &c, &outLen, nullptr, nullptr), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzDbConvSQLtoC(452, 8, nullptr, dst, 2, 4, &c, &c, &outLen, nullptr, &info), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzDbConvSQLtoC(452, 8, src, nullptr, 2, 4, &c, &c, &outLen, nullptr, &info), tqz::rc::kNullPointer);
  // Empty buffers may be null.
  EXPECT_EQ(tqzDbConvSQLtoC(452, 1, nullptr, nullptr, 0, 0, &c, &c, &outLen, nullptr, &info), tqz::rc::kOk);
}

TEST(Dispatch, SharedLibraryExportsTheEntry) {
  void* lib = dlopen(TQZ_CORE_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Entry = decltype(&tqzDbConvSQLtoC);
  auto entry = reinterpret_cast<Entry>(dlsym(lib, "tqzDbConvSQLtoC"));
  ASSERT_NE(entry, nullptr);
  const unsigned char src[2] = {0xFF, 0x85};  // SMALLINT -123
  unsigned char dst[8] = {};
  std::uint64_t outLen = 0;
  const TqzDbColInfo c = col(37);
  const TqzDbConvInfo info{};
  EXPECT_EQ(entry(500, TQZ_C_CHAR, src, dst, 2, 8, &c, &c, &outLen, nullptr, &info), 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(dst), "-123");
  // The helpers stay inside: none of the members or Number leaks out.
  EXPECT_EQ(dlsym(lib, "_ZN3tqz8hostconv6Number5parseEPKc"), nullptr);
  dlclose(lib);
}

// The table transcribed separately from the grouped rules: "own" cells name
// the family whose member they hold, everything else is unsupported.
#define OWN(F, T) {#F "_to_C_" #T, &tqzConv_SQLVELK_##F##_to_C_##T}
const std::map<std::string, ConvMember> kMembers = {
#define ENTRY(F, T) OWN(F, T),
    TQZ_C_TYPES_1_18(ENTRY, CHAR) TQZ_C_TYPES_1_18(ENTRY, VARCHAR) TQZ_C_TYPES_1_18(ENTRY, CLOB)
    TQZ_C_TYPES_1_18(ENTRY, GRAPHIC) TQZ_C_TYPES_1_18(ENTRY, VARGRAPHIC) TQZ_C_TYPES_1_18(ENTRY, DBCLOB)
    TQZ_C_TYPES_1_15(ENTRY, SMALLINT_WITH_SCALE) TQZ_C_TYPES_1_15(ENTRY, INTEGER_WITH_SCALE)
    TQZ_C_TYPES_1_15(ENTRY, PACKED_DEC) TQZ_C_TYPES_1_15(ENTRY, ZONED_DEC) TQZ_C_TYPES_1_15(ENTRY, FLOAT)
    TQZ_INT_ROW_TYPES(ENTRY, SMALLINT) TQZ_INT_ROW_TYPES(ENTRY, INTEGER) TQZ_INT_ROW_TYPES(ENTRY, BIGINT)
    TQZ_BOOLEAN_TYPES(ENTRY, BOOLEAN)
#undef ENTRY
    OWN(SMALLINT, LONG), OWN(SMALLINT, BIGINT), OWN(INTEGER, SHORT), OWN(INTEGER, BIGINT), OWN(BIGINT, SHORT),
    OWN(BIGINT, LONG), OWN(BLOB, CHAR), OWN(BLOB, WCHAR), OWN(BLOB, BINARY), OWN(DATE, CHAR), OWN(DATE, WCHAR),
    OWN(DATE, BINARY), OWN(DATE, TYPE_DATE), OWN(DATE, TYPE_TIMESTAMP), OWN(TIME, CHAR), OWN(TIME, WCHAR),
    OWN(TIME, BINARY), OWN(TIME, TYPE_TIME), OWN(TIME, TYPE_TIMESTAMP), OWN(TIMESTAMP, CHAR),
    OWN(TIMESTAMP, WCHAR), OWN(TIMESTAMP, BINARY), OWN(TIMESTAMP, TYPE_DATE), OWN(TIMESTAMP, TYPE_TIME),
    OWN(TIMESTAMP, TYPE_TIMESTAMP), OWN(VARCHAR, DATAXFER), OWN(ZONED_DEC, ZONED),
    {"Swap2", &tqzConv_Swap2}, {"Swap4", &tqzConv_Swap4}, {"Swap8", &tqzConv_Swap8},
    {"FASTE2A", &tqzConv_FASTE2A}, {"Unsupported", &tqzConv_Unsupported}};

const char* const kCNames[20] = {"",       "CHAR",    "WCHAR",     "BIT",       "NUMERIC",        "UTINYINT", "TINYINT",
                                 "USHORT", "SHORT",   "ULONG",     "LONG",      "BIGINT",         "UBIGINT",  "FLOAT",
                                 "DOUBLE", "BINARY",  "TYPE_DATE", "TYPE_TIME", "TYPE_TIMESTAMP", "DATAXFER"};

// The expected cell of the Part's grouped table, as a member name.
std::string expected(int row, int c) {
  const std::string C = kCNames[c];
  auto own = [&](const char* family) { return std::string(family) + "_to_C_" + C; };
  const bool upTo15 = c <= 15, upTo18 = c <= 18;
  switch (row) {
    case 1: case 26: return upTo18 ? own("CHAR") : "Unsupported";
    case 2: case 3: case 27: return upTo18 ? own("VARCHAR") : "VARCHAR_to_C_DATAXFER";
    case 24: case 25: return upTo18 ? own("VARCHAR") : "Unsupported";
    case 17: return upTo18 ? own("CLOB") : "Unsupported";
    case 4: return upTo18 ? own("GRAPHIC") : "Unsupported";
    case 5: case 6: return upTo18 ? own("VARGRAPHIC") : "VARCHAR_to_C_DATAXFER";
    case 19: return upTo18 ? own("DBCLOB") : "Unsupported";
    case 7: return c == 8 || c == 19 ? "Swap2" : upTo15 ? own("SMALLINT") : "Unsupported";
    case 8: return c == 19 ? "Swap2" : upTo15 ? own("SMALLINT_WITH_SCALE") : "Unsupported";
    case 9: return c == 10 || c == 19 ? "Swap4" : upTo15 ? own("INTEGER") : "Unsupported";
    case 10: return c == 19 ? "Swap4" : upTo15 ? own("INTEGER_WITH_SCALE") : "Unsupported";
    case 11: return c == 11 || c == 19 ? "Swap8" : upTo15 ? own("BIGINT") : "Unsupported";
    case 12: return upTo15 ? own("PACKED_DEC") : "Unsupported";
    case 14: return upTo15 ? own("FLOAT") : "Unsupported";
    case 13: return c == 19 ? "ZONED_DEC_to_C_ZONED" : upTo15 ? own("ZONED_DEC") : "Unsupported";
    case 15: return c == 1 || c == 2 || c == 15 ? own("BLOB") : "Unsupported";
    case 16: case 18: case 20: case 29:
      return c == 9 || c == 10 || c == 15 || c == 19 ? "INTEGER_to_C_BINARY" : "Unsupported";
    case 21: return c == 19 ? "FASTE2A" : (c == 1 || c == 2 || c == 15 || c == 16 || c == 18) ? own("DATE") : "Unsupported";
    case 22: return c == 19 ? "FASTE2A" : (c == 1 || c == 2 || c == 15 || c == 17 || c == 18) ? own("TIME") : "Unsupported";
    case 23: return c == 19 ? "FASTE2A" : (c <= 2 || c >= 15) ? own("TIMESTAMP") : "Unsupported";
    case 30: {
      static const char* const unsignedOf[13] = {"", "", "", "", "", "UTINYINT", "UTINYINT", "USHORT", "USHORT", "ULONG", "ULONG", "UBIGINT", "UBIGINT"};
      if (c <= 4) return own("BOOLEAN");
      if (c <= 12) return std::string("BOOLEAN_to_C_") + unsignedOf[c];
      return "Unsupported";
    }
    case 28: return "Unsupported";  // DECFLOAT members arrive with the decimal entry
  }
  return "?";
}

TEST(DispatchTable, EveryCellHoldsTheMemberOfTheGroupedTable) {
  int unsupported = 0;
  for (int row = 1; row <= 30; ++row) {
    for (int c = 1; c <= 19; ++c) {
      const std::string name = expected(row, c);
      const auto it = kMembers.find(name);
      ASSERT_NE(it, kMembers.end()) << name;
      EXPECT_EQ(arraySQLtoC[row - 1][c - 1], it->second) << "row " << row << " column " << c << ": " << name;
      unsupported += arraySQLtoC[row - 1][c - 1] == &tqzConv_Unsupported;
    }
  }
  // 158 unsupported cells once DECFLOAT's 15 members fill row 28.
  EXPECT_EQ(unsupported, 158 + 15);
}

}  // namespace
