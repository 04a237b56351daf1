// C BINARY parameters into host fields: bytes copied as they are with the
// row's fill, too long for the field refused, fixed-width integers only of
// their own width, the host BOOLEAN byte only as F0 or F1.
#include "conv_tohost_util.hpp"

namespace {

using namespace odbctest;
using ConvToHostBinary = ToHostTest;

// The same three bytes go into every kind of field, so the rows differ only in prefix and fill. A
// CHAR field is filled with the blank of its CCSID, 40 for 37 and 20 for 1208, and BINARY with 00.
// A cc in the expected text is a byte that was not written.
TEST_F(ConvToHostBinary, BytesFillTheirFieldWithTheRowsPad) {
  const unsigned char v[] = {1, 2, 3};
  // The room leaves out the prefix, so the field text shows prefix + room bytes: VARCHAR with 5
  // and 2 gives 7. For VARGRAPHIC, 3 bytes make 1 whole unit, hence prefix 0001, although all 3
  // bytes are copied.
  struct Case {
    std::int16_t hostType;
    std::uint16_t ccsid;
    SQLLEN room;
    std::size_t prefix;
    const char* field;
  } cases[] = {
      {kHostChar, 37, 5, 0, "0102034040"},
      {kHostChar, 1208, 5, 0, "0102032020"},
      {kHostBinary, 65535, 5, 0, "0102030000"},
      {kHostVarchar, 37, 5, 2, "0003010203cccc"},
      {kHostGraphic, 1200, 5, 0, "010203cccc"},
      {kHostVargraphic, 1200, 6, 2, "0001010203cccccc"},  // prefix counts whole units
      {kHostBlob, 65535, 4, 4, "00000003010203cc"},
      {kHostClob, 37, 4, 4, "00000003010203cc"},
      {kHostXml, 1208, 4, 4, "00000003010203cc"},
  };
  for (const Case& c : cases) {
    host.ccsid = c.ccsid;
    const Sent s = send(SQL_C_BINARY, c.hostType, v, sizeof v, c.room, c.prefix);
    EXPECT_EQ(s.rc, 0u) << c.hostType;
    EXPECT_EQ(s.states, "") << c.hostType;
    EXPECT_EQ(s.field, c.field) << c.hostType;
    EXPECT_TRUE(s.guardsIntact) << c.hostType;
  }
}

TEST_F(ConvToHostBinary, BytesLongerThanTheFieldAreRefusedWith22001) {
  const unsigned char v[] = {1, 2, 3};
  host.ccsid = 65535;
  Sent s = send(SQL_C_BINARY, kHostBinary, v, sizeof v, 2);
  EXPECT_EQ(s.rc, 30126u);
  EXPECT_EQ(s.states, "22001");
  // A refused value still reports its full length, 3, and not the 2 bytes of room.
  EXPECT_EQ(s.out, 3);
  EXPECT_TRUE(s.guardsIntact);
  s = send(SQL_C_BINARY, kHostBlob, v, sizeof v, 2, 4);
  EXPECT_EQ(s.states, "22001");
  EXPECT_TRUE(s.guardsIntact);
}

TEST_F(ConvToHostBinary, FixedWidthIntegersTakeOnlyBytesOfTheirWidth) {
  // Nine bytes, so that the case of one byte too many for BIGINT (8 + 1) still reads inside the
  // array.
  const unsigned char v[] = {0x00, 0x2A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x09};
  struct Case {
    std::int16_t hostType;
    std::int16_t scale;
    std::size_t width;
  } cases[] = {{kHostSmallint, 0, 2}, {kHostSmallint, 2, 2}, {kHostInteger, 0, 4}, {kHostInteger, 3, 4},
               {kHostBigint, 0, 8}};
  for (const Case& c : cases) {
    // The scale must not change the bytes: 002A goes into a SMALLINT of scale 2 as 002A, not
    // multiplied by 100.
    host.scale = c.scale;
    // The room is 8 for every type, so the width that counts comes from the host type: SMALLINT
    // takes 2 bytes and reports 2.
    Sent s = send(SQL_C_BINARY, c.hostType, v, c.width, 8);
    EXPECT_EQ(s.rc, 0u) << c.hostType;
    EXPECT_EQ(s.field.substr(0, 2 * c.width), hexOf(v, c.width)) << c.hostType;
    EXPECT_EQ(s.out, static_cast<SQLLEN>(c.width));
    // One byte short and one too long: 1 and 3 for SMALLINT, 7 and 9 for BIGINT. Nothing is padded
    // or cut to fit.
    for (std::size_t wrong : {c.width - 1, c.width + 1}) {
      s = send(SQL_C_BINARY, c.hostType, v, wrong, 8);
      EXPECT_EQ(s.states, "22003") << c.hostType << " from " << wrong << " bytes";
      EXPECT_EQ(s.field, untouched(8)) << c.hostType << " from " << wrong << " bytes";
    }
  }
}

TEST_F(ConvToHostBinary, DecFloatTakesAWholeImageOfTheFieldsWidthOnly) {
  // Images as the host holds them (decimal64 and decimal128 of 1.5, from
  // the IEEE 754 densely packed layout): copied as they are.
  const std::string d64 = "2234000000000015";
  const std::string d128 = "2207c000000000000000000000000015";
  const std::vector<unsigned char> v64 = bytesOfHex(d64);
  const std::vector<unsigned char> v128 = bytesOfHex(d128);
  host.sqlType = kHostDecFloat;
  for (const auto* v : {&v64, &v128}) {
    // 16 digits belong to the 8-byte image and 34 to the 16-byte one.
    host.precision = v->size() == 8 ? 16 : 34;
    const SQLLEN width = static_cast<SQLLEN>(v->size());
    Sent s = send(SQL_C_BINARY, kHostDecFloat, v->data(), v->size(), width);
    EXPECT_EQ(s.rc, 0u) << width;
    EXPECT_EQ(s.states, "") << width;
    EXPECT_EQ(s.field, hexOf(v->data(), v->size())) << width;
    EXPECT_EQ(s.out, width);
    EXPECT_TRUE(s.guardsIntact);
  }
  // An image of the other width, a cut one, one byte more, nothing: refused
  // with nothing written, never read as another number.
  struct Case {
    // The case of 9 bytes into 8 takes the longer image, because the short one has no ninth byte
    // to read.
    const std::vector<unsigned char>* image;
    std::size_t bytes;
    SQLLEN room;
  } wrong[] = {{&v64, 8, 16}, {&v128, 16, 8}, {&v64, 7, 8}, {&v128, 15, 16}, {&v128, 9, 8}, {&v64, 0, 8}};
  for (const Case& c : wrong) {
    const Sent s = send(SQL_C_BINARY, kHostDecFloat, c.image->data(), c.bytes, c.room);
    EXPECT_EQ(s.states, "22003") << c.bytes << " bytes into " << c.room;
    EXPECT_EQ(s.field, untouched(static_cast<std::size_t>(c.room))) << c.bytes << " bytes into " << c.room;
    EXPECT_TRUE(s.guardsIntact);
  }
}

TEST_F(ConvToHostBinary, TheBooleanByteIsF0OrF1AndNothingElse) {
  for (unsigned char b : {0xF0, 0xF1}) {
    const Sent s = send(SQL_C_BINARY, kHostBoolean, &b, 1, 1);
    EXPECT_EQ(s.rc, 0u);
    EXPECT_EQ(s.field, hexOf(&b, 1));
  }
  // Pairs, so that each can be sent as one byte or as two. F1 F1 is refused for its length alone,
  // as either byte would be valid by itself.
  const unsigned char bad[][2] = {{0x01, 0}, {0x00, 0}, {0xF1, 0xF1}};
  for (std::size_t n : {std::size_t{1}, std::size_t{2}}) {
    for (const auto& b : bad) {
      // A single F1 is a valid BOOLEAN, already covered by the loop above.
      if (n == 1 && b[0] == 0xF1) continue;
      const Sent s = send(SQL_C_BINARY, kHostBoolean, b, n, 1);
      EXPECT_EQ(s.states, "07006") << hexOf(b, n);
      EXPECT_EQ(s.field, "cc") << hexOf(b, n);
    }
  }
}

}  // namespace
