// Conversions among UTF-8, UTF-16 and UTF-32 against Python's codecs, and the
// treatment of ill-formed input.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "nls_test_util.hpp"
#include "support/test_support.hpp"

using namespace nlstest;

namespace {

// The codec name does three jobs in the first test: it names the file the oracle script leaves in
// the temporary directory, it is the key of the text map, and it labels a failed size check. Two
// CCSIDs with the same codec therefore share one file and one expected text.
struct Form {
  unsigned long ccsid;
  const char* codec;
};
// 1200 and 13488 share utf-16-be, so the pair loop also covers converting between two CCSIDs whose
// bytes are identical. Six entries give 36 ordered pairs, each form to itself included.
const Form kForms[] = {{1208, "utf-8"},     {1200, "utf-16-be"}, {1202, "utf-16-le"},
                       {13488, "utf-16-be"}, {1232, "utf-32-be"}, {1234, "utf-32-le"}};

TEST(UnicodeForms, RandomWellFormedTextConvertsExactlyAsPythonCodecsDo) {
  // Seed and length are both fixed, so a failure can be repeated. The lengths run from a single
  // character to 4000, so short inputs and long runs both go through the converter.
  for (int seed : {1, 2}) {
    for (int chars : {1, 37, 4000}) {
      std::string dir = tqztest::makeTempDir("oracle");
      tqztest::runPython("tests/unit/nls/unicode_oracle.py", {dir, std::to_string(seed), std::to_string(chars)});
      std::map<std::string, Bytes> text;
      for (const auto& f : kForms) {
        text[f.codec] = bytesOf(tqztest::readFile(dir + "/" + f.codec));
        // Every character takes at least one byte in every form, so the character count is a lower
        // bound for the file size. The check is fatal because two empty texts would compare equal
        // and the pair loop would pass without testing anything.
        ASSERT_GE(text[f.codec].size(), static_cast<std::size_t>(chars)) << f.codec;
      }
      for (const auto& from : kForms) {
        for (const auto& to : kForms) {
          const Bytes& in = text[from.codec];
          const Bytes& want = text[to.codec];
          PiNlConverter* c = converter(from.ccsid, to.ccsid);
          // Fatal, because the results of an unsupported pair would only add misleading failures
          // below.
          ASSERT_TRUE(c->isSupported()) << from.ccsid << "->" << to.ccsid;
          Bytes whole;
          // The target is exactly as long as the expected text, so this also proves that an exact
          // fit is not taken for a target that is too small. The last argument receives the whole
          // buffer, including what lies beyond the target.
          Result r = run(*c, in, want.size(), true, &whole);
          SCOPED_TRACE(std::to_string(from.ccsid) + "->" + std::to_string(to.ccsid) + " seed " +
                       std::to_string(seed) + " chars " + std::to_string(chars));
          EXPECT_EQ(r.rc, 0u);
          EXPECT_EQ(r.out, want);
          EXPECT_EQ(r.d.bytesRead, in.size());
          EXPECT_EQ(r.d.requiredLength, want.size());
          EXPECT_EQ(r.d.substitutionCount, 0u);
          // The buffer holds 0xAA wherever nothing was written, so the first byte after the target
          // shows an overrun of even one byte.
          EXPECT_EQ(whole[want.size()], 0xAA) << "wrote past the target";
        }
      }
    }
  }
}

// One row of the table below. Both texts are hex strings, and the CCSIDs decide the byte order in
// which each is to be read.
struct IllFormed {
  const char* what;
  unsigned long from, to;
  const char* in;
  const char* out;
  unsigned subs;
  // A byte offset into the source, not a unit or character count: in "00 41 D8 00" the lone
  // surrogate is the second unit, but its index is 2. It is compared only in rows that expect a
  // substitution.
  unsigned firstIndex;
  // Source bytes consumed, ill-formed ones included. A truncated UTF-8 sequence such as "E2 82" is
  // consumed and substituted, giving 2, while a partial UTF-16 or UTF-32 unit at the end is left
  // unread: "00 41 00" also gives 2, without a substitution.
  unsigned bytesRead;
};

// What each ill-formed input becomes: one U+FFFD per ill-formed sequence, in
// the target's byte order, counted at the sequence's offset.
const IllFormed kIllFormed[] = {
    {"lead alone is skipped, next byte kept", 1208, 1200, "C3 28", "FF FD 00 28", 1, 0, 2},
    {"sequence cut by the end of input", 1208, 1200, "E2 82", "FF FD", 1, 0, 2},
    {"missing continuation ends the sequence", 1208, 1200, "41 E2 41", "00 41 FF FD 00 41", 1, 1, 3},
    {"overlong slash is never decoded", 1208, 1200, "C0 AF", "FF FD", 1, 0, 2},
    {"overlong three-byte form", 1208, 1200, "E0 80 AF", "FF FD", 1, 0, 3},
    {"overlong four-byte form", 1208, 1200, "F0 80 80 AF", "FF FD", 1, 0, 4},
    {"encoded surrogate", 1208, 1200, "ED A0 80", "FF FD", 1, 0, 3},
    {"value above U+10FFFF", 1208, 1200, "F4 90 80 80", "FF FD", 1, 0, 4},
    {"F8 lead byte", 1208, 1200, "F8 41", "FF FD 00 41", 1, 0, 2},
    {"stray continuation byte", 1208, 1200, "80 41", "FF FD 00 41", 1, 0, 2},
    {"substitute in little-endian target", 1208, 1202, "C3 28", "FD FF 28 00", 1, 0, 2},
    {"encoded surrogate to UTF-32 is substituted", 1208, 1232, "ED A0 80", "00 00 FF FD", 1, 0, 3},
    {"overlong to UTF-32 is substituted", 1208, 1234, "C0 AF", "FD FF 00 00", 1, 0, 2},
    {"UTF-32 big-endian target", 1208, 1232, "41", "00 00 00 41", 0, 0, 1},
    {"UTF-32 little-endian target", 1208, 1234, "41", "41 00 00 00", 0, 0, 1},
    {"lone high surrogate keeps the next character", 1200, 1208, "D8 00 00 41", "EF BF BD 41", 1, 0, 4},
    {"lone low surrogate", 1200, 1208, "DC 00", "EF BF BD", 1, 0, 2},
    {"high surrogate at the end", 1200, 1208, "00 41 D8 00", "41 EF BF BD", 1, 2, 4},
    {"valid pair", 1200, 1208, "D8 3D DE 00", "F0 9F 98 80", 0, 0, 4},
    {"odd last byte is not read", 1200, 1208, "00 41 00", "41", 0, 0, 2},
    {"lone high surrogate to UTF-32", 1200, 1232, "D8 00 00 41", "00 00 FF FD 00 00 00 41", 1, 0, 4},
    {"little-endian source", 1202, 1232, "00 D8 41 00", "00 00 FF FD 00 00 00 41", 1, 0, 4},
    {"UTF-32 surrogate to UTF-16", 1232, 1200, "00 00 D8 00", "FF FD", 1, 0, 4},
    {"UTF-32 past U+10FFFF to UTF-16", 1232, 1200, "00 11 00 00", "FF FD", 1, 0, 4},
    {"UTF-32 surrogate to UTF-8", 1232, 1208, "00 00 D8 00", "EF BF BD", 1, 0, 4},
    {"UTF-32 past U+10FFFF to UTF-8", 1234, 1208, "00 00 11 00", "EF BF BD", 1, 0, 4},
    {"UTF-32 partial unit is not read", 1232, 1208, "00 00 00 41 00 00", "41", 0, 0, 4},
};

TEST(UnicodeForms, IllFormedInputIsSubstitutedOncePerSequenceAndCounted) {
  for (const auto& v : kIllFormed) {
    SCOPED_TRACE(v.what);
    Bytes want = fromHex(v.out);
    // 64 bytes is more than any row produces, so the target size never limits the result and the
    // return code depends on substitution alone.
    Result r = run(*converter(v.from, v.to), fromHex(v.in), 64);
    EXPECT_EQ(hex(r.out), hex(want));
    // 6107 reports that something was substituted. It does not stop the conversion: output and
    // counts must still be complete.
    EXPECT_EQ(r.rc, v.subs ? 6107u : 0u);
    EXPECT_EQ(r.d.substitutionCount, v.subs);
    if (v.subs) {
      EXPECT_EQ(r.d.firstSubstitutionIndex, v.firstIndex);
    }
    EXPECT_EQ(r.d.bytesRead, v.bytesRead);
    EXPECT_EQ(r.d.bytesWritten, want.size());
    EXPECT_EQ(r.d.requiredLength, want.size());
  }
}

TEST(UnicodeForms, TargetTooSmallStopsAtLastWholeCharacterAndReportsNeededLength) {
  // "A", euro sign, "B"
  Bytes in = fromHex("41 E2 82 AC 42");
  PiNlConverter* c = converter(1208, 1200);
  // The text needs 2 + 2 + 2 = 6 bytes in UTF-16. Five bytes hold two whole units, and the fifth
  // byte stays unused.
  Result r = run(*c, in, 5);
  EXPECT_EQ(r.rc, 111u);
  EXPECT_EQ(hex(r.out), "00 41 20 AC");
  // Source bytes of the characters that were written: one for "A" and three for the euro sign. A
  // caller can resume from this offset.
  EXPECT_EQ(r.d.bytesRead, 4u);
  // The needed length covers the whole source, including the "B" that was not written.
  EXPECT_EQ(r.d.requiredLength, 6u);
  EXPECT_TRUE(r.d.requiredLengthValid);

  // With the fourth argument false the conversion stops at the same place with the same code, but
  // the needed length is not worked out. The flag says so, and requiredLength is not compared
  // here.
  Result quick = run(*c, in, 5, false);
  EXPECT_EQ(quick.rc, 111u);
  EXPECT_EQ(quick.d.bytesWritten, 4u);
  EXPECT_FALSE(quick.d.requiredLengthValid);

  // A surrogate pair is never split.
  Result pair = run(*c, fromHex("F0 9F 98 80"), 3);
  // Three bytes would hold the first surrogate of the pair, yet nothing is written and nothing
  // counts as read, because the character needs four.
  EXPECT_EQ(pair.rc, 111u);
  EXPECT_EQ(pair.d.bytesWritten, 0u);
  EXPECT_EQ(pair.d.bytesRead, 0u);
  EXPECT_EQ(pair.d.requiredLength, 4u);

  // A multi-byte UTF-8 character is never split either.
  Result back = run(*converter(1200, 1208), fromHex("00 41 20 AC"), 3);
  // After "A" two bytes are left, and the euro sign needs three. So one byte is written for two
  // bytes read, and the full need is 1 + 3 = 4.
  EXPECT_EQ(back.rc, 111u);
  EXPECT_EQ(hex(back.out), "41");
  EXPECT_EQ(back.d.bytesRead, 2u);
  EXPECT_EQ(back.d.requiredLength, 4u);
}

TEST(UnicodeForms, EveryTargetSizeGivesAWholeCharacterPrefixAndTheNeededLength) {
  // "a", e-acute, euro sign, an emoji, "z", in each form.
  const std::map<unsigned long, Bytes> text = {
      {1208, fromHex("61 C3 A9 E2 82 AC F0 9F 98 80 7A")},
      {1200, fromHex("00 61 00 E9 20 AC D8 3D DE 00 00 7A")},
      {1202, fromHex("61 00 E9 00 AC 20 3D D8 00 DE 7A 00")},
      {1232, fromHex("00 00 00 61 00 00 00 E9 00 00 20 AC 00 01 F6 00 00 00 00 7A")},
  };
  // Each text serves both as source and as expected result, so the four forms give 16 pairs,
  // including each form to itself.
  for (const auto& [from, in] : text) {
    for (const auto& [to, want] : text) {
      PiNlConverter* c = converter(from, to);
      // The sizes start at an empty target and end at an exact fit, which is the only size that
      // must return 0.
      for (std::size_t size = 0; size <= want.size(); ++size) {
        SCOPED_TRACE(std::to_string(from) + "->" + std::to_string(to) + " target " + std::to_string(size));
        Bytes full;
        Result r = run(*c, in, size, true, &full);
        // Fatal, so that an overrun ends the test before the reported lengths are used to cut
        // ranges out of the expected text and the source.
        ASSERT_LE(r.d.bytesWritten, size);
        EXPECT_EQ(full[size], 0xAA) << "wrote past the target";
        // This alone would accept output that stops too early or inside a character; the second
        // conversion below ties the output to whole source characters.
        EXPECT_EQ(r.out, Bytes(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(r.out.size())));
        EXPECT_EQ(r.d.requiredLength, want.size());
        EXPECT_EQ(r.rc, size < want.size() ? 111u : 0u);
        if (size < want.size()) {
          // What was read converts to exactly what was written.
          Bytes head(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(r.d.bytesRead));
          // Catches a bytesRead that runs ahead of the output or lags behind it. For 1208 to 1200
          // with 5 bytes, 61 C3 A9 is read and 00 61 00 E9 written, and converting those three
          // bytes again must give the same four.
          EXPECT_EQ(run(*c, head, 64).out, r.out);
        }
      }
    }
  }
}

TEST(UnicodeForms, AsciiRunsFromUtf16AreCutAtEveryTargetSize) {
  // Runs long enough to be taken eight units at a time, broken by a two-byte
  // and a three-byte character, in both byte orders, at every target size.
  const std::u16string text = u"customer name \u00E9 0123456789abcdef\u20AC tail ABCDEFGHIJKLMNOPQ";
  const std::string utf8 = u8"customer name \u00E9 0123456789abcdef\u20AC tail ABCDEFGHIJKLMNOPQ";
  const Bytes want = bytesOf(utf8);
  for (const unsigned long from : {1200ul, 1202ul}) {
    Bytes in;
    for (const char16_t u : text) {
      const unsigned char high = static_cast<unsigned char>(u >> 8), low = static_cast<unsigned char>(u & 0xFF);
      // 1200 stores the high byte first and 1202 the low byte, so U+00E9 becomes 00 E9 or E9 00.
      // The text has no surrogates, so each unit is one character.
      in.push_back(from == 1200 ? high : low);
      in.push_back(from == 1200 ? low : high);
    }
    PiNlConverter* c = converter(from, 1208);
    for (std::size_t size = 0; size <= want.size(); ++size) {
      // The expected cut backs up while the first byte left out is a continuation byte. The
      // e-acute lies at offsets 14 and 15, so size 15 gives 14 while 16 stays. The euro sign lies
      // at 33 to 35, so sizes 34 and 35 both give 33.
      SCOPED_TRACE(std::to_string(from) + " target " + std::to_string(size));
      // The longest prefix of whole characters the target holds.
      std::size_t whole = size;
      while (whole < want.size() && whole > 0 && (want[whole] & 0xC0) == 0x80) --whole;
      Bytes full;
      Result r = run(*c, in, size, true, &full);
      EXPECT_EQ(full[size], 0xAA) << "wrote past the target";
      EXPECT_EQ(r.out, Bytes(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(whole)));
      EXPECT_EQ(r.d.requiredLength, want.size());
      EXPECT_EQ(r.rc, size < want.size() ? 111u : 0u);
    }
  }
}

TEST(UnicodeForms, Utf8CopyIsCutOnlyAtWholeCharacters) {
  PiNlConverter* c = converter(1208, 1208);
  // The target ends after the second byte of a three-byte sequence.
  Result cut = run(*c, fromHex("41 E2 82 AC"), 3);
  // Three bytes would hold 41 E2 82, so the copy has to drop the two bytes of the unfinished euro
  // sign and count only "A" as read.
  EXPECT_EQ(cut.rc, 111u);
  EXPECT_EQ(hex(cut.out), "41");
  EXPECT_EQ(cut.d.bytesRead, 1u);
  // A source that itself ends inside a sequence fits a large target whole:
  // "target too small" would send a caller growing its buffer round forever.
  Result tail = run(*c, fromHex("41 E2 82"), 16);
  // Between equal forms the unfinished sequence is copied as it stands, with no substitution
  // reported. Converted to UTF-16, the same E2 82 would become U+FFFD.
  EXPECT_EQ(tail.rc, 0u);
  EXPECT_EQ(tail.d.bytesRead, 3u);
  EXPECT_EQ(tail.d.bytesWritten, 3u);
}

TEST(UnicodeForms, Utf16CopyDoesNotSplitAPairTheTargetCuts) {
  PiNlConverter* same = converter(1200, 1200);
  Result r = run(*same, fromHex("00 41 D8 3D DE 00"), 5);  // odd target: 4 usable bytes
  // The four usable bytes would end with D8 3D, the first half of a pair, so the copy backs up to
  // the two bytes of "A".
  EXPECT_EQ(r.rc, 111u);
  EXPECT_EQ(hex(r.out), "00 41");
  EXPECT_EQ(r.d.bytesRead, 2u);
  EXPECT_EQ(r.d.requiredLength, 6u);
  // Whole source fits: copied and counted whole.
  Result whole = run(*same, fromHex("00 41 D8 3D"), 8);
  // The lone high surrogate at the end is copied unchanged and without 6107, as the target did not
  // cause the cut.
  EXPECT_EQ(whole.rc, 0u);
  EXPECT_EQ(whole.d.bytesRead, 4u);
  EXPECT_EQ(whole.d.bytesWritten, 4u);
  // Byte-order change only.
  Result swapped = run(*converter(1200, 1202), fromHex("00 41 D8 3D DE 00"), 6);
  // Bytes are swapped within each unit, but the units keep their order: the high surrogate still
  // comes first.
  EXPECT_EQ(hex(swapped.out), "41 00 3D D8 00 DE");
}

TEST(UnicodeForms, Utf32ToUtf32ReversesUnitsAndCountsWhatItWrote) {
  Result r = run(*converter(1232, 1234), fromHex("00 00 00 41 00 01 F6 00"), 16);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.out), "41 00 00 00 00 F6 01 00");
  EXPECT_EQ(r.d.bytesWritten, 8u);
  // Six bytes hold one unit of four. The two bytes left over are not used, and the needed length
  // still covers both units.
  Result small = run(*converter(1232, 1234), fromHex("00 00 00 41 00 01 F6 00"), 6);
  EXPECT_EQ(small.rc, 111u);
  EXPECT_EQ(small.d.bytesWritten, 4u);
  EXPECT_EQ(small.d.requiredLength, 8u);
}

TEST(UnicodeForms, PaddingFillsTheRestOfTheTargetByPadKind) {
  // UTF-16 big-endian blank: whole pairs only, an odd last byte stays.
  PiNlConverter::PADINFO blank16 = PiNlConverter::g_pad[7];
  Bytes full;
  EXPECT_EQ(run(*converter(1208, 1200, blank16), fromHex("41"), 7, true, &full).rc, 0u);
  // The character takes two bytes and two blanks take four. That leaves the seventh byte of the
  // target unfilled, and the eighth already lies outside it.
  EXPECT_EQ(hex(Bytes(full.begin(), full.begin() + 8)), "00 41 00 20 00 20 AA AA");
  // UTF-8 targets take the first pad byte in every remaining byte.
  run(*converter(1200, 1208, PiNlConverter::g_pad[3]), fromHex("00 41"), 4, true, &full);
  // One byte of text and three of padding fill the target of four; the fifth byte is outside it.
  EXPECT_EQ(hex(Bytes(full.begin(), full.begin() + 5)), "41 20 20 20 AA");
  // UTF-32 blank: whole groups of four.
  run(*converter(1208, 1234, PiNlConverter::g_pad[5]), fromHex("41"), 11, true, &full);
  // After one character and one blank three bytes of the target remain, too few for another group,
  // so they keep their 0xAA like the byte beyond the target. The blank is in the target's
  // little-endian order.
  EXPECT_EQ(hex(Bytes(full.begin(), full.begin() + 12)), "41 00 00 00 20 00 00 00 AA AA AA AA");
}

}  // namespace
