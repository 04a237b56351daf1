// C integer parameters into every host row against Python's int, struct and
// codecs (oracles/conv_tohost_numbers_oracle.py): the range table at every
// bound and one beyond, the with-scale rows at scales 1 to 4, packed and
// zoned fields, text with its prefixes, FLOAT and BOOLEAN; then the cases
// the oracle does not reach: short buffers and DECFLOAT through the core.
#include <sqlext.h>

#include <cstring>

#include "conv_tohost_numbers_util.hpp"

namespace {

using namespace odbctest;
using ConvToHostInteger = NumbersToHostTest;

TEST_F(ConvToHostInteger, EveryIntegerTypeMatchesPythonInEveryHostRow) {
  EXPECT_GT(runOracle("integers"), 5000u);
}

TEST_F(ConvToHostInteger, TextCutShortKeepsTheWholeLengthAndPrefixesCountWhatWasWritten) {
  const std::int16_t minus123 = -123;
  host.ccsid = 37;
  Sent s = sendStruct(SQL_C_SSHORT, kHostChar, minus123, 6);
  EXPECT_EQ(s.states, "");
  EXPECT_EQ(s.field, "60f1f2f34040");
  EXPECT_EQ(s.out, 4);
  s = sendStruct(SQL_C_SSHORT, kHostChar, minus123, 3);
  EXPECT_EQ(s.states, "22001");
  EXPECT_EQ(s.field, "60f1f2");
  EXPECT_EQ(s.out, 4);

  const std::uint64_t max = UINT64_MAX;
  host.ccsid = 1208;
  s = sendStruct(SQL_C_UBIGINT, kHostVarchar, max, 30, 2);
  EXPECT_EQ(s.states, "");
  EXPECT_EQ(s.field.substr(0, 4), "0014");
  EXPECT_EQ(s.field.substr(4, 40), hexOf("18446744073709551615", 20));

  const std::int8_t seven = 7;
  host.ccsid = 13488;
  s = sendStruct(SQL_C_STINYINT, kHostVargraphic, seven, 4, 2);
  EXPECT_EQ(s.field, "000100370020");
  EXPECT_EQ(s.out, 2);
  s = sendStruct(SQL_C_STINYINT, kHostDbclob, seven, 4, 4);
  EXPECT_EQ(s.field, "0000000100370020");
  EXPECT_EQ(s.out, 6);
}

TEST_F(ConvToHostInteger, ScaledRowsHoldTheValueTimesTenToTheScale) {
  const std::int32_t five = 5, four_hundred = 400;
  host.scale = 2;
  Sent s = sendStruct(SQL_C_SLONG, kHostSmallint, five, 2);
  EXPECT_EQ(s.states, "");
  EXPECT_EQ(s.field, "01f4");  // 500: read back at scale 2 as 5.00
  s = sendStruct(SQL_C_SLONG, kHostSmallint, four_hundred, 2);
  EXPECT_EQ(s.states, "22003");
  EXPECT_EQ(s.field, untouched(2));
  // A negative scale divides: the digits it drops are a cut value.
  const std::int32_t v = 1234;
  host.scale = -2;
  s = sendStruct(SQL_C_SLONG, kHostInteger, v, 4);
  EXPECT_EQ(s.states, "22001");
  EXPECT_EQ(s.field, "0000000c");
  const std::int32_t hundreds = 1200;
  s = sendStruct(SQL_C_SLONG, kHostInteger, hundreds, 4);
  EXPECT_EQ(s.states, "");
  EXPECT_EQ(s.field, "0000000c");
}

TEST_F(ConvToHostInteger, ShortSourcesAndFixedTargetsAreRefusedUnwritten) {
  const std::int16_t two = 2;
  struct Case {
    std::int16_t cType;
    std::size_t sourceBytes;
    std::int16_t hostType;
    SQLLEN room;
  } cases[] = {
      {SQL_C_SLONG, 2, kHostChar, 10},    {SQL_C_SBIGINT, 2, kHostSmallint, 2}, {SQL_C_SSHORT, 1, kHostSmallint, 2},
      {SQL_C_SSHORT, 2, kHostSmallint, 1}, {SQL_C_SSHORT, 2, kHostInteger, 3},  {SQL_C_USHORT, 2, kHostBigint, 4},
      {SQL_C_SSHORT, 2, kHostFloat, 6},   {SQL_C_SSHORT, 2, kHostPacked, 2},   {SQL_C_UTINYINT, 0, kHostBoolean, 1},
      {SQL_C_USHORT, 2, kHostBoolean, 0},
  };
  unsigned char source[8] = {};
  std::memcpy(source, &two, sizeof two);
  for (const Case& c : cases) {
    host = COLUMN_INFO{};
    host.precision = 7;
    const Sent s = send(c.cType, c.hostType, source, c.sourceBytes, c.room);
    EXPECT_EQ(s.states, "HY000") << c.cType << " " << c.sourceBytes << " into " << c.hostType << " " << c.room;
    EXPECT_EQ(s.field, untouched(static_cast<std::size_t>(c.room))) << c.cType << " into " << c.hostType;
    EXPECT_TRUE(s.guardsIntact);
  }
}

TEST_F(ConvToHostInteger, DecFloatIsRoundedByTheCoreLibraryWithAWarning) {
  const std::int64_t v = 12345678901234567;
  const Sent s = sendStruct(SQL_C_SBIGINT, kHostDecFloat, v, 8);
  EXPECT_EQ(s.rc, 0u);
  EXPECT_EQ(s.states, "01S07");
  EXPECT_EQ(s.out, 8);
  const std::string back = decFloatText(s.field);
  const std::string want = numbersOracle({"rounded", "12345678901234567", "16"}).at(0).at(0);
  EXPECT_EQ(numbersOracle({"equal", back, want}).at(0).at(0), "1") << back << " vs " << want;

  // The connection's rounding option reaches the core: 2 rounds down; one
  // outside 0-6 refuses a value that needs rounding.
  opt().DECFLOATROUNDMODE = 2;
  const Sent down = sendStruct(SQL_C_SBIGINT, kHostDecFloat, v, 8);
  EXPECT_EQ(down.states, "01S07");
  const std::string wantDown =
      numbersOracle({"rounded", "12345678901234567", "16", "exact", "ROUND_DOWN"}).at(0).at(0);
  EXPECT_EQ(numbersOracle({"equal", decFloatText(down.field), wantDown}).at(0).at(0), "1") << decFloatText(down.field);
  opt().DECFLOATROUNDMODE = -1;
  EXPECT_NE(sendStruct(SQL_C_SBIGINT, kHostDecFloat, v, 8).rc, 0u);
  opt().DECFLOATROUNDMODE = 0;

  // Every width of source reaches the core with its own type number.
  struct Case {
    std::int16_t cType;
    std::int64_t value;
    std::size_t bytes;
  } cases[] = {{SQL_C_STINYINT, -7, 1},       {SQL_C_UTINYINT, 200, 1},     {SQL_C_SSHORT, -300, 2},
               {SQL_C_USHORT, 60000, 2},      {SQL_C_SLONG, -70000, 4},     {SQL_C_ULONG, 4000000000, 4},
               {SQL_C_SBIGINT, -1234567, 8},  {SQL_C_UBIGINT, 98765, 8},    {SQL_C_TINYINT, -1, 1},
               {SQL_C_SHORT, -2, 2},          {SQL_C_LONG, -3, 4}};
  for (const Case& c : cases) {
    unsigned char source[8];
    std::memcpy(source, &c.value, 8);  // little-endian: the low bytes are the narrower value
    const Sent d = send(c.cType, kHostDecFloat, source, c.bytes, 16);
    EXPECT_EQ(d.states, "") << c.cType;
    EXPECT_EQ(numbersOracle({"equal", decFloatText(d.field), std::to_string(c.value)}).at(0).at(0), "1")
        << c.cType << " " << decFloatText(d.field);
  }
}

}  // namespace
