// LOB values read through their locators: the reply's reading over canned
// bytes, and whole values of 1 MB and 20 MB read in pieces from the
// simulated host.
#include <cstring>
#include <string>
#include <vector>

#include "connect_fixture.hpp"
#include "odbcds_reader.hpp"
#include "odbcfetch_lob.hpp"
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"

namespace connecttest {
namespace {

using tqztest::HostSim;

// A reply (header, template, parameters) whose parameters are given.
std::vector<unsigned char> replyWith(const std::vector<unsigned char>& parameters) {
  // The first 40 bytes stay zero except the length. It goes big-endian into bytes 0 to 3, and only
  // after the parameters are appended, so that it counts them: one parameter of 17 bytes gives 57,
  // stored as 00 00 00 39.
  std::vector<unsigned char> r(40, 0);
  r.insert(r.end(), parameters.begin(), parameters.end());
  const auto n = static_cast<std::uint32_t>(r.size());
  r[0] = n >> 24, r[1] = n >> 16, r[2] = n >> 8, r[3] = n;
  return r;
}

// Lays out one parameter: a four-byte ll, a two-byte code point, the CCSID 0x0025 (37), a
// four-byte value length, then `bytes` bytes of 0xC1. In a well-formed one ll counts the 12 bytes
// of head as well, so 5 bytes of data need 17. ll, length and bytes are passed apart so that a
// case can make them contradict each other.
std::vector<unsigned char> lobParameter(std::uint32_t ll, std::uint16_t cp, std::uint32_t length,
                                        std::size_t bytes) {
  std::vector<unsigned char> p = {static_cast<unsigned char>(ll >> 24), static_cast<unsigned char>(ll >> 16),
                                  static_cast<unsigned char>(ll >> 8), static_cast<unsigned char>(ll),
                                  static_cast<unsigned char>(cp >> 8), static_cast<unsigned char>(cp),
                                  0x00, 0x25,
                                  static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                                  static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
  p.resize(p.size() + bytes, 0xC1);
  return p;
}

// Each case is accepted only if three things agree: the bytes that ll leaves after the head, the
// length stated in the head, and the number asked for. A read of 0 is the exception: the head
// alone comes back and its length is the value's, here 123456 with no data behind it.
TEST(LobReply, IsReadOnlyWhenHeldToItsParameterAndToTheLengthAsked) {
  struct Case {
    const char* what;
    std::vector<unsigned char> parameters;
    std::size_t asked;
    unsigned int rc;
    std::uint32_t length;
  };
  const std::vector<Case> cases = {
      {"a piece as asked", lobParameter(12 + 5, 0x380F, 5, 5), 5, 0, 5},
      {"a shorter last piece", lobParameter(12 + 3, 0x380F, 3, 3), 5, 0, 3},
      {"the length alone for a read of 0", lobParameter(12, 0x380F, 123456, 0), 0, 0, 123456},
      {"more bytes than asked", lobParameter(12 + 6, 0x380F, 6, 6), 5, 30187, 0},
      {"bytes for a read of 0", lobParameter(12 + 1, 0x380F, 1, 1), 0, 30187, 0},
      {"a length beyond the bytes", lobParameter(12 + 5, 0x380F, 6, 5), 8, 30187, 0},
      {"a length short of the bytes", lobParameter(12 + 5, 0x380F, 4, 5), 8, 30187, 0},
      {"no room for the length", lobParameter(10, 0x380F, 0, 0), 8, 30187, 0},
      {"result data under the other code point", lobParameter(12 + 2, 0x380E, 2, 2), 8, 30187, 0},
      {"no data at all", {}, 8, 30187, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> parameters = c.parameters;
    // lobParameter writes the full 12-byte head whatever ll says, so this case is cut here to the
    // 10 bytes its ll claims. The cut is found by the case's text, so the two strings must stay
    // equal.
    if (std::string(c.what) == "no room for the length") parameters.resize(10);
    std::vector<unsigned char> bytes = replyWith(parameters);
    ParameterPointers pp;
    // The reply is copied into memory that pp owns, and recordParameters runs over that copy
    // before readLobReply, which gets the parameters through pp alone.
    pp.reply.reset(new unsigned char[bytes.size()]);
    std::memcpy(pp.reply.get(), bytes.data(), bytes.size());
    pp.replyLength = static_cast<std::uint32_t>(bytes.size());
    odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp);
    odbclob::LobChunk chunk;
    EXPECT_EQ(odbclob::readLobReply(pp, c.asked, chunk), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(chunk.length, c.length);
      EXPECT_EQ(chunk.ccsid, 37);
      // The chunk's data points into the reply just behind the 12-byte head and is no copy, so it
      // can be used only as long as pp holds the reply.
      EXPECT_EQ(chunk.data, pp.resultData + 12);
    }
  }
}

// Connects, allocates a statement and resolves its handle to the STATEMENT_INFO behind it, so that
// the tests can call fetchRtvLOBData directly and look at lobChunk afterwards.
class LobRead : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    // The handle table is locked only for the lookup; the lock ends with SetUp, while the tests go
    // on using s.
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    s = static_cast<STATEMENT_INFO*>(htoobj::resolve(handleValue(stmt), kKindStmt, rc));
  }
  // A value of `bytes` bytes, the 256 byte values over and over, kept by the
  // host under the locator.
  std::vector<unsigned char> put(std::uint32_t locator, std::size_t bytes, bool doubleByte = false) {
    std::string hex;
    for (int i = 0; i < 256; ++i) {
      static const char digits[] = "0123456789abcdef";
      hex += digits[i >> 4];
      hex += digits[i & 15];
    }
    host.command(R"("cmd": "lob", "put": {"locator": )" + std::to_string(locator) + R"(, "hex": ")" + hex +
                 R"(", "repeat": )" + std::to_string(bytes / 256) + R"(, "ccsid": )" +
                 (doubleByte ? "13488" : "37") + R"(, "double_byte": )" + (doubleByte ? "true" : "false") + "}");
    // The size is rounded down to whole blocks of 256, as the host's repeat count is. Byte i is i
    // modulo 256, the same run the hex digits above spell out, so 1024 bytes are four blocks on
    // both sides.
    std::vector<unsigned char> value(bytes / 256 * 256);
    for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<unsigned char>(i);
    return value;
  }
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  STATEMENT_INFO* s = nullptr;
};

TEST_F(LobRead, ValuesOfOneAndTwentyMegabytesJoinFromTheirPieces) {
  for (std::size_t size : {std::size_t{1} << 20, std::size_t{20} << 20}) {
    SCOPED_TRACE(size);
    const std::uint32_t locator = size == (1u << 20) ? 11 : 12;
    const std::vector<unsigned char> value = put(locator, size);
    // The statement's method is called without going through an API function, so the test takes
    // the statement's own lock itself.
    std::lock_guard<odbcRecursiveLock> hold(s->ownLock);
    // A length of 0 asks for no data and brings back only the value's size.
    ASSERT_EQ(s->fetchRtvLOBData(locator, 0, 0), 0u);
    EXPECT_EQ(s->lobChunk.length, size);
    // Pieces of an odd size, so the last is short.
    const std::uint32_t piece = size == (1u << 20) ? 32749 : 1048573;
    std::vector<unsigned char> joined;
    // The bytes joined so far are the next offset. 1 MB takes 32 pieces of 32749 and a last one of
    // 608; 20 MB takes 20 pieces of 1048573 and a last one of 60.
    while (joined.size() < size) {
      ASSERT_EQ(s->fetchRtvLOBData(locator, piece, static_cast<std::uint32_t>(joined.size())), 0u);
      // An empty piece would leave the offset where it is and the loop would not end.
      ASSERT_GT(s->lobChunk.bytes, 0u);
      ASSERT_LE(s->lobChunk.bytes, piece);
      joined.insert(joined.end(), s->lobChunk.data, s->lobChunk.data + s->lobChunk.bytes);
    }
    EXPECT_TRUE(joined == value);
    // Past the end: nothing more.
    ASSERT_EQ(s->fetchRtvLOBData(locator, piece, static_cast<std::uint32_t>(size)), 0u);
    EXPECT_EQ(s->lobChunk.bytes, 0u);
  }
  auto reads = host.events("lob_read");
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(reads.empty());
  for (const auto& r : reads) EXPECT_TRUE(isTrue(r, "layout_ok")) << r;
}

// For a double-byte value lengths and offsets are in characters while lobChunk.bytes is in bytes.
// 1024 bytes are 512 characters, so from offset 12 there are 500 left, and 10 characters from
// there are the 20 bytes starting at byte 24.
TEST_F(LobRead, ADoubleByteValueCountsCharacters) {
  const std::vector<unsigned char> value = put(21, 1024, true);
  std::lock_guard<odbcRecursiveLock> hold(s->ownLock);
  s->lobDoubleByte = true;
  ASSERT_EQ(s->fetchRtvLOBData(21, 0, 12), 0u);
  EXPECT_EQ(s->lobChunk.length, 512u - 12u);
  ASSERT_EQ(s->fetchRtvLOBData(21, 10, 12), 0u);
  ASSERT_EQ(s->lobChunk.bytes, 20u);
  EXPECT_TRUE(std::equal(s->lobChunk.data, s->lobChunk.data + 20, value.begin() + 24));
}

TEST_F(LobRead, ARequestCarriesLocatorLengthOffsetAndColumn) {
  put(31, 512);
  std::lock_guard<odbcRecursiveLock> hold(s->ownLock);
  // The statement counts columns from 0 and the request from 1: 2 here is 3 at the host.
  s->currentColumn = 2;
  ASSERT_EQ(s->fetchRtvLOBData(31, 100, 7), 0u);
  auto reads = host.waitForEvents("lob_read", 1);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(HostSim::number(reads[0], "locator"), 31);
  EXPECT_EQ(HostSim::number(reads[0], "length"), 100);
  EXPECT_EQ(HostSim::number(reads[0], "offset"), 7);
  EXPECT_EQ(HostSim::number(reads[0], "column"), 3);
  EXPECT_EQ(HostSim::number(reads[0], "returned"), 100);
}

TEST_F(LobRead, AReplyBeyondWhatWasAskedOrBrokenIs30187AndAnUnknownLocatorAHostError) {
  put(41, 4096);
  for (const char* mode : {"long", "length", "ll_short", "other_cp", "none"}) {
    SCOPED_TRACE(mode);
    // With a count of 1 only the next reply is spoiled, so the second read of each pass shows that
    // the statement recovers.
    host.command(std::string(R"("cmd": "lob", "misreply": ")") + mode + R"(", "count": 1)");
    std::lock_guard<odbcRecursiveLock> hold(s->ownLock);
    s->errList.yesclear();
    EXPECT_EQ(s->fetchRtvLOBData(41, 64, 0), odbcmsg::kMalformedReply);
    // A failed read must clear the chunk, or the pointer from the good read of the pass before
    // would still be there.
    EXPECT_EQ(s->lobChunk.data, nullptr);
    // The next read is sound again.
    EXPECT_EQ(s->fetchRtvLOBData(41, 64, 0), 0u);
    EXPECT_EQ(s->lobChunk.bytes, 64u);
  }
  std::lock_guard<odbcRecursiveLock> hold(s->ownLock);
  // Nothing was put under 999, so this error comes from the host and has to stay distinct from a
  // malformed reply.
  EXPECT_EQ(s->fetchRtvLOBData(999, 64, 0), odbcmsg::kHostError);
}

}  // namespace
}  // namespace connecttest
