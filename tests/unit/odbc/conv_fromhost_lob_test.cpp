// Host BLOB values fetched piece by piece into SQL_C_CHAR, SQL_C_WCHAR and
// SQL_C_BINARY buffers: the pieces join to Python's bytes.hex().upper(),
// every piece is terminated within its buffer, lengths count what is left,
// and the value is walked once. A bound buffer takes whole bytes (two
// digits each); a part of SQLGetData is full and may end between a byte's
// two digits.
#include <algorithm>
#include <cstring>

#include "conv_fromhost_util.hpp"
#include "odbcconv_codepage.hpp"

namespace {

using namespace odbctest;
using ConvFromHostLob = FromHostTest;

// The value behind its 4-byte length prefix, as the host sends it.
std::vector<unsigned char> withPrefix(const std::vector<unsigned char>& bytes) {
  // The prefix counts the value's bytes without itself: three bytes of data get 00 00 00 03.
  const std::vector<unsigned char> prefix = bigEndian(static_cast<long long>(bytes.size()), 4);
  std::vector<unsigned char> out(prefix.size() + bytes.size());
  // The inner copy runs first and returns the place behind the prefix, where the outer one goes on
  // with the value.
  std::copy(bytes.begin(), bytes.end(), std::copy(prefix.begin(), prefix.end(), out.begin()));
  return out;
}

// Each call is given the whole value again; host.bytesReturned alone carries the progress from one
// call to the next, so it is reset for each buffer size.
TEST_F(ConvFromHostLob, HexPiecesJoinToTheWholeValue) {
  const auto lines = oracleLines("blobs");
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    const std::vector<unsigned char> value = bytesOfHex(line[0]);
    const std::string& want = line[1];
    // The sizes are in bytes and include some that do not divide evenly. Five chars hold two bytes
    // as four digits and the terminator, but four chars hold only one byte. Wide buffers of 10 and
    // 12 bytes both hold two bytes, 14 holds three.
    struct Form {
      std::int16_t cType;
      std::size_t unit;
      std::vector<SQLLEN> sizes;
    } forms[] = {{SQL_C_CHAR, 1, {4, 5, 6, 7}}, {SQL_C_WCHAR, 2, {10, 12, 14}}};
    for (const Form& form : forms) {
      for (const SQLLEN n : form.sizes) {
        host.bytesReturned = 0;
        std::string joined;
        const std::string what = line[0] + " C type " + std::to_string(form.cType) + " n=" + std::to_string(n);
        // The limit of 20 calls ends the loop if a conversion makes no progress.
        for (int call = 0; call < 20 && joined.size() < want.size(); ++call) {
          // Taken before the fetch, which moves bytesReturned on. The length is checked against
          // what was left when the call began.
          const std::size_t left = value.size() - host.bytesReturned;
          std::vector<unsigned char> target(static_cast<std::size_t>(n) + 4, 0xA5);
          const Fetched f = fetch(kHostBlob, form.cType, withPrefix(value), target.data(), n);
          EXPECT_EQ(f.rc, 0u) << what;
          EXPECT_EQ(f.out, static_cast<SQLLEN>(2 * left * form.unit)) << what << " call " << call;
          // The piece: characters up to the terminator, which lies inside the buffer.
          std::string piece;
          std::size_t at = 0;
          for (; at + form.unit <= static_cast<std::size_t>(n); at += form.unit) {
            std::uint16_t c = target[at];
            if (form.unit == 2) std::memcpy(&c, &target[at], 2);
            if (c == 0) break;
            piece += static_cast<char>(c);
          }
          // Reaching n means that no terminator was found within the stated size.
          ASSERT_LT(at, static_cast<std::size_t>(n)) << "terminated inside the buffer: " << what;
          EXPECT_EQ(piece.size() % 2, 0u) << "whole bytes only: " << what;
          EXPECT_EQ(target[static_cast<std::size_t>(n)], 0xA5) << "nothing past the buffer: " << what;
          joined += piece;
          // The piece that completes the value comes without a warning; those before it say 01004.
          EXPECT_EQ(f.states, joined.size() < want.size() ? "01004" : "") << what << " call " << call;
        }
        EXPECT_EQ(joined, want) << what;
        EXPECT_EQ(host.bytesReturned, value.size()) << what;
      }
    }
  }
}

TEST_F(ConvFromHostLob, GetDataPartsAreFullAndGoOnBetweenTheTwoDigitsOfAByte) {
  const auto lines = oracleLines("blobs");
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    const std::vector<unsigned char> value = withPrefix(bytesOfHex(line[0]));
    const std::string& want = line[1];
    for (const std::int16_t cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
      const std::size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
      for (const std::size_t n : {2, 3, 4, 5, 7}) {
        const SQLLEN size = static_cast<SQLLEN>(n * unit);
        const std::string what = line[0] + " C type " + std::to_string(cType) + " n=" + std::to_string(size);
        const GetDataParts parts(host);
        host.bytesReturned = 0;
        // Both are cleared, so a byte half delivered at one buffer size cannot carry over into the
        // next.
        host.textRest = COLUMN_INFO::TextRest{};
        std::string joined;
        // Even the smallest buffer delivers one digit a call, so no more calls are needed than
        // there are digits.
        for (std::size_t call = 0; call <= want.size() && joined.size() < want.size(); ++call) {
          std::vector<unsigned char> target(n * unit + 4, 0xA5);
          SQLLEN out = 0;
          ASSERT_EQ(odbcConvSQLtoC(stmt(), kHostBlob, cType, value.data(), target.data(),
                                   static_cast<SQLLEN>(value.size()), size, host, app, out),
                    0u);
          const std::size_t left = want.size() - joined.size();
          EXPECT_EQ(out, static_cast<SQLLEN>(left * unit)) << what << " call " << call;
          // One place goes to the terminator and the rest is filled. With n = 4 a part has three
          // digits and ends inside a byte; with n = 2 each part is a single digit.
          const std::size_t held = std::min(left, n - 1);
          for (std::size_t i = 0; i < held; ++i) joined += static_cast<char>(target[i * unit]);
          EXPECT_EQ(target[held * unit], 0) << "terminated behind the digits: " << what;
          EXPECT_EQ(target[n * unit], 0xA5) << "nothing past the buffer: " << what;
          EXPECT_EQ(takeStates(), joined.size() < want.size() ? "01004" : "") << what << " call " << call;
        }
        EXPECT_EQ(joined, want) << what;
        // bytesReturned counts the value's bytes only, so the 4-byte prefix is taken off.
        EXPECT_EQ(host.bytesReturned, value.size() - 4) << what;
      }
    }
  }
}

// Ten bytes through a 4-byte buffer come as 4, 4 and 2. The lengths 10, 6 and 2 are what was left
// before each call, and no place is lost to a terminator.
TEST_F(ConvFromHostLob, BinaryPiecesAdvanceByWhatWasCopied) {
  const std::vector<unsigned char> value = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  host.bytesReturned = 0;
  const SQLLEN lengths[] = {10, 6, 2};
  const char* states[] = {"01004", "01004", ""};
  const char* pieces[] = {"01020304", "05060708", "090a"};
  for (int i = 0; i < 3; ++i) {
    unsigned char target[6];
    std::memset(target, 0xA5, sizeof target);
    const Fetched f = fetch(kHostBlob, SQL_C_BINARY, withPrefix(value), target, 4);
    EXPECT_EQ(f.out, lengths[i]);
    EXPECT_EQ(f.states, states[i]);
    EXPECT_EQ(hexOf(target, std::strlen(pieces[i]) / 2), pieces[i]);
    EXPECT_EQ(target[4], 0xA5);
  }
  EXPECT_EQ(host.bytesReturned, 10u);
}

// Two chars have room for one digit and the terminator, but a bound buffer takes whole bytes, so
// the text stays empty. Each size still reports the 6 digits that are waiting and leaves
// bytesReturned at 0.
TEST_F(ConvFromHostLob, BuffersWithoutRoomForAByteOnlyLearnTheLength) {
  const std::vector<unsigned char> value = {0xAB, 0xCD, 0xEF};
  for (const SQLLEN n : {0, 1, 2}) {
    host.bytesReturned = 0;
    unsigned char target[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    const Fetched f = fetch(kHostBlob, SQL_C_CHAR, withPrefix(value), target, n);
    EXPECT_EQ(f.out, 6);
    EXPECT_EQ(f.states, "01004");
    EXPECT_EQ(host.bytesReturned, 0u) << "no progress";
    if (n > 0) {
      EXPECT_EQ(target[0], 0) << "terminated";
    }
    // The first byte behind the terminator keeps its fill. With n = 0 there is no terminator
    // either, so the very first byte must be untouched.
    EXPECT_EQ(target[n > 0 ? 1 : 0], 0xA5);
  }
  // An empty value: an empty text, no warning.
  host.bytesReturned = 0;
  // Filled beforehand, so the empty result shows that a terminator was really written.
  char text[4] = "xyz";
  const Fetched f = fetch(kHostBlob, SQL_C_CHAR, withPrefix({}), text, sizeof text);
  EXPECT_EQ(f.out, 0);
  EXPECT_EQ(f.states, "");
  EXPECT_EQ(text[0], '\0');
}

}  // namespace
