// LL/CP text items built from wide text and host message texts converted
// from the host's CCSID, against Python's codecs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nls/PiBbLLCPString.hpp"
#include "nls/PiSvHostMessage.hpp"
#include "nls_test_util.hpp"
#include "support/test_support.hpp"

using namespace nlstest;

namespace {

// Lower-case digits with no spaces, unlike the shared hex(), because the result is compared with
// the Python script's output character by character.
std::string hexLower(const unsigned char* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += d[p[i] >> 4];
    out += d[p[i] & 15];
  }
  return out;
}

// The script gets its text as hex digits, so multi-byte characters travel as plain ASCII
// arguments. The length comes from strlen, so a text must not contain a zero byte.
std::string utf8Hex(const char* text) {
  return hexLower(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// Trailing line ends are stripped so that the newline ending the script's output does not spoil an
// exact string comparison.
std::string oracle(const std::vector<std::string>& args) {
  std::string out = tqztest::runPython("tests/unit/nls/text_item_oracle.py", args);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The item is built from the wide text and the expected bytes from the UTF-8 one, so both must
// spell the same characters, and the codec must be Python's equivalent of the CCSID.
struct ItemCase {
  const wchar_t* wide;
  const char* utf8;
  std::uint16_t ccsid;
  const char* codec;
  std::uint16_t codePoint;
};

TEST(LLCPString, ItemsCarryLengthCodePointCcsidAndTheConvertedText) {
  // The UTF-8 literals are split before "e" because a hex escape takes every hex digit that
  // follows: "\x9fe" would be read as one escape.
  const ItemCase cases[] = {
      {L"Hello", "Hello", 1208, "utf-8", 0x1104},
      {L"Gr\u00fc\u00dfe, \u6771\u4eac \U0001F600", "Gr\xc3\xbc\xc3\x9f" "e, \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80",
       1208, "utf-8", 0x3807},
      {L"Gr\u00fc\u00dfe, \u6771\u4eac \U0001F600", "Gr\xc3\xbc\xc3\x9f" "e, \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80",
       1200, "utf-16-be", 0x3807},
      {L"Gr\u00fc\u00dfe, \u6771\u4eac", "Gr\xc3\xbc\xc3\x9f" "e, \xe6\x9d\xb1\xe4\xba\xac", 13488, "utf-16-be", 1},
      {L"Hello World!", "Hello World!", 37, "cp037", 0x1105},
      {L"[brackets] and \u00e9", "[brackets] and \xc3\xa9", 500, "cp500", 0x1105},
  };
  for (const ItemCase& k : cases) {
    SCOPED_TRACE(std::string(k.codec) + " " + k.utf8);
    PiBbLLCPString item(k.wide, k.codePoint);
    item.setCCSID(k.ccsid);
    ASSERT_EQ(item.makeSendable(), 0u);
    const std::string expected =
        oracle({"item", k.codec, std::to_string(k.ccsid), std::to_string(k.codePoint), utf8Hex(k.utf8)});
    EXPECT_EQ(hexLower(item.sendable(), item.sendableLength()), expected);
    // The head is 10 bytes and comes on top of the converted text: "Hello" in 1208 converts to 5
    // bytes and is sent as 15.
    EXPECT_EQ(item.sendableLength(), item.convertedLength() + 10);
  }
}

TEST(LLCPString, EmptyTextIsTheTenBytesOfItsHead) {
  PiBbLLCPString item(L"", 0x0004);
  EXPECT_EQ(item.ccsid(), 1208);
  ASSERT_EQ(item.makeSendable(), 0u);
  // 0000000a is the length, which counts the head itself, 0004 the code point, and the last four
  // bytes hold CCSID 1208 (0x4B8), the default when setCCSID was not called.
  EXPECT_EQ(hexLower(item.sendable(), item.sendableLength()), "0000000a0004000004b8");
  // Again: the same item, the first buffer freed (the sanitizer watches).
  ASSERT_EQ(item.makeSendable(), 0u);
  EXPECT_EQ(hexLower(item.sendable(), item.sendableLength()), "0000000a0004000004b8");
}

TEST(LLCPString, FailedConversionIsReportedAndLeavesNoItem) {
  PiBbLLCPString item(L"text", 0x1104);
  item.setCCSID(4711);  // no table, no iconv: nothing converts to it
  EXPECT_NE(item.makeSendable(), 0u);
  EXPECT_EQ(item.sendable(), nullptr);
  EXPECT_EQ(item.sendableLength(), 0u);
  // A good item made earlier does not survive a failed one.
  item.setCCSID(1208);
  ASSERT_EQ(item.makeSendable(), 0u);
  item.setCCSID(4711);
  // The bytes made for 1208 must go, or a caller that overlooked the return code could still send
  // them.
  EXPECT_NE(item.makeSendable(), 0u);
  EXPECT_EQ(item.sendableLength(), 0u);
}

TEST(LLCPString, AssignmentTakesTextCodePointAndCcsidButNoItem) {
  PiBbLLCPString a(L"abc", 0x1104);
  a.setCCSID(37);
  ASSERT_EQ(a.makeSendable(), 0u);
  PiBbLLCPString b(L"other", 0x0004);
  ASSERT_EQ(b.makeSendable(), 0u);
  // b already holds an item made from "other"; the assignment has to drop it, since it no longer
  // matches the text, code point and CCSID taken from a.
  b = a;
  EXPECT_EQ(b.sendableLength(), 0u);
  EXPECT_EQ(b.sendable(), nullptr);
  EXPECT_EQ(b.codePoint(), 0x1104);
  EXPECT_EQ(b.ccsid(), 37);
  EXPECT_NE(a, b);  // a has its item, b not yet
  ASSERT_EQ(b.makeSendable(), 0u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(hexLower(b.sendable(), b.sendableLength()), hexLower(a.sendable(), a.sendableLength()));
}

// A host message as it arrives: the prefix, then the text.
void receive(PiSvHostMessage& message, const std::string& text) {
  PiBbBitStream* length = message.getLengthStream();
  ASSERT_NE(length, nullptr);
  // The total counts the 6 prefix bytes too: a text of 5 bytes gives 11, sent high byte first as
  // 00 00 00 0B and followed by two zero bytes.
  const std::uint32_t total = static_cast<std::uint32_t>(text.size() + 6);
  const unsigned char prefix[6] = {static_cast<unsigned char>(total >> 24), static_cast<unsigned char>(total >> 16),
                                   static_cast<unsigned char>(total >> 8), static_cast<unsigned char>(total), 0, 0};
  ASSERT_TRUE(length->writeData(prefix, 6, 0));
  // To be asked for only after the prefix is written, because the size of this stream is the total
  // found there less 6.
  PiBbBitStream* body = message.getMessageStream();
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->size(), text.size());
  if (!text.empty()) {
    ASSERT_TRUE(body->writeData(text.data(), text.size(), 0));
  }
}

TEST(HostMessage, TextsInCcsid37And1200ConvertToTheTarget) {
  struct Case {
    unsigned long ccsid;
    const char* codec;
    const char* utf8;
  } cases[] = {
      {37, "cp037", "CPF9801: Object QTEMP/ABC not found."},
      {37, "cp037", "Gr\xc3\xbc\xc3\x9f" "e {x}"},
      {1200, "utf-16-be", "Gr\xc3\xbc\xc3\x9f" "e, \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x98\x80"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.codec);
    const Bytes wire = fromHex(oracle({"encode", k.codec, utf8Hex(k.utf8)}));
    // Stops a script result without hex digits from being tested as an empty message.
    ASSERT_FALSE(wire.empty());
    PiSvHostMessage message(k.ccsid, 1208);
    receive(message, std::string(wire.begin(), wire.end()));
    PiNlString out;
    ASSERT_EQ(message.messageText(out), 0u);
    // The cast selects the plain std::string comparison, which looks at the bytes alone; the code
    // page is checked separately below.
    EXPECT_EQ(static_cast<const std::string&>(out), k.utf8);
    EXPECT_EQ(out.codePage(), 1208);
  }
}

TEST(HostMessage, StreamsComeInOrderAndLengthsOutsideTheMessageAreRefused) {
  PiSvHostMessage message;
  EXPECT_EQ(message.sourceCCSID(), 37u);
  EXPECT_EQ(message.targetCCSID(), 0u);
  EXPECT_EQ(message.getMessageStream(), nullptr);  // no length stream yet
  PiNlString out("untouched");
  EXPECT_EQ(message.messageText(out), 1u);
  EXPECT_EQ(static_cast<const std::string&>(out), "untouched");
  // 0 and 5 are shorter than the prefix itself, and the other two exceed the longest message
  // allowed.
  for (std::uint32_t total : {0u, 5u, PiSvHostMessage::kMaxMessageLength + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(total);
    PiBbBitStream* length = message.getLengthStream();
    const unsigned char prefix[6] = {static_cast<unsigned char>(total >> 24), static_cast<unsigned char>(total >> 16),
                                     static_cast<unsigned char>(total >> 8), static_cast<unsigned char>(total), 0, 0};
    ASSERT_TRUE(length->writeData(prefix, 6, 0));
    // The prefix can be written whatever it says; a bad length shows only here, as a null stream.
    EXPECT_EQ(message.getMessageStream(), nullptr);
  }
  // The same message object recovers after the four refused lengths. The total is now 6, which
  // leaves a body of size 0, and messageText replaces "untouched" with an empty text.
  receive(message, "");  // a prefix alone: an empty text
  ASSERT_EQ(message.messageText(out), 0u);
  EXPECT_TRUE(out.empty());
}

TEST(HostMessage, CopiesTakeTheTextAndAssignmentKeepsItsOwnCcsids) {
  PiSvHostMessage a(37, 1208);
  // These five bytes are "Hello" in CCSID 37.
  receive(a, "\xC8\x85\x93\x93\x96");
  PiSvHostMessage copy(a);
  EXPECT_EQ(copy, a);
  EXPECT_EQ(copy.getMessageStream(), nullptr);  // no length stream in a copy
  PiSvHostMessage b(1200, 37);
  EXPECT_NE(b, a);
  b = a;
  // Equal although the CCSIDs differ (1200 and 37 against 37 and 1208), so the comparison does not
  // take them into account.
  EXPECT_EQ(b, a);
  EXPECT_EQ(b.sourceCCSID(), 1200u);
  EXPECT_EQ(b.targetCCSID(), 37u);
  PiNlString out;
  // Reading "Hello" shows that the copy constructor, unlike assignment, also took over the source
  // CCSID 37.
  ASSERT_EQ(copy.messageText(out), 0u);
  EXPECT_EQ(static_cast<const std::string&>(out), "Hello");
}

}  // namespace
