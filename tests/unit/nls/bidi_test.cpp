// Bidirectional conversions through the engine's entry: byte order, codes,
// padding, and the measuring loop after a full target.
#include <gtest/gtest.h>

#include "nls/PiNlConverter.hpp"
#include "bidi/qtqibidi.hpp"
#include "nls/bidi_engine.hpp"
#include "nls_test_util.hpp"

using namespace nlstest;

namespace {

struct EngineCall {
  unsigned long source = 0, target = 0;
  Bytes in;
  int calls = 0;
};
// Global because an engine is a plain function pointer and has no other way to hand data to a
// test. It is not reset between tests, so a test that counts calls has to zero the counter first.
EngineCall g_call;

// Notes the arguments, then passes them on unchanged to the real engine, so the conversion results
// can be checked in the same test.
void recordingEngine(std::uint32_t s, std::uint32_t* sst, const unsigned char* in, std::int32_t sl, std::uint32_t t,
                     std::uint32_t* tst, std::int32_t tl, unsigned char* out, std::uint32_t* outLength,
                     std::uint32_t* inIndex, std::uint64_t* rc) {
  ++g_call.calls;
  g_call.source = s;
  g_call.target = t;
  g_call.in.assign(in, in + sl);
  QTQIBIDI(s, sst, in, sl, t, tst, tl, out, outLength, inIndex, rc);
}

// An engine that can never make progress with the room it is given.
void stuckEngine(std::uint32_t, std::uint32_t*, const unsigned char*, std::int32_t, std::uint32_t, std::uint32_t*,
                 std::int32_t, unsigned char*, std::uint32_t* outLength, std::uint32_t* inIndex, std::uint64_t* rc) {
  // Reports nothing read and nothing written along with 1015, one of the codes the converter turns
  // into 111, target full.
  ++g_call.calls;
  *outLength = *inIndex = 0;
  *rc = 1015;
}

// An engine that reports a given code.
std::uint64_t g_code = 0;
// Does no work; the test sets g_code before each conversion to choose what is reported.
void failingEngine(std::uint32_t, std::uint32_t*, const unsigned char*, std::int32_t, std::uint32_t, std::uint32_t*,
                   std::int32_t, unsigned char*, std::uint32_t* outLength, std::uint32_t* inIndex, std::uint64_t* rc) {
  *outLength = *inIndex = 0;
  *rc = g_code;
}

class Bidi : public ::testing::Test {
 protected:
  // The engine setting outlives a test, so it is taken back here for the next one.
  void TearDown() override { tqz::nls::setBidiEngineForTesting(nullptr); }
};

TEST_F(Bidi, BigEndianUnicodeIsHandedToTheEngineInWorkstationOrder) {
  tqz::nls::setBidiEngineForTesting(&recordingEngine);
  PiNlConversionDetail d;
  Bytes in = fromHex("05 D0 05 D1");
  unsigned char out[8];
  // The engine is given 13488 in place of 1200, with the bytes of each character swapped: 05 D0
  // becomes D0 05. Four source bytes are two characters, hence two bytes in 424.
  EXPECT_EQ(PiNlBidiConvert(1200, 424, in.data(), out, 4, 8, d), 0u);
  EXPECT_EQ(g_call.source, 13488u);
  EXPECT_EQ(g_call.target, 424u);
  EXPECT_EQ(hex(g_call.in), "D0 05 D1 05");
  EXPECT_EQ(d.bytesRead, 4u);
  EXPECT_EQ(d.bytesWritten, 2u);
  // And comes back big-endian: 424's 0xC1 0xC2 are Latin A and B.
  Bytes sb = fromHex("C1 C2");
  // In this direction the target is replaced by 13488, and the engine's output is swapped back
  // before the caller sees it.
  EXPECT_EQ(PiNlBidiConvert(424, 1200, sb.data(), out, 2, 8, d), 0u);
  EXPECT_EQ(g_call.target, 13488u);
  EXPECT_EQ(hex(Bytes(out, out + 4)), "00 41 00 42");
}

TEST_F(Bidi, PaddingOfEachBidiPair) {
  PiNlConverter c(1200, 424, true, PiNlConverter::g_pad[4], nullptr, PiNlConverter::kNoSystemObject);
  // Ten bytes are five UTF-16 characters and fill five target bytes; the other 15 of the 20 must
  // be overwritten with 0x40, the EBCDIC blank.
  Bytes in(10, 0x00);
  Bytes out(20, 0xAA);
  PiNlConversionDetail d;
  c.convertUTF16ToBidi(in.data(), out.data(), 10, 20, d);
  EXPECT_EQ(Bytes(out.begin() + 5, out.end()), Bytes(15, 0x40));  // from half the source on

  PiNlConverter back(424, 1200, true, PiNlConverter::g_pad[4], nullptr, PiNlConverter::kNoSystemObject);
  Bytes src = fromHex("C1 C2");
  // An odd size on purpose: two characters take four bytes, and the fifth has to keep its 0xAA.
  Bytes t(5, 0xAA);
  PiNlConversionDetail d2;
  EXPECT_EQ(back.convertBidiToUTF16(src.data(), t.data(), 2, 5, d2), 0u);
  EXPECT_EQ(hex(t), "00 41 00 42 AA");  // no padding, and only the even 4 bytes offered
}

TEST_F(Bidi, MeasuringAfterAFullTargetCannotSpin) {
  tqz::nls::setBidiEngineForTesting(&stuckEngine);
  g_call.calls = 0;
  Bytes in(1000, 0x41);
  unsigned char out[4];
  PiNlConversionDetail d;
  // Asks for the needed length once the target is full, which makes the converter go on calling
  // the engine over the rest of the source.
  d.measureOnOverflow = 1;
  EXPECT_EQ(PiNlBidiConvert(424, 420, in.data(), out, in.size(), 4, d), 111u);
  // The engine never advances, so a loop that waited for the source to run out would not end. The
  // call has to give up after a few tries and still mark the length as valid.
  EXPECT_LT(g_call.calls, 5);
  EXPECT_TRUE(d.requiredLengthValid);
}

TEST_F(Bidi, MeasuringReportsTheWholeLength) {
  Bytes in(1000, 0xC1);
  unsigned char out[10];
  PiNlConversionDetail d;
  d.measureOnOverflow = 1;
  // Both sides use one byte per character here: ten bytes fit, and the full text needs 1000.
  EXPECT_EQ(PiNlBidiConvert(424, 62211, in.data(), out, in.size(), 10, d), 111u);
  EXPECT_EQ(d.bytesRead, 10u);
  EXPECT_EQ(d.bytesWritten, 10u);
  EXPECT_EQ(d.requiredLength, 1000u);
  PiNlConversionDetail none;
  // An empty source is no error, and nothing is written.
  EXPECT_EQ(PiNlBidiConvert(424, 420, in.data(), out, 0, 10, none), 0u);
  EXPECT_EQ(none.bytesWritten, 0u);
}

TEST_F(Bidi, EngineCodesMapToConverterCodes) {
  tqz::nls::setBidiEngineForTesting(&failingEngine);
  // Several engine codes share a converter code: 1006 and 1011 become 4014, 1014 and 1015 become
  // 111, and the other four tried become 6101.
  const struct {
    std::uint64_t engine;
    unsigned converter;
  } cases[] = {{1006, 4014}, {1011, 4014}, {1014, 111}, {1015, 111}, {1012, 6101}, {1019, 6101}, {1020, 6101},
               {1021, 6101}};
  Bytes in = fromHex("C1 C2");
  unsigned char out[8];
  for (const auto& c : cases) {
    g_code = c.engine;
    PiNlConversionDetail d;
    EXPECT_EQ(PiNlBidiConvert(424, 1200, in.data(), out, 2, 8, d), c.converter) << c.engine;
  }
}

TEST_F(Bidi, CodePage425HasNoTableAndIsRefused) {
  Bytes in = fromHex("C1 C2");
  unsigned char out[8];
  PiNlConversionDetail d;
  // The refusal has the same code as the last group of engine errors in the table above.
  EXPECT_EQ(PiNlBidiConvert(425, 1200, in.data(), out, 2, 8, d), 6101u);
}

}  // namespace
