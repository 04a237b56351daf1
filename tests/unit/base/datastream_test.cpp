/*
 * Pins down the byte layer that host requests and replies are built on: bounded buffers, the
 * 20-byte header, readers and writers that stop at the end of their range, and length-prefixed
 * items. Each test makes its own objects, so no state passes between tests and their order does
 * not matter. Results are mostly turned into byte vectors and compared with bytes written out by
 * hand. Many refusals are checked together with what must stay unchanged after them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/stream/PiBbBitStream.hpp"
#include "base/stream/PiBbDataStream.hpp"
#include "base/stream/byte_reader.hpp"
#include "base/stream/ds_header.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tqz::base::ByteReader;
using tqz::base::ByteWriter;

// Takes the bytes up to the data length, not the whole allocation, so bytes never written are not
// compared.
Bytes contents(const PiBbBitStream& s) { return Bytes(s.buffer(), s.buffer() + s.dataLength()); }

// ---- PiBbBitStream -------------------------------------------------------

TEST(BitStream, WriteOnlyWhereItFitsAndRaisesTheDataLength) {
  // A write passes when its end is at most 16, and that end becomes the data length: 4 at 12 ends
  // at 16, while 4 at 13 would end at 17. An empty write at 16 still raises the length to 16.
  // UINT64_MAX at 2 sums to 1 after wrapping, which a plain comparison of the sum with 16 would
  // let through.
  struct Case {
    std::uint64_t count, offset;
    bool ok;
    std::uint64_t dataLength;
  } cases[] = {
      {4, 10, true, 14},  {4, 12, true, 16}, {4, 13, false, 0}, {17, 0, false, 0},
      {0, 16, true, 16},  {0, 17, false, 0}, {1, UINT64_MAX, false, 0},
      {UINT64_MAX, 2, false, 0},  // offset + count wraps around
  };
  for (const auto& c : cases) {
    PiBbBitStream s;
    ASSERT_TRUE(s.allocateBuffer(16));
    std::uint8_t src[64];  // refused writes never read past what they may copy
    std::memset(src, 0xAB, sizeof src);
    EXPECT_EQ(s.writeData(src, c.count, c.offset), c.ok) << c.count << " at " << c.offset;
    EXPECT_EQ(s.dataLength(), c.dataLength);
    if (c.ok) {
      EXPECT_EQ(s.index(), c.offset + c.count);
    }
  }
}

// The data length is a high-water mark while the index follows the last write: one byte at 1 ends
// at 2, so the index is 2 and the length stays 6.
TEST(BitStream, ShorterWriteBelowTheDataLengthKeepsIt) {
  PiBbBitStream s;
  ASSERT_TRUE(s.allocateBuffer(8));
  ASSERT_TRUE(s.writeData("abcdef", 6, 0));
  ASSERT_TRUE(s.writeData("X", 1, 1));
  EXPECT_EQ(s.dataLength(), 6u);
  EXPECT_EQ(s.index(), 2u);
  EXPECT_EQ(contents(s), (Bytes{'a', 'X', 'c', 'd', 'e', 'f'}));
}

TEST(BitStream, ReadPastTheBufferIsRefusedAndCopiesNothing) {
  PiBbBitStream s;
  ASSERT_TRUE(s.allocateBuffer(8));
  ASSERT_TRUE(s.writeData("abcdefgh", 8, 0));
  char out[9] = "--------";
  // The arguments are count, then offset: 4 bytes from 5 would end at 9 of 8. In the next call 1 +
  // UINT64_MAX wraps to 0, so the sum alone would look fine.
  EXPECT_FALSE(s.readData(out, 4, 5));
  EXPECT_FALSE(s.readData(out, 1, UINT64_MAX));
  EXPECT_STREQ(out, "--------");
  EXPECT_TRUE(s.readData(out, 3, 5));
  EXPECT_EQ(std::string(out, 3), "fgh");
  EXPECT_EQ(s.index(), 8u);
}

TEST(BitStream, StreamWithoutBufferRefusesEverything) {
  PiBbBitStream s;
  char b[4] = {};
  EXPECT_FALSE(s.writeData(b, 1, 0));
  EXPECT_FALSE(s.readData(b, 1, 0));
  EXPECT_FALSE(s.resetIndex(0));
  EXPECT_FALSE(s.setDataLength(1));
  // A size of zero is refused too, so it cannot be used to get an empty buffer.
  EXPECT_FALSE(s.allocateBuffer(0));
}

TEST(BitStream, BorrowedBufferIsNeverFreedNorReplaced) {
  std::uint8_t mine[16] = {};
  PiBbBitStream s;
  ASSERT_TRUE(s.allocateBuffer(4));  // an owned buffer is freed on borrowing
  EXPECT_TRUE(s.setBufferAddress(mine, sizeof mine));
  EXPECT_EQ(s.ownership(), PiBbBitStream::kBorrowed);
  EXPECT_EQ(s.size(), 16u);
  // Refused because growing would mean replacing memory that the caller owns; the stream must go
  // on pointing at the same 16 bytes.
  EXPECT_FALSE(s.allocateBuffer(32));
  EXPECT_EQ(s.buffer(), mine);
  ASSERT_TRUE(s.writeData("hi", 2, 3));
  EXPECT_EQ(mine[3], 'h');
  s.releaseBuffer();  // forgets it; freeing stack memory would trip ASan
  EXPECT_EQ(s.buffer(), nullptr);
  EXPECT_EQ(s.size() + s.dataLength() + s.index() + s.ownership(), 0u);
}

TEST(BitStream, BorrowingANullBufferGivesNoRoom) {
  PiBbBitStream s;
  EXPECT_TRUE(s.setBufferAddress(nullptr, 64));
  // The 64 passed with the null pointer must not be kept as the size, or the bounds check would
  // let a later write go through null.
  EXPECT_EQ(s.size(), 0u);
  EXPECT_FALSE(s.setDataLength(8));
  EXPECT_FALSE(s.writeData("a", 1, 0));
}

// The end itself is a valid position: 10 of 10 is accepted and 11 is not, and the refused call
// leaves the length at 10.
TEST(BitStream, IndexAndDataLengthStayWithinTheSize) {
  PiBbBitStream s;
  ASSERT_TRUE(s.allocateBuffer(10));
  EXPECT_TRUE(s.resetIndex(10));
  EXPECT_FALSE(s.resetIndex(11));
  EXPECT_TRUE(s.setDataLength(10));
  EXPECT_FALSE(s.setDataLength(11));
  EXPECT_EQ(s.dataLength(), 10u);
}

TEST(BitStream, CopyIsAnOwnedDuplicateOfTheWholeBuffer) {
  std::uint8_t mine[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  PiBbBitStream src;
  src.setBufferAddress(mine, sizeof mine);
  src.setDataLength(5);
  src.resetIndex(3);
  PiBbBitStream copy(src);
  EXPECT_EQ(copy.ownership(), PiBbBitStream::kOwned);
  EXPECT_NE(copy.buffer(), mine);
  EXPECT_EQ(copy.size(), 8u);
  EXPECT_EQ(copy.dataLength(), 5u);
  EXPECT_EQ(copy.index(), 3u);
  // All 8 bytes are compared although the data length is 5: the copy also takes what lies beyond
  // the data.
  EXPECT_EQ(std::memcmp(copy.buffer(), mine, 8), 0);
  EXPECT_TRUE(copy.compareContents(src));
  EXPECT_FALSE(copy == src);  // ownership differs

  PiBbBitStream empty;
  PiBbBitStream fromEmpty(empty);
  EXPECT_EQ(fromEmpty.buffer(), nullptr);
  EXPECT_EQ(fromEmpty.ownership(), PiBbBitStream::kNoBuffer);

  PiBbBitStream assigned;
  // Two bytes cannot hold the 8 of the source, so the assignment has to replace this buffer as
  // well as copy into it.
  assigned.allocateBuffer(2);
  assigned = copy;
  const PiBbBitStream& itself = assigned;
  // An assignment that freed its own buffer before copying would lose the bytes here.
  assigned = itself;  // self-assignment keeps the bytes
  EXPECT_TRUE(assigned == copy);
  // Separate buffers matter because both streams own theirs, and a shared one would be freed
  // twice.
  EXPECT_NE(assigned.buffer(), copy.buffer());
}

// The buffers are 8 and 16 bytes long and the streams still compare equal once their data agrees,
// so the allocated size plays no part.
TEST(BitStream, EqualityLooksAtDataBytesOnly) {
  PiBbBitStream a, b;
  a.allocateBuffer(8);
  b.allocateBuffer(16);
  a.writeData("abc", 3, 0);
  b.writeData("abc", 3, 0);
  // This write ends at 12, so b's data length is 12 against a's 3.
  b.writeData("zz", 2, 10);  // beyond a's data: lengths now differ
  EXPECT_FALSE(a == b);
  b.setDataLength(3);
  EXPECT_TRUE(a == b);
  b.writeData("x", 1, 2);
  b.setDataLength(3);
  EXPECT_FALSE(a.compareContents(b));
}

TEST(BitStream, CopyContentsRefusals) {
  PiBbBitStream self;
  self.allocateBuffer(4);
  self.writeData("ab", 2, 0);
  EXPECT_FALSE(self.copyContents(self));

  PiBbBitStream noData;
  noData.allocateBuffer(4);
  PiBbBitStream target;
  EXPECT_FALSE(target.copyContents(noData));

  std::uint8_t shared[8] = {'a', 'b'};
  PiBbBitStream s1, s2;
  s1.setBufferAddress(shared, 8);
  s2.setBufferAddress(shared, 8);
  // With data in the source, the refusal can only come from both streams using the same memory.
  s1.setDataLength(2);
  EXPECT_FALSE(s2.copyContents(s1));

  std::uint8_t small[2];
  PiBbBitStream borrowed;
  // Six bytes of data do not fit in two, and a borrowed buffer cannot be grown to take them.
  borrowed.setBufferAddress(small, sizeof small);
  PiBbBitStream big;
  big.allocateBuffer(8);
  big.writeData("abcdef", 6, 0);
  EXPECT_FALSE(borrowed.copyContents(big));
}

TEST(BitStream, CopyContentsGrowsAnOwnedBufferToTheSourceSize) {
  PiBbBitStream src, dst;
  src.allocateBuffer(32);
  src.writeData("0123456789", 10, 0);
  src.resetIndex(4);
  dst.allocateBuffer(4);
  ASSERT_TRUE(dst.copyContents(src));
  // The target grows to the source's whole size of 32, not just to its 10 bytes of data, and takes
  // over the index as well.
  EXPECT_EQ(dst.size(), 32u);
  EXPECT_EQ(dst.dataLength(), 10u);
  EXPECT_EQ(dst.index(), 4u);
  EXPECT_EQ(contents(dst), contents(src));

  PiBbBitStream roomy;  // enough room: keeps its own buffer
  roomy.allocateBuffer(64);
  const std::uint8_t* before = roomy.buffer();
  ASSERT_TRUE(roomy.copyContents(src));
  EXPECT_EQ(roomy.buffer(), before);
  EXPECT_EQ(roomy.size(), 64u);
}

// ---- header and PiBbDataStream ---------------------------------------------

// The smallest concrete stream, with an adjustable data length.
class TestStream : public PiBbDataStream {
 public:
  // With fixed set, the stream reports the given length, as a request class that knows its own
  // size would. Without it, the length is the base class's, which follows the header last set.
  explicit TestStream(std::uint32_t length = 0, bool fixed = false)
      : length_(length), fixed_(fixed) {}
  std::uint32_t getDataLength() const override {
    return fixed_ ? length_ : PiBbDataStream::getDataLength();
  }
  bool isDone() const override { return true; }
  PiBbBitStreamList* getData() override { return nullptr; }
  PiBbBitStreamList* getData(const PiBbBitStream&) override { return nullptr; }

 private:
  std::uint32_t length_;
  bool fixed_;
};

Bytes headerBytes(const PiBbDataStream& s) {
  // The stream starts without a buffer, so getHeader has to provide the 20 bytes itself.
  PiBbBitStream out;
  EXPECT_TRUE(s.getHeader(out));
  EXPECT_EQ(out.dataLength(), 20u);
  return contents(out);
}

// Copies the value in the machine's own byte order: on a little-endian machine 0x11223344 gives 44
// 33 22 11. Expectations built from it hold on either kind of machine.
Bytes hostBytes(std::uint32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

TEST(HostHeader, ExchangeAttributesRequestHeaderIsBigEndian) {
  // The total of 38 is the 20 header bytes and 18 of data, hence the data length of 18 below. On
  // the wire 38 is 0x26 in byte 3, and 18 is 0x12 in byte 17.
  ds_header h{38, 0, 0xE000, 0, 0, 18, 0x1301};
  TestStream s;
  ASSERT_TRUE(s.setHeader(h));
  EXPECT_EQ(s.getDataLength(), 18u);
  EXPECT_EQ(headerBytes(s), (Bytes{0x00, 0x00, 0x00, 0x26, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x13, 0x01}));
}

TEST(HostHeader, CorrelationIdKeepsTheRequestersByteOrder) {
  // Every byte of the fields differs, so a swapped field or a wrong byte order shows up. The
  // correlation ID fills bytes 12 to 15 and is the one field not turned to big-endian.
  ds_header h{0x01020304, 0x0506, 0x0708, 0x090A0B0C, 0x11223344, 0x0D0E, 0x0F10};
  std::uint8_t wire[20];
  tqz::base::writeHeader(h, wire);
  Bytes expected{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
  Bytes corr = hostBytes(0x11223344);
  expected.insert(expected.end(), corr.begin(), corr.end());
  expected.insert(expected.end(), {0x0D, 0x0E, 0x0F, 0x10});
  EXPECT_EQ(Bytes(wire, wire + 20), expected);
  ds_header back = tqz::base::readHeader(wire);
  EXPECT_EQ(std::memcmp(&back, &h, sizeof h), 0);

  // A host echoes the four bytes; the ID read back is the one sent.
  TestStream s;
  ASSERT_TRUE(s.setHeader(h));
  Bytes again = headerBytes(s);
  EXPECT_EQ(Bytes(again.begin() + 12, again.begin() + 16), corr);
}

TEST(HostHeader, StreamWithoutDataWritesTotalLength20) {
  TestStream s(0, true);
  ds_header h{};
  ASSERT_TRUE(s.getHeader(&h));
  EXPECT_EQ(h.totalLength, 20u);
  EXPECT_EQ(headerBytes(s)[3], 20);
}

TEST(HostHeader, RequestClassLengthDecidesTheTotal) {
  // The header set below declares no data (a total of 20), but the class reports 1000 bytes, so
  // the total written is 1020. The server and request IDs still come from the header that was set.
  TestStream s(1000, true);
  ASSERT_TRUE(s.setHeader(ds_header{20, 0, 0xE004, 0, 7, 0, 0x1F00}));
  ds_header h{};
  ASSERT_TRUE(s.getHeader(&h));
  EXPECT_EQ(h.totalLength, 1020u);
  EXPECT_EQ(h.serverID, 0xE004);
  EXPECT_EQ(h.requestID, 0x1F00);
}

TEST(HostHeader, TotalThatWouldOverflowIsRefused) {
  // UINT32_MAX - 19 + 20 is 2^32, which wraps to 0. One byte less gives exactly UINT32_MAX, which
  // is still accepted.
  TestStream s(UINT32_MAX - 19, true);
  ds_header h{};
  EXPECT_FALSE(s.getHeader(&h));
  PiBbBitStream out;
  EXPECT_FALSE(s.getHeader(out));
  EXPECT_TRUE(TestStream(UINT32_MAX - 20, true).getHeader(&h));
  EXPECT_EQ(h.totalLength, UINT32_MAX);
}

TEST(HostHeader, GetHeaderIntoABorrowedStreamIsRefused) {
  std::uint8_t mine[20];
  PiBbBitStream out;
  // The borrowed 20 bytes would be room enough, so the refusal is about who owns the buffer and
  // not about its size.
  out.setBufferAddress(mine, sizeof mine);
  EXPECT_FALSE(TestStream().getHeader(out));
  EXPECT_FALSE(TestStream().getHeader(static_cast<ds_header*>(nullptr)));
}

TEST(HostHeader, SetHeaderNeedsExactly20BytesAndKeepsTheOldOneOtherwise) {
  TestStream s;
  ASSERT_TRUE(s.setHeader(ds_header{64, 0, 0xE000, 0, 1, 2, 3}));
  const Bytes before = headerBytes(s);
  for (std::uint64_t n : {0u, 19u, 21u}) {
    PiBbBitStream in;
    in.allocateBuffer(32);
    std::uint8_t zeros[32] = {};
    // Byte 3 makes the declared total 40, a valid one, so only the number of bytes can be the
    // reason for the refusal.
    zeros[3] = 40;
    in.writeData(zeros, n, 0);
    EXPECT_FALSE(s.setHeader(in)) << n << " bytes";
    EXPECT_EQ(headerBytes(s), before);
  }
  PiBbBitStream ok;
  // The declared total is 30, so 10 bytes of data follow the header, although none have arrived
  // yet.
  std::uint8_t wire[20] = {0, 0, 0, 30, 0, 0, 0xE0, 0x00};
  ok.setBufferAddress(wire, 20);
  ok.setDataLength(20);
  EXPECT_TRUE(s.setHeader(ok));
  EXPECT_EQ(s.getDataLength(), 10u);
}

// Below 20 the data length would wrap to about 4 GB; above 2^31 - 1 no host
// sends it, and a reader would size a buffer from it.
TEST(HostHeader, TotalBelowTheHeaderSizeOrAboveTheLargestHostLengthIsRejected) {
  TestStream s;
  ASSERT_TRUE(s.setHeader(ds_header{64, 0, 0, 0, 0, 0, 0}));
  // Values just outside both limits, and some far outside. For 19, the subtraction 19 - 20 would
  // wrap to 0xFFFFFFFF. After each refusal the length must still be 44, from the total of 64 set
  // first.
  for (std::uint32_t total : {0u, 1u, 19u, 0x80000000u, 0xFFFFFFECu, 0xFFFFFFFFu}) {
    EXPECT_FALSE(s.setHeader(ds_header{total, 0, 0, 0, 0, 0, 0})) << total;
    EXPECT_EQ(s.getDataLength(), 44u);
  }
  // The same from the 20 bytes as they arrive.
  std::uint8_t wire[20] = {0x80, 0x00, 0x00, 0x00, 0, 0, 0xE0, 0x00};
  PiBbBitStream in;
  in.setBufferAddress(wire, sizeof wire);
  in.setDataLength(20);
  EXPECT_FALSE(s.setHeader(in));
  EXPECT_EQ(s.getDataLength(), 44u);

  // Both limits are themselves allowed: 20 is a header with no data, and kMaxTotalLength leaves
  // 2^31 - 1 - 20 bytes of data.
  EXPECT_TRUE(s.setHeader(ds_header{20, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.getDataLength(), 0u);
  EXPECT_TRUE(s.setHeader(ds_header{PiBbDataStream::kMaxTotalLength, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.getDataLength(), 0x7FFFFFFFu - 20);
}

TEST(HostHeader, CopiesTakeHeaderAndResult) {
  TestStream a;
  a.setHeader(ds_header{50, 1, 2, 3, 4, 5, 6});
  a.setResult(8413);
  // Copy construction and assignment are separate paths, and both must carry the result along with
  // the header; a fresh stream starts with result 0.
  TestStream b(a);
  EXPECT_EQ(b.result(), 8413);
  EXPECT_EQ(headerBytes(b), headerBytes(a));
  TestStream c;
  c = a;
  EXPECT_EQ(c.result(), 8413);
  EXPECT_EQ(headerBytes(c), headerBytes(a));
  EXPECT_EQ(TestStream().result(), 0);
}

// ---- reader and writer -------------------------------------------------------

TEST(ByteReader, ReadsBigEndianAndFailsForGoodOnShortInput) {
  const std::uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
  ByteReader r(data, sizeof data);
  std::uint32_t v32 = 0;
  std::uint16_t v16 = 0;
  ASSERT_TRUE(r.u32(v32));
  EXPECT_EQ(v32, 0x12345678u);
  EXPECT_FALSE(r.u32(v32));  // three left
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.remaining(), 3u);  // cursor did not move
  // Two bytes would fit in the three that remain, so this read fails only because an earlier one
  // did. A parser can therefore make several reads and check ok() once at the end.
  EXPECT_FALSE(r.u16(v16));      // failure sticks
  EXPECT_FALSE(r.atEnd());
}

TEST(ByteReader, SubRangeMustBeConsumedExactly) {
  const std::uint8_t data[] = {0, 2, 0xAA, 0xBB, 0xCC};
  ByteReader r(data, sizeof data);
  std::uint16_t n;
  ByteReader part;
  ASSERT_TRUE(r.u16(n));
  // Hands AA BB to part and moves r past them, leaving CC in r. The two then advance separately.
  ASSERT_TRUE(r.sub(n, part));
  std::uint8_t b;
  part.u8(b);
  EXPECT_FALSE(part.atEnd());  // a parse that stopped short is caught
  part.u8(b);
  EXPECT_TRUE(part.atEnd());
  // CC lies right behind part's range in memory, yet part must not reach it.
  EXPECT_FALSE(part.u8(b));
  EXPECT_FALSE(r.sub(2, part));  // only one byte left
  EXPECT_EQ(r.remaining(), 1u);
}

TEST(ByteReader, EmptyOrReversedRangeHoldsNothing) {
  const std::uint8_t data[2] = {1, 2};
  std::uint8_t b;
  // The end lies before the start; taken as an unsigned length, that difference would be enormous
  // instead of zero.
  ByteReader reversed(data + 2, data);
  EXPECT_EQ(reversed.remaining(), 0u);
  EXPECT_FALSE(reversed.u8(b));
  // The length of 5 has to be dropped with a null pointer, or the first read would go through
  // null.
  ByteReader none(nullptr, 5);
  EXPECT_EQ(none.remaining(), 0u);
  EXPECT_TRUE(none.atEnd());
}

TEST(ByteWriter, RefusesToWritePastItsRange) {
  std::uint8_t buf[8];
  std::memset(buf, 0xEE, sizeof buf);
  ByteWriter w(buf + 1, buf + 7);  // guard byte on each side
  EXPECT_TRUE(w.u16(0x0102));
  // Unlike u16 and u32, this writes the machine's own byte order, as the correlation ID needs.
  // With the two bytes before it, the six-byte range is exactly full.
  EXPECT_TRUE(w.u32Host(0x0A0B0C0D));
  EXPECT_TRUE(w.full());
  EXPECT_FALSE(w.u8(0x55));
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(buf[0], 0xEE);
  EXPECT_EQ(buf[7], 0xEE);
  EXPECT_EQ(Bytes(buf + 1, buf + 3), (Bytes{1, 2}));
  EXPECT_EQ(Bytes(buf + 3, buf + 7), hostBytes(0x0A0B0C0D));

  ByteWriter w2(buf, 3);
  // Four bytes do not fit in three, and the write is refused whole: no first part of the number is
  // counted as written.
  EXPECT_FALSE(w2.u32(1));
  EXPECT_EQ(w2.written(), 0u);
}

// ---- replies and LL/CP items -----------------------------------------------

Bytes reply(std::uint32_t total, std::uint16_t templ, const Bytes& body) {
  Bytes out(20);
  // The total and template length go in as given, whatever the body's real size, so that a test
  // can make the header disagree with the bytes.
  tqz::base::writeHeader(ds_header{total, 0, 0xE000, 0, 9, templ, 0x1201}, out.data());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(Reply, DeclaredLengthMustMatchWhatArrived) {
  // Ten bytes, so an uncut reply is 30 long. A template of 10 takes the whole body and leaves no
  // items, while 11 would run past the end. Totals of 31 and 29 disagree with the 30 bytes that
  // arrived, and cutting one byte breaks a correct 30. Totals of 19 and 0 are below the header's
  // own size.
  const Bytes body{1, 2, 3, 4, 0, 0, 0, 6, 0, 4};
  struct Case {
    std::uint32_t total;
    std::uint16_t templ;
    std::size_t cut;  // bytes dropped from the end
    bool ok;
  } cases[] = {
      {30, 4, 0, true},   {30, 10, 0, true},  {30, 11, 0, false}, {31, 4, 0, false},
      {29, 4, 0, false},  {30, 4, 1, false},  {19, 0, 0, false},  {0, 0, 0, false},
  };
  for (const auto& c : cases) {
    Bytes r = reply(c.total, c.templ, body);
    r.resize(r.size() - c.cut);
    ds_header h{};
    ByteReader templ, items;
    EXPECT_EQ(tqz::base::openReply(r.data(), r.size(), h, templ, items), c.ok)
        << "total " << c.total << " template " << c.templ << " cut " << c.cut;
    if (c.ok) {
      // The body is split in two: the template's bytes come first, and all that is left goes to
      // the items.
      EXPECT_EQ(templ.remaining(), c.templ);
      EXPECT_EQ(items.remaining(), body.size() - c.templ);
      EXPECT_EQ(h.correlationID, 9u);
    }
  }
  ds_header h{};
  ByteReader t, i;
  EXPECT_FALSE(tqz::base::openReply(nullptr, 0, h, t, i));
}

TEST(LLCPItem, EmptyWideTextItemHasTheCcsidField) {
  std::uint8_t buf[10];
  ByteWriter w(buf, sizeof buf);
  ASSERT_TRUE(tqz::base::writeItem(w, 0x0004, 1208, "", 0));
  EXPECT_TRUE(w.full());
  // The length counts itself: 4 bytes of length, 2 of code point and 4 of CCSID make 10, with no
  // text after them. The CCSID 1208 is 0x04B8.
  EXPECT_EQ(Bytes(buf, buf + 10), (Bytes{0x00, 0x00, 0x00, 0x0A, 0x00, 0x04, 0x00, 0x00, 0x04, 0xB8}));
}

TEST(LLCPItem, ItemsReadBackOneAfterAnother) {
  std::uint8_t buf[32];
  ByteWriter w(buf, sizeof buf);
  ASSERT_TRUE(tqz::base::writeItem(w, 0x1101, "abc", 3));
  ASSERT_TRUE(tqz::base::writeItem(w, 0x1102, 37, "xy", 2));
  EXPECT_FALSE(tqz::base::writeItem(w, 0x1103, "0123456789", 10));  // 16 needed, 12 left
  // The first item takes 4 + 2 + 3 bytes and the second 4 + 2 + 4 + 2. The refused third adds
  // nothing to the count, so it can bound the reader below.
  EXPECT_EQ(w.written(), 9u + 12u);

  ByteReader r(buf, w.written());
  tqz::base::LLCPItem item;
  ASSERT_TRUE(tqz::base::readItem(r, item));
  EXPECT_EQ(item.codePoint, 0x1101);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(item.data), item.length), "abc");
  ASSERT_TRUE(tqz::base::readItem(r, item));
  EXPECT_EQ(item.codePoint, 0x1102);
  // The CCSID is not taken apart on reading: its four bytes lead the item's data, so two
  // characters give a length of 6. The caller has to know from the code point that they are there.
  ASSERT_EQ(item.length, 6u);
  EXPECT_EQ(Bytes(item.data, item.data + 6), (Bytes{0, 0, 0, 37, 'x', 'y'}));
  EXPECT_TRUE(r.atEnd());
}

TEST(LLCPItem, LengthFieldThatDoesNotMatchTheBytesIsRejected) {
  // A valid length is at least 6, for the length field and code point, and at most the bytes that
  // remain. With 5, the data length 5 - 6 would wrap to a huge number; 9 claims one byte more than
  // the 8 there.
  struct Case {
    Bytes bytes;
    const char* what;
  } cases[] = {
      {{0, 0, 0, 5, 0, 1}, "LL below the item's own header"},
      {{0, 0, 0, 0, 0, 1}, "LL zero"},
      {{0, 0, 0, 9, 0, 1, 'a', 'b'}, "LL longer than the bytes"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0, 1}, "LL near 4 GB"},
      {{0, 0, 0, 6, 0}, "code point cut"},
      {{0, 0, 0}, "LL cut"},
  };
  for (const auto& c : cases) {
    ByteReader r(c.bytes.data(), c.bytes.size());
    tqz::base::LLCPItem item;
    EXPECT_FALSE(tqz::base::readItem(r, item)) << c.what;
    // The reader itself is left failed, so a loop over items cannot go on from a damaged one.
    EXPECT_FALSE(r.ok()) << c.what;
  }
}

}  // namespace
