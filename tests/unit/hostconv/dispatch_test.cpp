// The dispatch frame: host type codes to rows, unknown types and C types,
// the table cell by cell, null pointers, and the export of the entry.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "hostconv/members_c_to_sql.hpp"
#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
using tqz::hostconv::arrayCtoSQL;
using tqz::hostconv::arraySQLtoC;
using tqz::hostconv::ConvMember;
using tqz::hostconv::internalSQLVELKtype;

namespace {

// Callers see the public constants while the library works with the internal ones. Changing one
// side alone stops the build here instead of giving callers codes they do not recognise.
static_assert(TQZ_DBCONV_BINARY_TRUNCATED == tqz::rc::kConvBinaryTruncated, "public and internal codes agree");
static_assert(TQZ_DBCONV_OUT_OF_RANGE == tqz::rc::kConvOutOfRange, "public and internal codes agree");
static_assert(TQZ_DBCONV_DEC_SUBNORMAL == tqz::rc::kConvDecSubnormal, "public and internal codes agree");

// Each family is four consecutive codes beginning at the listed one: 452 to 455 all select row 1.
// SMALLINT and INTEGER are left out because their row also depends on the scale.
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

// These two families own two rows each. Any of the four codes with scale 0 selects the plain row,
// 7 or 9, and a non-zero scale the one after it.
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
  // Each comparison adds 0 or 1. The range runs from below zero to past the highest family, 2452
  // to 2455, so a stray match anywhere in between raises the count.
  for (int code = -8; code < 3000; ++code) known += internalSQLVELKtype(code, 0) != 0;
  // The map above has 26 families, and SMALLINT and INTEGER bring them to 28, which makes 112
  // known codes.
  EXPECT_EQ(known, 28 * 4);  // 30 rows; SMALLINT and INTEGER have two each
  EXPECT_EQ(internalSQLVELKtype(1000, 0), 0);
  EXPECT_EQ(internalSQLVELKtype(-452, 0), 0);
  // The smallest int has no positive counterpart, so a lookup that negated its argument would
  // overflow on this one.
  EXPECT_EQ(internalSQLVELKtype(INT32_MIN, 0), 0);
}

TEST(Dispatch, UnknownHostCodeOrCTypeWritesNothing) {
  const Bytes value = ebcdic("42");
  // Each pair is wrong in one place: a host code outside the families, or a C type that is
  // negative or just outside the valid 1 to 19.
  for (auto [host, ctype] : {std::pair{1000, 1}, {452, 0}, {452, 20}, {452, -1}, {-1, 8}}) {
    const Result r = convert(host, ctype, value, 8, col(37));
    EXPECT_EQ(r.rc, tqz::rc::kConvUnknownType) << host << "/" << ctype;
    EXPECT_EQ(r.outLen, 0xDEADu) << "out length untouched";
    EXPECT_EQ(r.out, Bytes(8, kFill)) << "target untouched";
  }
}

TEST(Dispatch, UnsupportedPairSetsOutLengthZero) {
  // Both types are known here, but the table has no conversion for the pair. The out length is
  // then set to 0, whereas an unknown type leaves it alone, so callers can tell the two apart.
  const Result r = convert(TQZ_SQLVELK_BLOB, TQZ_C_LONG, withPrefix4({1}, 1), 4, col(65535));
  EXPECT_EQ(r.rc, tqz::rc::kConvNotSupported);
  EXPECT_EQ(r.outLen, 0u);
  EXPECT_EQ(r.out, Bytes(4, kFill));
}

// Each refused call spoils one pointer and keeps the others valid. The tenth argument is null
// throughout, in the successful call too, so it is optional.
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

// Goes through the built library instead of the linked code, to check what it exports. The long
// string near the end is the mangled name of Number::parse(const char*) in tqz::hostconv and has
// to follow any change of that signature.
TEST(Dispatch, SharedLibraryExportsTheEntry) {
  void* lib = dlopen(TQZ_CORE_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Entry = decltype(&tqzDbConvSQLtoC);
  auto entry = reinterpret_cast<Entry>(dlsym(lib, "tqzDbConvSQLtoC"));
  ASSERT_NE(entry, nullptr);
  // Host integers have their high byte first: 0xFF85 is 65413, and less 65536 that is -123.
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
// Maps a readable name to the member's address, as in "BLOB_to_C_WCHAR". The names are pasted by
// the preprocessor, so a listed member that is not declared breaks the build. Spelling cells as
// names also lets a failed comparison say which member was expected.
const std::map<std::string, ConvMember> kMembers = {
#define ENTRY(F, T) OWN(F, T),
    TQZ_C_TYPES_1_18(ENTRY, CHAR) TQZ_C_TYPES_1_18(ENTRY, VARCHAR) TQZ_C_TYPES_1_18(ENTRY, CLOB)
    TQZ_C_TYPES_1_18(ENTRY, GRAPHIC) TQZ_C_TYPES_1_18(ENTRY, VARGRAPHIC) TQZ_C_TYPES_1_18(ENTRY, DBCLOB)
    TQZ_C_TYPES_1_15(ENTRY, SMALLINT_WITH_SCALE) TQZ_C_TYPES_1_15(ENTRY, INTEGER_WITH_SCALE)
    TQZ_C_TYPES_1_15(ENTRY, PACKED_DEC) TQZ_C_TYPES_1_15(ENTRY, ZONED_DEC) TQZ_C_TYPES_1_15(ENTRY, FLOAT)
    TQZ_INT_ROW_TYPES(ENTRY, SMALLINT) TQZ_INT_ROW_TYPES(ENTRY, INTEGER) TQZ_INT_ROW_TYPES(ENTRY, BIGINT)
    TQZ_BOOLEAN_TYPES(ENTRY, BOOLEAN) TQZ_C_TYPES_1_15(ENTRY, DECFLOAT)
#undef ENTRY
    OWN(SMALLINT, LONG), OWN(SMALLINT, BIGINT), OWN(INTEGER, SHORT), OWN(INTEGER, BIGINT), OWN(BIGINT, SHORT),
    OWN(BIGINT, LONG), OWN(BLOB, CHAR), OWN(BLOB, WCHAR), OWN(BLOB, BINARY), OWN(DATE, CHAR), OWN(DATE, WCHAR),
    OWN(DATE, BINARY), OWN(DATE, TYPE_DATE), OWN(DATE, TYPE_TIMESTAMP), OWN(TIME, CHAR), OWN(TIME, WCHAR),
    OWN(TIME, BINARY), OWN(TIME, TYPE_TIME), OWN(TIME, TYPE_TIMESTAMP), OWN(TIMESTAMP, CHAR),
    OWN(TIMESTAMP, WCHAR), OWN(TIMESTAMP, BINARY), OWN(TIMESTAMP, TYPE_DATE), OWN(TIMESTAMP, TYPE_TIME),
    OWN(TIMESTAMP, TYPE_TIMESTAMP), OWN(VARCHAR, DATAXFER), OWN(ZONED_DEC, ZONED),
    {"Swap2", &tqzConv_Swap2}, {"Swap4", &tqzConv_Swap4}, {"Swap8", &tqzConv_Swap8},
    {"FASTE2A", &tqzConv_FASTE2A}, {"Unsupported", &tqzConv_Unsupported}};

// Indexed by the C type number, which starts at 1, so slot 0 is empty. The order is the rule here:
// moving a name changes the member expected for a whole column.
const char* const kCNames[20] = {"",       "CHAR",    "WCHAR",     "BIT",       "NUMERIC",        "UTINYINT", "TINYINT",
                                 "USHORT", "SHORT",   "ULONG",     "LONG",      "BIGINT",         "UBIGINT",  "FLOAT",
                                 "DOUBLE", "BINARY",  "TYPE_DATE", "TYPE_TIME", "TYPE_TIMESTAMP", "DATAXFER"};

// The expected cell of the Part's grouped table, as a member name.
std::string expected(int row, int c) {
  const std::string C = kCNames[c];
  // Builds the key of a member named after the current C type. With family "INTEGER" and c = 8 it
  // gives "INTEGER_to_C_SHORT".
  auto own = [&](const char* family) { return std::string(family) + "_to_C_" + C; };
  // The C types fall into bands: 1 to 15 are text, numbers and binary, 16 to 18 are date and time
  // structures, and 19 is DATAXFER. Most rows are described by how far they reach.
  const bool upTo15 = c <= 15, upTo18 = c <= 18;
  switch (row) {
    case 1: case 26: return upTo18 ? own("CHAR") : "Unsupported";
    case 2: case 3: case 27: return upTo18 ? own("VARCHAR") : "VARCHAR_to_C_DATAXFER";
    case 24: case 25: return upTo18 ? own("VARCHAR") : "Unsupported";
    case 17: return upTo18 ? own("CLOB") : "Unsupported";
    case 4: return upTo18 ? own("GRAPHIC") : "Unsupported";
    // These rows have conversions of their own up to 18 but share the VARCHAR member for DATAXFER.
    case 5: case 6: return upTo18 ? own("VARGRAPHIC") : "VARCHAR_to_C_DATAXFER";
    case 19: return upTo18 ? own("DBCLOB") : "Unsupported";
    // A host SMALLINT and a C SHORT differ in byte order alone, so a two-byte swap is enough. The
    // scaled row below cannot use that shortcut for SHORT, because its scale has to be applied
    // first, and swaps only for DATAXFER.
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
      // The locator rows reach only the two 32-bit integer types, BINARY and DATAXFER, and all
      // four use one member.
      return c == 9 || c == 10 || c == 15 || c == 19 ? "INTEGER_to_C_BINARY" : "Unsupported";
    case 21: return c == 19 ? "FASTE2A" : (c == 1 || c == 2 || c == 15 || c == 16 || c == 18) ? own("DATE") : "Unsupported";
    case 22: return c == 19 ? "FASTE2A" : (c == 1 || c == 2 || c == 15 || c == 17 || c == 18) ? own("TIME") : "Unsupported";
    // The first half takes CHAR and WCHAR, the second BINARY and the three date and time types.
    // Type 19 never gets that far, since it was settled just before.
    case 23: return c == 19 ? "FASTE2A" : (c <= 2 || c >= 15) ? own("TIMESTAMP") : "Unsupported";
    case 30: {
      // Signed and unsigned targets of equal width share the unsigned member, as a boolean is only
      // ever 0 or 1. TINYINT, number 6, therefore expects "BOOLEAN_to_C_UTINYINT". The first five
      // slots are unused because the line after this handles c up to 4.
      static const char* const unsignedOf[13] = {"", "", "", "", "", "UTINYINT", "UTINYINT", "USHORT", "USHORT", "ULONG", "ULONG", "UBIGINT", "UBIGINT"};
      if (c <= 4) return own("BOOLEAN");
      if (c <= 12) return std::string("BOOLEAN_to_C_") + unsignedOf[c];
      return "Unsupported";
    }
    case 28: return upTo15 ? own("DECFLOAT") : "Unsupported";
  }
  // No member has this name, so a row without a case stops the table test at its lookup.
  return "?";
}

TEST(DispatchTable, EveryCellHoldsTheMemberOfTheGroupedTable) {
  int unsupported = 0;
  for (int row = 1; row <= 30; ++row) {
    for (int c = 1; c <= 19; ++c) {
      const std::string name = expected(row, c);
      const auto it = kMembers.find(name);
      // Fatal on purpose: the next line dereferences the iterator, which must not be the end.
      ASSERT_NE(it, kMembers.end()) << name;
      // Rows and C types count from 1 and the array from 0, hence the subtraction in both indexes.
      EXPECT_EQ(arraySQLtoC[row - 1][c - 1], it->second) << "row " << row << " column " << c << ": " << name;
      unsupported += arraySQLtoC[row - 1][c - 1] == &tqzConv_Unsupported;
    }
  }
  // Of 570 cells, the four locator rows leave out 15 each, 60 together, and the other rows the
  // remaining 98. When a cell gains a member, this total has to change along with expected().
  EXPECT_EQ(unsupported, 158);
}

// The C-to-host table, transcribed the same way from its grouped rules.
#define OWN_C(T, H) {#T "_to_" #H, &tqzConv_C_##T##_to_SQLVELK_##H}
// Keys here have the C type first and carry no prefixes, so the member from ULONG to a locator is
// "ULONG_to_LOCATOR". The shared swaps and the unsupported member are added by hand at the end.
const std::map<std::string, ConvMember> kCMembers = {
#define ENTRY_C(T, H) OWN_C(T, H),
    TQZ_TEXT_TARGETS(ENTRY_C, CHAR) TQZ_TEXT_TARGETS(ENTRY_C, WCHAR) TQZ_NUMBER_BOOLEAN_TARGETS(ENTRY_C, BIT)
    TQZ_NUMBER_BOOLEAN_TARGETS(ENTRY_C, NUMERIC) TQZ_NUMBER_TARGETS(ENTRY_C, FLOAT)
    TQZ_NUMBER_TARGETS(ENTRY_C, DOUBLE) TQZ_INT_MEMBERS(ENTRY_C) TQZ_BINARY_MEMBERS(ENTRY_C)
    TQZ_DATETIME_MEMBERS(ENTRY_C)
#undef ENTRY_C
    OWN_C(ULONG, LOCATOR), OWN_C(DATAXFER, ZONED_DEC),
    {"Swap2", &tqzConv_Swap2}, {"Swap4", &tqzConv_Swap4}, {"Swap8", &tqzConv_Swap8},
    {"Unsupported", &tqzConv_Unsupported}};

// Indexed by host row, 1 to 30, with slot 0 empty. Rows that share members repeat a name: 2, 3, 24
// and 25 are all VARCHAR, and 16, 18, 20 and 29 are all LOCATOR.
const char* const kHostNames[31] = {
    "",         "CHAR",      "VARCHAR",   "VARCHAR", "GRAPHIC", "VARGRAPHIC", "VARGRAPHIC", "SMALLINT",
    "SMALLINT_WITH_SCALE",   "INTEGER",   "INTEGER_WITH_SCALE", "BIGINT",     "PACKED_DEC", "ZONED_DEC",
    "FLOAT",    "BLOB",      "LOCATOR",   "CLOB",    "LOCATOR", "DBCLOB",     "LOCATOR",    "DATE",
    "TIME",     "TIMESTAMP", "VARCHAR",   "VARCHAR", "BINARY",  "VARBINARY",  "DECFLOAT",   "LOCATOR",
    "BOOLEAN"};

// The expected cell for a C type (1-19) and host column (1-30).
std::string expectedC(int c, int h) {
  const std::string C = kCNames[c];
  // Not const, because the binary columns are renamed below to the family whose member they
  // borrow.
  std::string H = kHostNames[h];
  const bool locator = H == "LOCATOR";
  const bool dateTime = h >= 21 && h <= 23;
  if (c <= 14) {  // the value types
    if (h == 26) H = "CHAR";            // BINARY takes the CHAR member
    if (h == 27) H = "VARCHAR";         // VARBINARY the VARCHAR member
    if (locator) return c == 9 || c == 10 ? "ULONG_to_LOCATOR" : "Unsupported";
    // BLOB and the date and time columns accept only the two text types from this group, CHAR and
    // WCHAR.
    if ((h == 15 || dateTime) && c > 2) return "Unsupported";
    if (h == 30 && (c == 13 || c == 14)) return "Unsupported";
    // The swaps hold for unscaled columns only. A SHORT into row 8 falls through to
    // "SHORT_to_SMALLINT_WITH_SCALE", which has to apply the scale.
    if (c == 8 && h == 7) return "Swap2";
    if (c == 10 && h == 9) return "Swap4";
    if (c == 11 && h == 11) return "Swap8";
    return C + "_to_" + H;
  }
  if (c == 15) {
    if (h == 30) return "Unsupported";
    // Locators and the BINARY column share one member here. VARBINARY is not renamed as it is for
    // the value types, so it expects "BINARY_to_VARBINARY".
    if (locator || h == 26) return "BINARY_to_BINARY";
    return "BINARY_to_" + H;
  }
  if (c <= 18) {
    if (h == 26) H = "CHAR";
    if (h == 27) H = "VARCHAR";
    const bool text = h <= 6 || h == 17 || h == 19 || (h >= 24 && h <= 27);
    if (text || h == 23) return C + "_to_" + H;
    // A timestamp can fill a DATE or a TIME column, but a time holds no date and a date holds no
    // time, so each of those is shut out of the other's column.
    if ((h == 21 && c != 17) || (h == 22 && c != 16)) return C + "_to_" + H;
    return "Unsupported";
  }
  // DATAXFER
  switch (h) {
    // DATAXFER picks its member by storage alone. Scaled and plain integer columns therefore get
    // the same swap, and no scale is applied.
    case 2: case 3: case 27: return "BINARY_to_VARCHAR";
    case 5: case 6: return "BINARY_to_VARGRAPHIC";
    case 7: case 8: return "Swap2";
    case 9: case 10: return "Swap4";
    case 11: return "Swap8";
    case 13: return "DATAXFER_to_ZONED_DEC";
    case 16: case 18: case 20: case 29: return "ULONG_to_LOCATOR";
    default: return "Unsupported";
  }
}

TEST(DispatchTable, EveryCellOfTheCToHostTableHoldsTheMemberOfTheGroupedTable) {
  int unsupported = 0;
  for (int c = 1; c <= 19; ++c) {
    for (int h = 1; h <= 30; ++h) {
      const std::string name = expectedC(c, h);
      const auto it = kCMembers.find(name);
      ASSERT_NE(it, kCMembers.end()) << name;
      EXPECT_EQ(arrayCtoSQL[c - 1][h - 1], it->second) << "C type " << c << " host column " << h << ": " << name;
      unsupported += arrayCtoSQL[c - 1][h - 1] == &tqzConv_Unsupported;
    }
  }
  // The value types leave 98 cells unsupported, BINARY 1, the date and time types 47 and DATAXFER
  // 15, which adds up to 161 of 570.
  EXPECT_EQ(unsupported, 161);
}

TEST(Dispatch, CToHostUnknownTypesWriteNothingAndTheTargetScalePicksTheRow) {
  // The C type comes first in these pairs, the reverse of the host-to-C test, and again just one
  // of the two is invalid.
  for (auto [ctype, host] : {std::pair{8, 1000}, {0, 452}, {20, 452}, {-1, 452}, {8, -1}}) {
    const Result r = toHost(ctype, host, raw(std::int16_t{5}), 8, col(37));
    EXPECT_EQ(r.rc, tqz::rc::kConvUnknownType) << ctype << "/" << host;
    EXPECT_EQ(r.outLen, 0xDEADu);
    EXPECT_EQ(r.out, Bytes(8, kFill));
  }
  // SMALLINT with the target's scale 2 is the scaled row: 5 becomes 500.
  const Result scaled = toHost(TQZ_C_SHORT, TQZ_SQLVELK_SMALLINT, raw(std::int16_t{5}), 2, col(37, 2));
  // 5 times 10^2 is 500, which is 0x01F4, stored high byte first.
  EXPECT_EQ(hex(scaled.out), "01F4");
  // The neighbouring code 501 belongs to the same family, so with scale 0 it picks the plain row
  // and the 5 is stored as it is.
  const Result plain = toHost(TQZ_C_SHORT, TQZ_SQLVELK_SMALLINT + 1, raw(std::int16_t{5}), 2, col(37, 0));
  EXPECT_EQ(hex(plain.out), "0005");
}

TEST(Dispatch, CToHostNullPointersAreRefusedNotFollowed) {
  const std::int16_t v = 1;
  const auto* src = reinterpret_cast<const unsigned char*>(&v);
  unsigned char dst[4];
  std::uint64_t outLen = 0;
  const TqzDbColInfo c = col(37);
  const TqzDbConvInfo info{};
  EXPECT_EQ(tqzDbConvCtoSQL(8, 500, src, dst, 2, 2, &c, nullptr, &outLen, nullptr, &info), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzDbConvCtoSQL(8, 500, src, dst, 2, 2, nullptr, &c, &outLen, nullptr, &info), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzDbConvCtoSQL(8, 500, src, dst, 2, 2, &c, &c, nullptr, nullptr, &info), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzDbConvCtoSQL(8, 500, src, dst, 2, 2, &c, &c, &outLen, nullptr, nullptr), tqz::rc::kNullPointer);
  // The target length is 0 here, yet a null target is still refused for this fixed-width column.
  EXPECT_EQ(tqzDbConvCtoSQL(8, 500, src, nullptr, 2, 0, &c, &c, &outLen, nullptr, &info), tqz::rc::kNullPointer);
  // A fixed-width C value is read whatever srcLen says: its address is needed.
  EXPECT_EQ(tqzDbConvCtoSQL(8, 500, nullptr, dst, 0, 2, &c, &c, &outLen, nullptr, &info), tqz::rc::kNullPointer);
  // Empty text may come as null.
  EXPECT_EQ(tqzDbConvCtoSQL(1, 452, nullptr, dst, 0, 4, &c, &c, &outLen, nullptr, &info), tqz::rc::kOk);
}

}  // namespace
