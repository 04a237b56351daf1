// Bidirectional conversions over the pass-through engine, and the measuring
// loop after a full target.
#include <gtest/gtest.h>

#include "nls/PiNlConverter.hpp"
#include "nls/bidi_engine.hpp"
#include "nls_test_util.hpp"

using namespace nlstest;

namespace {

struct EngineCall {
  unsigned long source = 0, target = 0;
  Bytes in;
  int calls = 0;
};
EngineCall g_call;

unsigned recordingEngine(unsigned long s, const unsigned char* in, std::uint64_t sl, unsigned long t,
                         unsigned char* out, std::uint64_t tl, std::uint64_t* read, std::uint64_t* written) {
  ++g_call.calls;
  g_call.source = s;
  g_call.target = t;
  g_call.in.assign(in, in + sl);
  return tqz::nls::QTQIBIDI(s, in, sl, t, out, tl, read, written);
}

// An engine that can never make progress with the room it is given.
unsigned stuckEngine(unsigned long, const unsigned char*, std::uint64_t, unsigned long, unsigned char*,
                     std::uint64_t, std::uint64_t* read, std::uint64_t* written) {
  ++g_call.calls;
  *read = *written = 0;
  return 1014;
}

class Bidi : public ::testing::Test {
 protected:
  void TearDown() override { tqz::nls::setBidiEngineForTesting(nullptr); }
};

TEST_F(Bidi, BigEndianUnicodeIsHandedToTheEngineInWorkstationOrder) {
  tqz::nls::setBidiEngineForTesting(&recordingEngine);
  PiNlConversionDetail d;
  Bytes in = fromHex("05 D0 05 D1");
  unsigned char out[8];
  EXPECT_EQ(PiNlBidiConvert(1200, 424, in.data(), out, 4, 8, d), 0u);
  EXPECT_EQ(g_call.source, 13488u);
  EXPECT_EQ(g_call.target, 424u);
  EXPECT_EQ(hex(g_call.in), "D0 05 D1 05");
  EXPECT_EQ(d.bytesRead, 4u);
  // And comes back big-endian.
  Bytes sb = fromHex("41 42");
  EXPECT_EQ(PiNlBidiConvert(424, 1200, sb.data(), out, 2, 8, d), 0u);
  EXPECT_EQ(g_call.target, 13488u);
  EXPECT_EQ(hex(Bytes(out, out + 2)), "42 41");
}

TEST_F(Bidi, PaddingOfEachBidiPair) {
  PiNlConverter c(1200, 424, true, PiNlConverter::g_pad[4], nullptr, PiNlConverter::kNoSystemObject);
  Bytes in(10, 0x00);
  Bytes out(20, 0xAA);
  PiNlConversionDetail d;
  c.convertUTF16ToBidi(in.data(), out.data(), 10, 20, d);
  EXPECT_EQ(Bytes(out.begin() + 5, out.end()), Bytes(15, 0x40));  // from half the source on

  PiNlConverter back(424, 1200, true, PiNlConverter::g_pad[4], nullptr, PiNlConverter::kNoSystemObject);
  Bytes src = fromHex("41 42 43");
  Bytes t(5, 0xAA);
  PiNlConversionDetail d2;
  EXPECT_EQ(back.convertBidiToUTF16(src.data(), t.data(), 3, 5, d2), 0u);
  EXPECT_EQ(hex(Bytes(t.begin() + 3, t.end())), "AA AA");  // no padding, and only the even 4 bytes offered
}

TEST_F(Bidi, MeasuringAfterAFullTargetCannotSpin) {
  tqz::nls::setBidiEngineForTesting(&stuckEngine);
  g_call.calls = 0;
  Bytes in(1000, 0x41);
  unsigned char out[4];
  PiNlConversionDetail d;
  d.measureOnOverflow = 1;
  EXPECT_EQ(PiNlBidiConvert(424, 420, in.data(), out, in.size(), 4, d), 111u);
  EXPECT_LT(g_call.calls, 5);
  EXPECT_TRUE(d.requiredLengthValid);
}

TEST_F(Bidi, MeasuringReportsTheWholeLength) {
  Bytes in(1000, 0x41);
  unsigned char out[10];
  PiNlConversionDetail d;
  d.measureOnOverflow = 1;
  EXPECT_EQ(PiNlBidiConvert(424, 420, in.data(), out, in.size(), 10, d), 111u);
  EXPECT_EQ(d.bytesRead, 10u);
  EXPECT_EQ(d.requiredLength, 1000u);
  PiNlConversionDetail none;
  EXPECT_EQ(PiNlBidiConvert(424, 420, in.data(), out, 0, 10, none), 0u);
  EXPECT_EQ(none.bytesWritten, 0u);
}

}  // namespace
