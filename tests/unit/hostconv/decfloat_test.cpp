// DECFLOAT both ways through tqzDbConvDecFloat (the driver's entry) and the
// dispatch tables: images against the ddEncode/dqEncode decTest files, texts
// and codes against Python's decimal under every rounding option, the C
// targets of row 28, and the two text utilities.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

// The entry tells the direction by position: this code as the first argument reads an image, as
// the second it writes one. In both cases the other type argument is a C type.
constexpr int kDecFloat = TQZ_SQLVELK_DECFLOAT;

// Result of one call to encode. The code, the out length and the target bytes are kept together,
// so that a test can check a refusal as closely as a success.
struct Image {
  std::uint32_t rc;
  std::uint64_t outLen;
  Bytes bytes;
};

// C text into a DECFLOAT image of `bytes` bytes.
Image encode(const std::string& text, std::uint64_t bytes, std::uint32_t option = 0, std::uint16_t separator = 0) {
  // Both results start from recognisable values, 0xDEAD for the length and kFill for the bytes, so
  // a call that leaves them alone can be told from one that writes. The target is exactly `bytes`
  // long because its length picks the format: 8 is decimal64 and 16 is decimal128.
  Image r{0, 0xDEAD, Bytes(bytes, kFill)};
  // The text sits in a buffer of its exact size, with no NUL after it.
  std::unique_ptr<char[]> source(new char[text.size() ? text.size() : 1]);
  // With no slack after the last character, a read beyond text.size() leaves the allocation, where
  // a memory checker can report it. Empty text still gets one byte, so the call receives a real
  // address along with the length 0.
  std::memcpy(source.get(), text.data(), text.size());
  // Source and target lengths come before the pointers, both in bytes. The final 0 is the scale,
  // which matters in the NUMERIC target test, where it is 2.
  r.rc = tqzDbConvDecFloat(TQZ_C_CHAR, kDecFloat, text.size(), bytes, source.get(), r.bytes.data(), &r.outLen, option,
                           separator, 0);
  return r;
}

struct Text {
  std::uint32_t rc;
  std::uint64_t outLen;
  std::string text;
};

// A DECFLOAT image into C CHAR of `size` bytes.
Text decode(const Bytes& image, std::uint64_t size = 64, std::uint16_t separator = 0) {
  // The default of 64 holds the longest decimal128 number: a sign, 34 digits, a point and an
  // exponent such as E-6143 make 42 characters, and the terminator one more.
  Bytes out(size, kFill);
  Text r{0, 0xDEAD, {}};
  r.rc = tqzDbConvDecFloat(kDecFloat, TQZ_C_CHAR, image.size(), size, image.data(), out.data(), &r.outLen, 0,
                           separator, 0);
  // The scan stops at `size`, so a target left without a terminator yields at most `size`
  // characters instead of a read past the vector. After a refusal the text is whatever the buffer
  // held, so check rc first.
  r.text = std::string(reinterpret_cast<const char*>(out.data()), strnlen(reinterpret_cast<const char*>(out.data()), size));
  return r;
}

std::string dectestDir() { return DECTEST_DIR; }

// The "apply" lines of an encode file: text to image and image to text.
void runEncodeFile(const std::string& name, std::uint64_t bytes) {
  std::ifstream in(dectestDir() + "/" + name);
  // A fatal assertion returns from this helper only. That ends the test as well, because the two
  // tests below do nothing after the call.
  ASSERT_TRUE(in) << "missing " << name << ": run scripts/setup.sh";
  std::string line;
  // Counted so that a file whose lines are all skipped cannot pass. Lines with an image on both
  // sides add to neither counter.
  int encoded = 0, decoded = 0;
  while (std::getline(in, line)) {
    if (line.rfind("--", 0) == 0) continue;
    std::istringstream words(line);
    std::string id, op, lhs, arrow, rhs, condition;
    // A test line reads as id, operation, operand, arrow, result, then conditions. Directives and
    // blank lines either give fewer than five words or have another second word, and drop out
    // here.
    if (!(words >> id >> op >> lhs >> arrow >> rhs) || op != "apply") continue;
    // Everything after the result lands in the set, trailing remarks included. That does no harm,
    // since only named conditions are looked up, and count() gives 0 or 1 for each.
    std::set<std::string> conditions;
    while (words >> condition) conditions.insert(condition);
    SCOPED_TRACE(line);
    // A word that opens with a quote loses its first and last character, so '1.5' in quotes
    // becomes 1.5. A word without quotes passes through unchanged.
    auto unquote = [](std::string t) { return t.size() >= 2 && t.front() == '\'' ? t.substr(1, t.size() - 2) : t; };
    lhs = unquote(lhs);
    rhs = unquote(rhs);
    // A leading '#' marks a hexadecimal image, and its side decides the direction. Index 0 of an
    // empty std::string is defined and gives a zero character, so an operand that unquotes to
    // nothing counts as text.
    if (lhs[0] != '#' && rhs[0] == '#') {
      // The file's rounding is half-up: option 1.
      const Image img = encode(lhs, bytes, 1);
      // hex() writes capital letters, so the file's digits are raised to match. The cast to
      // unsigned char keeps toupper's argument in its valid range.
      EXPECT_EQ(hex(img.bytes), [&] {
        std::string h = rhs.substr(1);
        for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return h;
      }());
      // The first condition in the order of the status table.
      const std::uint32_t code = conditions.count("Rounded")     ? rc::kConvBinaryTruncated
                                 : conditions.count("Clamped")   ? rc::kConvDecClamped
                                 : conditions.count("Subnormal") ? rc::kConvDecSubnormal
                                                                 : 0u;
      // The chain above maps three conditions. A line carrying one of these others would be
      // compared with the wrong code, so the run stops here instead.
      ASSERT_EQ(conditions.count("Inexact") + conditions.count("Underflow") + conditions.count("Overflow"), 0u);
      EXPECT_EQ(img.rc, code);
      EXPECT_EQ(img.outLen, bytes);
      ++encoded;
    } else if (lhs[0] == '#' && rhs[0] != '#') {
      const Text t = decode(fromHex(lhs.substr(1)));
      EXPECT_EQ(t.rc, 0u);
      EXPECT_EQ(t.text, rhs);
      ++decoded;
    } else if (lhs[0] == '#' && rhs[0] == '#') {
      // A non-canonical image: its text reads back as the canonical one.
      const Image img = encode(decode(fromHex(lhs.substr(1))).text, bytes, 1);
      // Only the bytes are compared in this branch. Decoding and encoding again must turn the
      // operand into the canonical image on the right, which need not equal the image it started
      // from.
      std::string h = rhs.substr(1);
      for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(hex(img.bytes), h);
    }
  }
  // Floors, not exact counts: they catch a cut file or a change of layout that makes the parser
  // skip nearly everything, yet allow lines to be added.
  EXPECT_GT(encoded, 100);
  EXPECT_GT(decoded, 100);
}

TEST(DecFloatEntry, Decimal64ImagesOfTheDecTestFile) { runEncodeFile("ddEncode.decTest", 8); }
TEST(DecFloatEntry, Decimal128ImagesOfTheDecTestFile) { runEncodeFile("dqEncode.decTest", 16); }

TEST(DecFloatEntry, TextsAndCodesMatchPythonDecimalUnderEveryRoundingOption) {
  const auto lines = oracle({"decfloat", "150"});
  ASSERT_GT(lines.size(), 2000u);
  // Keyed by digits, a space and the text, as in "16 1.50". It records what each text does when
  // rounding is allowed, which the second pass uses as its baseline for option 7.
  std::map<std::string, std::uint32_t> halfEvenCode;  // digits/text: the code under option 0
  for (const std::string& line : lines) {
    const auto w = split(line);
    // Five words to a line: digits, rounding option, source text, expected text, expected code. An
    // empty source is spelled as two quotes, since otherwise it would vanish in the split and
    // shift the later words.
    ASSERT_EQ(w.size(), 5u) << line;
    const std::uint64_t bytes = w[0] == "16" ? 8 : 16;
    const auto option = static_cast<std::uint32_t>(std::stoul(w[1]));
    const std::string text = w[2] == "''" ? "" : w[2];
    const auto code = static_cast<std::uint32_t>(std::stoul(w[4]));
    SCOPED_TRACE(line);
    const Image img = encode(text, bytes, option);
    EXPECT_EQ(img.rc, code);
    // The image is compared whatever the code is, so the expected text also covers lines whose
    // code is not zero.
    EXPECT_EQ(decode(img.bytes).text, w[3]);
    if (option == 0) halfEvenCode[w[0] + " " + text] = code;
  }
  // Option 7 is no rounding mode: a value that needs rounding is refused with
  // 31015 (Invalid context); the others convert as under any option.
  for (const auto& [key, code] : halfEvenCode) {
    const std::string text = key.substr(key.find(' ') + 1);
    // The prefix includes the space, so the whole digits field is matched and not just the
    // beginning of some longer text.
    const std::uint64_t bytes = key.rfind("16 ", 0) == 0 ? 8 : 16;
    SCOPED_TRACE(key);
    const Image img = encode(text, bytes, 7);
    if (code == rc::kConvDecInexact) {
      EXPECT_EQ(img.rc, rc::kConvDecInvalidContext);
    } else if (code == rc::kConvDecOverflow || code == rc::kConvDecUnderflow) {
      // Beyond the exponent range the coefficient may or may not have needed
      // rounding first; either way nothing is rounded under option 7.
      EXPECT_TRUE(img.rc == code || img.rc == rc::kConvDecInvalidContext) << img.rc;
    } else {
      // Values that lose no non-zero digit need no rounding mode. An exact value stays at 0, and
      // one that drops only zeros keeps the same code it has under option 0.
      EXPECT_EQ(img.rc, code);
    }
  }
}

TEST(DecFloatEntry, IntegerAndTextSourcesGiveTheNamedCodes) {
  std::uint64_t outLen = 0;
  unsigned char image[16];
  // Seventeen digits are one more than decimal64 holds. Dropping the last 7 gives a coefficient
  // ending in 457 under the default rounding and in 456 under option 2, with the exponent at +16
  // both times.
  const std::int64_t seventeen = 12345678901234567;
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_BIGINT, kDecFloat, 8, 8, &seventeen, image, &outLen, 0, 0, 0), rc::kConvDecInexact);
  EXPECT_EQ(decode(Bytes(image, image + 8)).text, "1.234567890123457E+16");
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_BIGINT, kDecFloat, 8, 8, &seventeen, image, &outLen, 2, 0, 0), rc::kConvDecInexact);
  EXPECT_EQ(decode(Bytes(image, image + 8)).text, "1.234567890123456E+16");  // option 2 rounds down
  // This has 20 digits and lies above the signed 64-bit maximum, hence the unsigned type. Fitting
  // it into 16 digits discards four zeros, so the value stays exact and the code is not the
  // inexact one.
  const std::uint64_t tenToNineteen = 10000000000000000000u;
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_UBIGINT, kDecFloat, 8, 8, &tenToNineteen, image, &outLen, 0, 0, 0),
            rc::kConvBinaryTruncated);  // only zeros dropped: Rounded
  EXPECT_EQ(outLen, 8u);
  EXPECT_EQ(encode("abc", 8).rc, rc::kConvNotSupported);
  // Option 7 at the decimal64 limit: 17 significant digits need rounding and are refused, while
  // the 16 digits on the next line fit and convert.
  EXPECT_EQ(encode("12345678901234567", 8, 7).rc, rc::kConvDecInvalidContext);
  EXPECT_EQ(encode("1234567890123456", 8, 7).rc, 0u);  // no rounding needed
  // The separator option: ',' is the point of the text read.
  const Image comma = encode("12,50", 8, 0, 1);
  EXPECT_EQ(comma.rc, 0u);
  EXPECT_EQ(comma.bytes, encode("12.50", 8).bytes);
  // With ',' as the point, '.' has no meaning in the text, so the same digits that convert by
  // default are refused.
  EXPECT_EQ(encode("12.50", 8, 0, 1).rc, rc::kConvNotSupported);
}

TEST(DecFloatEntry, EveryCSourceReachesItsDecFloatCell) {
  std::uint64_t outLen = 0;
  unsigned char image[16];
  // Reads the shared image buffer, so call it before the next conversion overwrites it. `bytes`
  // must equal the target length of that conversion, or the wrong format is decoded.
  auto text = [&](std::uint64_t bytes) { return decode(Bytes(image, image + bytes)).text; };
  const std::int32_t longValue = -42;
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_LONG, kDecFloat, 4, 16, &longValue, image, &outLen, 0, 0, 0), 0u);
  EXPECT_EQ(text(16), "-42");
  const double tenth = 0.1;
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_DOUBLE, kDecFloat, 8, 8, &tenth, image, &outLen, 0, 0, 0), 0u);
  // DECFLOAT keeps trailing zeros, so the text shows how many digits were taken from the binary
  // value and not only what it is worth.
  EXPECT_EQ(text(8), "0.1000000000000000");  // 16 significant digits
  const float quarter = 0.25f;
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_FLOAT, kDecFloat, 4, 16, &quarter, image, &outLen, 0, 0, 0), 0u);
  EXPECT_EQ(text(16), "0.25000000");  // 8 significant digits
  // The caller's separator describes its own text, not the library's: a
  // double or a numeric structure converts under ',' as under '.'.
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_DOUBLE, kDecFloat, 8, 8, &tenth, image, &outLen, 0, 1, 0), 0u);
  EXPECT_EQ(text(8), "0.1000000000000000");
  TqzDbNumeric numeric{};
  numeric.scale = 2;
  numeric.sign = 0;
  // The magnitude is stored low byte first: 0x39 + 0x30 * 256 = 12345. Scale 2 puts the point
  // before the last two digits and sign 0 means negative, which gives -123.45. The empty
  // initialiser matters, as the other bytes of val must be zero.
  numeric.val[0] = 0x39;  // 12345 = 0x3039
  numeric.val[1] = 0x30;
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_NUMERIC, kDecFloat, 19, 8, &numeric, image, &outLen, 0, 1, 0), 0u);
  EXPECT_EQ(text(8), "-123.45");
  // A BIT source counts as zero or not zero, so 7 arrives as 1 and not as 7.
  const unsigned char bit = 7;
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_BIT, kDecFloat, 1, 8, &bit, image, &outLen, 0, 0, 0), 0u);
  EXPECT_EQ(text(8), "1");
  const std::u16string w = u"-1.5E+2";
  // Lengths of wide text are in bytes, not units: the 7 characters make 14.
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_WCHAR, kDecFloat, 2 * w.size(), 8, w.data(), image, &outLen, 0, 0, 0), 0u);
  EXPECT_EQ(text(8), "-1.5E+2");
  // C BINARY carries a finished image and not text, so source and target have the same 16 bytes.
  const Bytes own = encode("7.5", 16).bytes;
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_BINARY, kDecFloat, 16, 16, own.data(), image, &outLen, 0, 0, 0), 0u);
  EXPECT_EQ(text(16), "7.5");
  // No C date or time converts to DECFLOAT.
  const TqzDbDate date{2024, 2, 29};
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_TYPE_DATE, kDecFloat, 6, 8, &date, image, &outLen, 0, 0, 0),
            rc::kConvNotSupported);
}

TEST(DecFloatEntry, ImagesOfAnyOtherLengthAreRefusedWithNothingWritten) {
  // The lengths hug the two valid ones, 7 and 9 around 8, 15 and 17 around 16. They also include
  // 12, which lies between the formats, and 32, which is twice the larger one.
  for (std::uint64_t length : {0u, 4u, 7u, 9u, 12u, 15u, 17u, 32u}) {
    SCOPED_TRACE(length);
    // Forty bytes exceed every length in the list, so a stray write of an image or a text would
    // show up against the fill.
    Bytes out(40, kFill);
    std::uint64_t outLen = 0xDEAD;
    // Length 0 still gets one real byte, so data() is a usable address and the refusal comes from
    // the length, not from a null pointer.
    const Bytes image(length ? length : 1, 0x22);
    EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, TQZ_C_CHAR, length, out.size(), image.data(), out.data(), &outLen, 0, 0, 0),
              rc::kConvNotRepresentable);
    EXPECT_EQ(out, Bytes(40, kFill));
    const char text[] = "1.5";
    // The opposite direction: here `length` describes the target, and valid text must not be
    // written to an image of that size.
    EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_CHAR, kDecFloat, 3, length, text, out.data(), &outLen, 0, 0, 0),
              rc::kConvNotRepresentable);
    EXPECT_EQ(out, Bytes(40, kFill));
  }
}

TEST(DecFloatEntry, TypesOtherThanOneDecFloatSideAreUnknown) {
  unsigned char buf[16] = {};
  std::uint64_t outLen = 0xDEAD;
  EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, kDecFloat, 8, 8, buf, buf, &outLen, 0, 0, 0), rc::kConvUnknownType);
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_CHAR, TQZ_C_CHAR, 8, 8, buf, buf, &outLen, 0, 0, 0), rc::kConvUnknownType);
  EXPECT_EQ(tqzDbConvDecFloat(0, kDecFloat, 8, 8, buf, buf, &outLen, 0, 0, 0), rc::kConvUnknownType);
  EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, 20, 8, 8, buf, buf, &outLen, 0, 0, 0), rc::kConvUnknownType);
  // The length still holds its starting value after all four calls, so an unknown type is turned
  // away before any result is touched.
  EXPECT_EQ(outLen, 0xDEADu);
  // The out length may be left out; null buffers are refused.
  const char text[] = "1";
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_CHAR, kDecFloat, 1, 8, text, buf, nullptr, 0, 0, 0), 0u);
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_CHAR, kDecFloat, 1, 8, nullptr, buf, nullptr, 0, 0, 0), rc::kNullPointer);
  // A LONG has a fixed width, so its address is needed even when the caller passes a source length
  // of 0.
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_LONG, kDecFloat, 0, 8, nullptr, buf, nullptr, 0, 0, 0), rc::kNullPointer);
  EXPECT_EQ(tqzDbConvDecFloat(TQZ_C_CHAR, kDecFloat, 1, 8, text, nullptr, nullptr, 0, 0, 0), rc::kNullPointer);
}

TEST(DecFloatToC, TextTargetsWithTheSeparatorOption) {
  const Bytes value = encode("12.50", 8).bytes;
  Text t = decode(value, 64, 1);
  EXPECT_EQ(t.rc, 0u);
  EXPECT_EQ(t.text, "12,50");
  EXPECT_EQ(t.outLen, 5u);
  // "12,50" needs six bytes with its terminator. In five, one character gives way so that the text
  // still ends in a zero, and the out length reports the full 5 rather than the 4 that were
  // stored.
  t = decode(value, 5, 1);
  EXPECT_EQ(t.rc, rc::kConvCharTruncated);
  EXPECT_EQ(t.text, "12,5");
  EXPECT_EQ(t.outLen, 5u);
  // And back to the same image.
  EXPECT_EQ(encode(decode(value, 64, 1).text, 8, 0, 1).bytes, value);
  // Wide text: units of the characters, the rest zero; a target with no room
  // after them gets them all and no terminator (31011).
  for (std::uint64_t size : {12u, 10u}) {
    // Five units take 10 bytes and the terminator 2 more, so 12 fits exactly and 10 leaves no room
    // for it. Unlike C CHAR, the wide target then keeps every character and gives up the
    // terminator.
    Bytes wideOut(size, kFill);
    std::uint64_t outLen = 0;
    EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, TQZ_C_WCHAR, 8, size, value.data(), wideOut.data(), &outLen, 0, 0, 0),
              size == 12 ? 0u : rc::kConvHostFieldTooSmall);
    EXPECT_EQ(outLen, 10u);
    // Ten bytes are 20 hex digits. Each unit has its low byte first, so '1' shows as 3100.
    EXPECT_EQ(hex(wideOut).substr(0, 20), "310032002E0035003000");
    if (size == 12) {
      EXPECT_EQ(hex(wideOut).substr(20), "0000");
    }
  }
}

// A stored value of -1 has two meanings. With a non-zero rc it says there is no value to check,
// and with rc 0 it is the value expected.
struct ToCCase {
  const char* value;  // DECFLOAT text
  int ctype;
  std::uint32_t rc;
  long long stored;  // integers and BIT
};

TEST(DecFloatToC, IntegersApplyTheExponentAndBitFollowsOdbc) {
  // Several rows sit on a limit: -150 is below the signed byte's -128 while -120 fits, and
  // 9.223372036854775808E+18 is 2^63, one above the BIGINT maximum.
  const ToCCase cases[] = {
      {"1E+3", TQZ_C_LONG, 0, 1000},
      {"-7", TQZ_C_USHORT, rc::kConvOutOfRange, -1},
      {"7.9", TQZ_C_SHORT, rc::kConvFractionTruncated, 7},
      {"-1.5E+2", TQZ_C_TINYINT, rc::kConvOutOfRange, -1},
      {"-1.2E+2", TQZ_C_TINYINT, 0, -120},
      {"1.8446744073709551615E+19", TQZ_C_UBIGINT, 0, -1},  // 2^64 - 1 as the unsigned bit pattern
      {"9.223372036854775808E+18", TQZ_C_BIGINT, rc::kConvOutOfRange, -1},
      {"Infinity", TQZ_C_LONG, rc::kConvInvalidChar, -1},
      {"NaN", TQZ_C_BIGINT, rc::kConvInvalidChar, -1},
      {"0", TQZ_C_BIT, 0, 0},
      {"1", TQZ_C_BIT, 0, 1},
      {"1.5", TQZ_C_BIT, rc::kConvFractionTruncated, 1},
      {"2", TQZ_C_BIT, rc::kConvOutOfRange, -1},
      {"-1", TQZ_C_BIT, rc::kConvOutOfRange, -1},
  };
  for (const ToCCase& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " to C type " + std::to_string(c.ctype));
    // Encoded as decimal128 because 2^64 - 1 has 20 digits and would be rounded in the 16 of
    // decimal64.
    const Bytes image = encode(c.value, 16).bytes;
    unsigned char out[8];
    std::memset(out, 0xCC, sizeof out);
    std::uint64_t outLen = 0;
    EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, c.ctype, 16, sizeof out, image.data(), out, &outLen, 0, 0, 0), c.rc);
    // Rows that lose a fraction go on to the value check despite their non-zero code: 7.9 must
    // still store 7, and 1.5 as a BIT must store 1.
    if (c.stored == -1 && c.rc != 0) continue;
    long long v = 0;
    // Each type is read at its own width, since the bytes beyond it still hold the 0xCC fill and
    // would spoil a wider read. A new row that stores a USHORT needs a case here, as the default
    // reads eight bytes.
    switch (c.ctype) {
      case TQZ_C_LONG: v = *reinterpret_cast<std::int32_t*>(out); break;
      case TQZ_C_SHORT: v = *reinterpret_cast<std::int16_t*>(out); break;
      case TQZ_C_TINYINT: v = *reinterpret_cast<std::int8_t*>(out); break;
      case TQZ_C_UBIGINT: v = static_cast<long long>(*reinterpret_cast<std::uint64_t*>(out)); break;
      case TQZ_C_BIT: v = out[0]; break;
      default: v = *reinterpret_cast<std::int64_t*>(out); break;
    }
    EXPECT_EQ(v, c.stored);
  }
}

TEST(DecFloatToC, FloatingNumericAndBinaryTargets) {
  std::uint64_t outLen = 0;
  // Close to the top of decimal64 and far beyond the largest double, about 1.8E+308, so it is
  // refused rather than turned into infinity.
  const Bytes big = encode("9.999999999999999E+384", 8).bytes;
  double d = 0;
  EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, TQZ_C_DOUBLE, 8, 8, big.data(), &d, &outLen, 0, 0, 0),
            rc::kConvNotRepresentable);
  const Bytes pi = encode("3.141592653589793", 8).bytes;
  EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, TQZ_C_DOUBLE, 8, 8, pi.data(), &d, &outLen, 0, 1, 0), 0u);
  EXPECT_EQ(d, 3.141592653589793);  // read whatever the separator
  float f = 0;
  EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, TQZ_C_FLOAT, 8, 4, pi.data(), &f, &outLen, 0, 0, 0), 0u);
  EXPECT_EQ(f, 3.14159274f);
  const Bytes inf = encode("-Infinity", 8).bytes;
  // A double could hold an infinity, but the conversion refuses it with the same code the integer
  // targets give.
  EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, TQZ_C_DOUBLE, 8, 8, inf.data(), &d, &outLen, 0, 0, 0), rc::kConvInvalidChar);
  TqzDbNumeric n{};
  const Bytes value = encode("-123.456", 16).bytes;
  // Scale 2 keeps 123.45 and cuts the final 6. The stored magnitude is 12345, where rounding would
  // have made it 12346.
  EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, TQZ_C_NUMERIC, 16, 19, value.data(), &n, &outLen, 0, 0, 2),
            rc::kConvFractionTruncated);  // the column's scale 2
  EXPECT_EQ(n.sign, 0);
  EXPECT_EQ(n.scale, 2);
  EXPECT_EQ(n.val[0] | (n.val[1] << 8), 12345);
  // The numeric structure takes 19 bytes, so 18 is one short and the call is refused instead of
  // storing part of it.
  EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, TQZ_C_NUMERIC, 16, 18, value.data(), &n, &outLen, 0, 0, 2),
            rc::kConvNotRepresentable);  // no room for the structure
  unsigned char raw[16];
  // Binary targets may be cut: the first 10 bytes arrive, and the out length gives the full 16 so
  // that the caller can see what is lacking.
  EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, TQZ_C_BINARY, 16, 10, value.data(), raw, &outLen, 0, 0, 0),
            rc::kConvBinaryTruncated);
  EXPECT_EQ(outLen, 16u);
  EXPECT_EQ(Bytes(raw, raw + 10), Bytes(value.begin(), value.begin() + 10));
  EXPECT_EQ(tqzDbConvDecFloat(kDecFloat, TQZ_C_TYPE_DATE, 16, 6, value.data(), raw, &outLen, 0, 0, 0),
            rc::kConvNotSupported);
}

TEST(DecFloatToC, ThroughTheHostToCEntryTheColumnPrecisionChoosesTheForm) {
  const Bytes image = encode("-0.75", 16).bytes;
  // The third argument of col is the precision. 34 digits mean decimal128 and agree with the
  // 16-byte image, while 16 digits mean decimal64, which wants 8 bytes, so the second call is
  // refused and its target stays filled.
  Result r = convert(TQZ_SQLVELK_DECFLOAT, TQZ_C_CHAR, image, 16, col(0, 0, 34));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.text(), "-0.75");
  r = convert(TQZ_SQLVELK_DECFLOAT, TQZ_C_CHAR, image, 16, col(0, 0, 16));  // 16 bytes but decimal64 asked for
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_EQ(r.out, Bytes(16, kFill));
}

TEST(DecFloatEntry, ExportedSymbolConvertsBothWays) {
  // RTLD_NOW makes an unresolved symbol fail at this line instead of at a later call. RTLD_LOCAL
  // keeps the library's symbols out of the global scope, so they are reached through the handle.
  void* lib = dlopen(TQZ_CORE_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Entry = decltype(&tqzDbConvDecFloat);
  auto entry = reinterpret_cast<Entry>(dlsym(lib, "tqzDbConvDecFloat"));
  ASSERT_NE(entry, nullptr);
  unsigned char image[8];
  std::uint64_t outLen = 0;
  EXPECT_EQ(entry(TQZ_C_CHAR, kDecFloat, 5, 8, "12,50", image, &outLen, 0, 1, 0), 0u);
  // The image made through the loaded symbol has to match the one from the directly linked
  // function byte for byte.
  EXPECT_EQ(Bytes(image, image + 8), encode("12.50", 8).bytes);
  char text[16] = {};
  EXPECT_EQ(entry(kDecFloat, TQZ_C_CHAR, 8, sizeof text, image, text, &outLen, 0, 0, 0), 0u);
  EXPECT_STREQ(text, "12.50");
  for (const char* name : {"tqzDbConvCtoSQL", "tqzDbCompNurvak", "tqzDbNormalizeDecimalString"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

// 16-bit text in the client's order, zero-terminated.
std::u16string u16(const char* s) { return std::u16string(s, s + std::strlen(s)); }

TEST(DecimalTextUtilities, CompareOrdersNumbersAndRefusesText) {
  // One 32-bit result carries both outcomes: -1, 0 or 1 for the order, or a status code for
  // operands that cannot be compared. NaN belongs to the latter, even against itself.
  const struct {
    const char* a;
    const char* b;
    std::int32_t result;
  } cases[] = {
      {"1.0", "1", 0},      {"2", "10", -1},     {"10", "2", 1},    {"-0", "0", 0},
      {"1E+3", "1000", 0},  {"-5", "-4.99", -1}, {"Infinity", "9E+999", 1},
      {"abc", "1", static_cast<std::int32_t>(rc::kConvNotSupported)},
      {"1", "", static_cast<std::int32_t>(rc::kConvNotSupported)},
      {"NaN", "NaN", static_cast<std::int32_t>(rc::kConvNotSupported)},
  };
  // Pairs such as "2" and "10" tell a numeric comparison from a textual one, which would order
  // them the other way round.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " ? " + c.b);
    const std::u16string a = u16(c.a), b = u16(c.b);
    EXPECT_EQ(tqzDbCompNurvak(reinterpret_cast<const std::uint16_t*>(a.c_str()),
                              reinterpret_cast<const std::uint16_t*>(b.c_str())),
              c.result);
  }
  const std::u16string one = u16("1");
  EXPECT_EQ(tqzDbCompNurvak(nullptr, reinterpret_cast<const std::uint16_t*>(one.c_str())),
            static_cast<std::int32_t>(rc::kConvNotSupported));
  // A unit outside 7-bit ASCII is no digit.
  const std::u16string fullWidth = u"\uFF11";
  // U+FF11 is the full-width form of the digit one. It looks like a number but must be refused
  // like any other text.
  EXPECT_EQ(tqzDbCompNurvak(reinterpret_cast<const std::uint16_t*>(fullWidth.c_str()),
                            reinterpret_cast<const std::uint16_t*>(one.c_str())),
            static_cast<std::int32_t>(rc::kConvNotSupported));
}

TEST(DecimalTextUtilities, NormalizeAlwaysTerminatesAndSaysWhenItCut) {
  auto normalize = [](const char* text, std::uint32_t outSize, std::int32_t use128, std::u16string& out) {
    const std::u16string in = u16(text);
    // outSize counts bytes, so the usable part is outSize / 2 units. The four extra units are
    // guards whose 0xCCCC must survive the call.
    std::vector<std::uint16_t> buffer(outSize / 2 + 4, 0xCCCC);
    const std::uint32_t code =
        tqzDbNormalizeDecimalString(reinterpret_cast<const std::uint16_t*>(in.c_str()), buffer.data(), use128, outSize);
    for (std::size_t i = outSize / 2; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xCCCC) << "unit past the size";
    out.clear();
    for (std::size_t i = 0; i < outSize / 2 && buffer[i]; ++i) out += static_cast<char16_t>(buffer[i]);
    // Below two bytes there is no room for even the zero unit, so termination can be demanded only
    // from that size up.
    if (outSize >= 2) {
      EXPECT_LT(out.size(), outSize / 2) << "terminated";
    }
    return code;
  };
  std::u16string out;
  EXPECT_EQ(normalize("1.50", 10, 1, out), 0u);
  EXPECT_EQ(out, u"1.50");
  EXPECT_EQ(normalize("1.50", 8, 1, out), rc::kConvCharTruncated);  // 4 units: room for 3 and the zero
  EXPECT_EQ(out, u"1.5");
  // Text that is not a number still leaves a terminated result, "NaN", next to the error code.
  EXPECT_EQ(normalize("1x", 20, 1, out), rc::kConvNotSupported);
  EXPECT_EQ(out, u"NaN");
  // With use128 at 0 the number passes through 16 digits and is rounded. With 1, the same 17
  // digits come back unchanged.
  EXPECT_EQ(normalize("12345678901234567", 64, 0, out), rc::kConvDecInexact);
  EXPECT_EQ(out, u"1.234567890123457E+16");
  EXPECT_EQ(normalize("12345678901234567", 64, 1, out), 0u);
  EXPECT_EQ(out, u"12345678901234567");
  EXPECT_EQ(normalize("  7 ", 64, 1, out), rc::kConvNotSupported);  // blanks are no part of a number here
  // One byte is zero whole units, so the entire buffer is guard area and any write at all fails
  // the check in the lambda.
  EXPECT_EQ(normalize("1", 1, 1, out), rc::kConvCharTruncated);  // no room even for the zero unit
  EXPECT_EQ(tqzDbNormalizeDecimalString(nullptr, nullptr, 1, 0), rc::kConvCharTruncated);
  std::uint16_t two[1];
  EXPECT_EQ(tqzDbNormalizeDecimalString(nullptr, two, 1, 2), rc::kConvCharTruncated);  // "NaN" does not fit
}

}  // namespace
