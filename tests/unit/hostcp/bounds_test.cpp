// Every host pair conversion at every target size from 0 up, over random and
// edge inputs: source and target sit in buffers of exactly their size so that
// a read or write past either end shows under AddressSanitizer, and the counts
// each call reports must agree with a conversion into a roomy target.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "hostcp_test_util.hpp"

using namespace hostcptest;

namespace {

class Bounds : public ::testing::Test {
 protected:
  void SetUp() override { installTables(); }
};

struct Call {
  unsigned rc;
  Bytes out;
  PiNlConversionDetail d;
};

// Source and target each in a heap block of exactly their length.
Call convertExact(const PiNlConverter& c, const Bytes& in, std::size_t targetSize, bool measure,
                  std::uint32_t shiftState = 0) {
  Call r;
  std::unique_ptr<unsigned char[]> source(new unsigned char[in.size() ? in.size() : 1]);
  std::copy(in.begin(), in.end(), source.get());
  std::unique_ptr<unsigned char[]> target(new unsigned char[targetSize ? targetSize : 1]);
  r.d.measureOnOverflow = measure ? 1 : 0;
  r.d.shiftState = shiftState;
  r.rc = c.convert(source.get(), target.get(), in.size(), targetSize, r.d);
  std::size_t n = r.d.bytesWritten < targetSize ? static_cast<std::size_t>(r.d.bytesWritten) : targetSize;
  r.out.assign(target.get(), target.get() + n);
  return r;
}

// Inputs that walk the awkward places: shift bytes at either end, a run left
// open, lone lead bytes, surrogates alone and in pairs, odd lengths.
std::vector<Bytes> inputs() {
  std::vector<Bytes> all = {
      {},
      {0x0E},
      {0x0F},
      {0x0E, 0x45},
      {0xC1, 0x0E, 0x45, 0x62, 0x0F, 0xC2},
      {0x0E, 0x45, 0x62, 0x45},
      {0x0E, 0x0E, 0x0F, 0x0F},
      {0xD8, 0x00},
      {0xD8, 0x00, 0xDC, 0x00},
      {0xDC, 0x00, 0xD8, 0x00},
      {0x00, 0x41, 0xD8, 0x40, 0xDC, 0x0B, 0x00},
      {0x4E, 0x00, 0xFE, 0x00, 0x00, 0x41},
      {0x82, 0xA0, 0x41, 0x82},
      {0xFF, 0xFF, 0xFF},
  };
  std::mt19937 random(12345);
  for (int n = 0; n < 24; ++n) {
    Bytes b(static_cast<std::size_t>(random() % 23));
    for (auto& x : b) x = static_cast<unsigned char>(random());
    all.push_back(b);
  }
  // Text-like UTF-16 and mixed EBCDIC too, so the fast paths get exercised.
  for (int n = 0; n < 8; ++n) {
    Bytes b;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) {
      const unsigned pick = random() % 4;
      if (pick == 0)
        b.push_back(0x0E), b.push_back(0x45), b.push_back(0x62), b.push_back(0x0F);
      else if (pick == 1)
        b.push_back(0x4E), b.push_back(0x00);
      else
        b.push_back(0xC1 + static_cast<unsigned char>(random() % 9)), b.push_back(0x00);
    }
    all.push_back(b);
  }
  return all;
}

TEST_F(Bounds, EveryTargetSizeStaysInsideBothBuffersAndMeasuresTheWholeOutput) {
  const std::pair<unsigned long, unsigned long> pairs[] = {
      {37, 13488},  {37, 1200},   {37, 1202},   {13488, 37},  {1202, 37},   {37, 273},     {930, 13488},  {930, 1200},
      {930, 1202},  {13488, 930}, {1202, 930},  {939, 13488}, {13488, 939}, {1399, 13488}, {13488, 1399}, {937, 13488},
      {13488, 937}, {935, 13488}, {13488, 933}, {943, 930},   {930, 943},   {897, 290},    {290, 897},    {290, 37}};
  const std::vector<Bytes> all = inputs();
  int served = 0;
  for (const auto& p : pairs) {
    const PiNlConverter& c = converter(p.first, p.second);
    for (const Bytes& in : all) {
      // A mixed side may start inside a shift-out run left open by the call before.
      for (std::uint32_t state : {0u, 1u}) {
        const Call whole = convertExact(c, in, 4 * in.size() + 8, true, state);
        if (whole.rc == 6101) continue;
        ++served;
        const bool complete = whole.rc != 6108;
        for (std::size_t size = 0; size <= whole.out.size() + 3; ++size) {
          SCOPED_TRACE(std::to_string(p.first) + " to " + std::to_string(p.second) + ", source " + hex(in) +
                       ", state " + std::to_string(state) + ", target size " + std::to_string(size));
          for (bool measure : {false, true}) {
            const Call r = convertExact(c, in, size, measure, state);
            ASSERT_LE(r.d.bytesWritten, size);
            ASSERT_LE(r.d.bytesRead, in.size());
            if (!complete) continue;
            if (size >= whole.d.requiredLength) {
              EXPECT_NE(r.rc, 111u);
              EXPECT_EQ(r.d.requiredLength, whole.d.requiredLength);
            } else {
              EXPECT_EQ(r.rc, 111u);
              if (measure) {
                EXPECT_EQ(r.d.requiredLength, whole.d.requiredLength);
                EXPECT_EQ(r.d.substitutionCount, whole.d.substitutionCount);
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(served, 0);
}

// A host source cut anywhere (also inside a double-byte character or between
// a shift byte and its run), converted up to where the first call stopped and
// then from there on with the shift state it handed back, gives the same
// UTF-16 as the whole source at once.
TEST_F(Bounds, AHostSourceResumedWhereAFullTargetStoppedGivesTheWholeText) {
  const Bytes text = fromHex(
      "c10e45624562"
      "0fc2c30e4562"
      "0f");
  for (unsigned long ccsid : {930ul, 939ul, 1399ul}) {
    const PiNlConverter& c = converter(ccsid, 13488);
    const Call whole = convertExact(c, text, 64, true);
    ASSERT_EQ(whole.rc, 0u);
    for (std::size_t size = 0; size < whole.out.size(); ++size) {
      SCOPED_TRACE(std::to_string(ccsid) + " target size " + std::to_string(size));
      Bytes out;
      std::uint64_t at = 0;
      std::uint32_t state = 0;
      for (int step = 0; step < 64 && at < text.size(); ++step) {
        const Bytes rest(text.begin() + static_cast<std::ptrdiff_t>(at), text.end());
        Result r = run(c, rest, step == 0 ? size : 2, false, state);
        out.insert(out.end(), r.written.begin(), r.written.end());
        ASSERT_TRUE(r.rc == 0 || r.rc == 111) << r.rc;
        at += r.d.bytesRead;
        state = r.d.shiftState;
      }
      EXPECT_EQ(hex(out), hex(whole.out));
    }
  }
}

}  // namespace
