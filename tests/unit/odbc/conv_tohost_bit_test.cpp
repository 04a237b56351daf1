// C BIT parameters into every host row: the digit 0 or 1 in the row's form
// (any non-zero byte is true), fields too small or of the wrong CCSID
// refused with nothing written.
#include <sqlext.h>

#include "conv_tohost_numbers_util.hpp"

namespace {

using namespace odbctest;
using ConvToHostBit = NumbersToHostTest;

// Each row is sent three times. 1 and 7 share one expectation, which shows that the byte is
// reduced to a truth value before it is converted; a 7 passed on as a number would give f7 in a
// CHAR field.
TEST_F(ConvToHostBit, ZeroOneAndSevenReachEveryRowAsTheirDigit) {
  struct Case {
    std::int16_t hostType;
    SQLLEN room;
    std::uint16_t ccsid;
    int precision, scale;
    // True and false have their own states because a 1 can overflow where a 0 fits. At scale 5 a
    // SMALLINT would have to hold 100000, more than 32767, while 0 stays 0; a packed field of
    // precision 3 and scale 3 has no digit before the point.
    const char* stateTrue;   // for 1 and 7
    // Covers prefix and room together. Scaled rows show the shifted digit: packed 5,2 holds 1 as
    // 100, thus 00100f, and zoned 3,1 holds it as 010, thus f0f1f0.
    const char* whenTrue;    // slot hex for 1 and 7; 'c' untouched
    const char* stateFalse;  // for 0
    const char* whenFalse;
    // CLOB and DBCLOB include their 4 prefix bytes, so one character gives 5 or 6; VARCHAR and
    // VARGRAPHIC count the data only.
    SQLLEN out;              // -1: not checked
  } cases[] = {
      {kHostChar, 3, 37, 0, 0, "", "f14040", "", "f04040", 1},
      {kHostChar, 3, 1208, 0, 0, "", "312020", "", "302020", 1},
      {kHostChar, 0, 37, 0, 0, "22003", "", "22003", "", 1},
      {kHostBinary, 2, 65535, 0, 0, "", "f140", "", "f040", 1},
      {kHostVarchar, 4, 1208, 0, 0, "", "000131cccccc", "", "000130cccccc", 1},
      {kHostVarchar, 0, 1208, 0, 0, "", "0000", "", "0000", 0},  // no room: the empty value
      {kHostClob, 2, 37, 0, 0, "", "00000001f1cc", "", "00000001f0cc", 5},
      {kHostClob, 0, 37, 0, 0, "", "00000000", "", "00000000", 4},
      {kHostGraphic, 6, 13488, 0, 0, "", "003100200020", "", "003000200020", 2},
      {kHostGraphic, 1, 13488, 0, 0, "22001", "cc", "22001", "cc", 2},
      {kHostGraphic, 4, 37, 0, 0, "07006", "cccccccc", "07006", "cccccccc", -1},
      {kHostVargraphic, 4, 1200, 0, 0, "", "00010031cccc", "", "00010030cccc", 2},
      {kHostVargraphic, 1, 1200, 0, 0, "22003", "0000cc", "22003", "0000cc", 2},
      {kHostVargraphic, 4, 37, 0, 0, "07006", "0000cccccccc", "07006", "0000cccccccc", 0},
      {kHostDbclob, 2, 13488, 0, 0, "", "000000010031", "", "000000010030", 6},
      {kHostSmallint, 2, 0, 0, 0, "", "0001", "", "0000", 2},
      {kHostInteger, 4, 0, 0, 0, "", "00000001", "", "00000000", 4},
      {kHostBigint, 8, 0, 0, 0, "", "0000000000000001", "", "0000000000000000", 8},
      {kHostSmallint, 2, 0, 0, 4, "", "2710", "", "0000", 2},  // 10^4: read back at scale 4 as 1
      {kHostInteger, 4, 0, 0, 2, "", "00000064", "", "00000000", 4},
      {kHostSmallint, 2, 0, 0, 5, "22003", "cccc", "", "0000", 2},
      {kHostPacked, 3, 0, 5, 2, "", "00100f", "", "00000f", 3},
      {kHostZoned, 3, 0, 3, 1, "", "f0f1f0", "", "f0f0f0", 3},
      {kHostPacked, 2, 0, 3, 3, "22003", "cccc", "", "000f", 2},
      {kHostFloat, 4, 0, 0, 0, "", "3f800000", "", "00000000", 4},
      {kHostFloat, 8, 0, 0, 0, "", "3ff0000000000000", "", "0000000000000000", 8},
      {kHostBoolean, 1, 0, 0, 0, "", "f1", "", "f0", 1},
  };
  for (const Case& c : cases) {
    for (unsigned char bit : {0, 1, 7}) {
      // Starts from a fresh column, so that no setting of the row before carries over.
      host = COLUMN_INFO{};
      host.ccsid = c.ccsid;
      host.precision = static_cast<std::int16_t>(c.precision);
      host.scale = static_cast<std::int16_t>(c.scale);
      const std::string what = std::to_string(c.hostType) + " room " + std::to_string(c.room) + " CCSID " +
                               std::to_string(c.ccsid) + " scale " + std::to_string(c.scale) + " bit " +
                               std::to_string(bit);
      const Sent s = send(SQL_C_BIT, c.hostType, &bit, 1, c.room, prefixOfHostType(c.hostType));
      EXPECT_EQ(s.states, bit ? c.stateTrue : c.stateFalse) << what;
      EXPECT_EQ(s.field, bit ? c.whenTrue : c.whenFalse) << what;
      if (c.out >= 0) {
        EXPECT_EQ(s.out, c.out) << what;
      }
      EXPECT_TRUE(s.guardsIntact) << what;
    }
  }
}

TEST_F(ConvToHostBit, DecFloatAndShortSourcesGoThroughTheirOwnChecks) {
  const unsigned char one = 1;
  Sent s = send(SQL_C_BIT, kHostDecFloat, &one, 1, 8);
  EXPECT_EQ(s.states, "");
  // Compared as a number and not as bytes, because decimal floating point has several images for
  // the same value, such as 1 and 1.0.
  EXPECT_EQ(numbersOracle({"equal", decFloatText(s.field), "1"}).at(0).at(0), "1") << decFloatText(s.field);
  host.ccsid = 37;
  // The pointer is valid but the length is 0, so there is no byte to take the truth value from:
  // the call is refused and the field stays as it was.
  s = send(SQL_C_BIT, kHostChar, &one, 0, 3);
  EXPECT_EQ(s.states, "HY000");
  EXPECT_EQ(s.field, untouched(3));
}

}  // namespace
