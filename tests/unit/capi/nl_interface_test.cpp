// The national-language C functions with an error handle, the CCSID and
// code-page mappings, and the text transforms of the A and W forms, with
// glibc's iconv as the oracle of every conversion.
#include <gtest/gtest.h>
#include <errno.h>
#include <iconv.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "base/service/PiSvLogMessage.hpp"
#include "capi/tqznltrn.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/PiNlKeyWord.hpp"
#include "security/PiSyVolatilePwdCache.hpp"
#include "support/message_files.hpp"
#include "tqznl.h"
#include "tqzsv.h"

namespace {

// An error handle and the texts of the messages it holds.
class ErrorHandle {
 public:
  // A constructor cannot use ASSERT, so a failed creation is only recorded and the handle stays 0.
  ErrorHandle() { EXPECT_EQ(tqzSV_CreateErrHandle(&handle_), 0u); }
  ~ErrorHandle() { tqzSV_DeleteErrHandle(handle_); }
  unsigned long id() const { return handle_; }
  // The PiNl functions take a message object instead of a handle number. This turns one into the
  // other, and gives null if the call sets nothing.
  PiSvMessage* message() const {
    PiSvMessage* m = nullptr;
    PiSV_Init_Message(handle_, &m);
    return m;
  }
  // Indexes run from 1 to the count; index 0 would give the first message a second time. Each text
  // is read into 512 bytes, and a handle whose count cannot be read gives an empty list.
  std::vector<std::string> texts() const {
    unsigned long count = 0;
    std::vector<std::string> out;
    if (tqzSV_GetErrCount(handle_, &count) != 0) return out;
    for (unsigned long i = 1; i <= count; ++i) {
      char text[512] = {};
      tqzSV_GetErrTextIndexed(handle_, i, text, sizeof text, nullptr);
      out.emplace_back(text);
    }
    return out;
  }
  bool holds(const std::string& part) const {
    for (const std::string& t : texts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  unsigned long handle_ = 0;
};

// glibc iconv between two of its charsets; errno of the failure in *error.
std::string iconvBytes(const char* to, const char* from, const void* data, std::size_t length, int* error = nullptr) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
  // Room for the worst growth here: one UTF-8 byte can become a wchar_t of 4 bytes, and the extra
  // 16 keep the buffer non-empty for empty input.
  std::string out(length * 8 + 16, '\0');
  char* in = const_cast<char*>(static_cast<const char*>(data));
  char* o = &out[0];
  std::size_t inLeft = length, outLeft = out.size();
  errno = 0;
  const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  // errno is read before iconv_close, which could change it. On success the caller gets 0.
  if (error != nullptr) *error = rc == static_cast<std::size_t>(-1) ? errno : 0;
  iconv_close(cd);
  // outLeft is the room not used, so the difference is what was produced. After a failure that is
  // the part converted before the bad character.
  out.resize(out.size() - outLeft);
  return out;
}

// WCHAR_T is glibc's name for the native wchar_t encoding. iconv counts bytes, hence the
// multiplication by the character size here and the division in wideOracle.
std::string narrowOracle(const std::wstring& text, int* error = nullptr) {
  return iconvBytes("UTF-8", "WCHAR_T", text.data(), text.size() * sizeof(wchar_t), error);
}

std::wstring wideOracle(const std::string& text) {
  std::string bytes = iconvBytes("WCHAR_T", "UTF-8", text.data(), text.size());
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

// The transforms follow the process locale, so each test starts in C.UTF-8, where narrow text is
// UTF-8 and the iconv oracles apply. The locale is process-wide, so TearDown puts "C" back for the
// tests that follow.
class NlInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    tqztest::installMessageFiles();
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(NlInterface, CodePageGettersRefuseANullOutputIntoTheErrorHandle) {
  ErrorHandle errors;
  EXPECT_EQ(tqzNL_GetCodePage(nullptr, errors.id()), 4014u);
  EXPECT_TRUE(errors.holds("TQZ4014"));
  EXPECT_EQ(tqzNL_GetANSICodePage(nullptr, errors.id()), 4014u);
  EXPECT_TRUE(errors.holds("TQZ4014"));

  unsigned long plain = 0, withHandle = 0;
  ASSERT_EQ(tqzNL_CodePageGet(&plain), 0u);
  EXPECT_EQ(tqzNL_GetCodePage(&withHandle, errors.id()), 0u);
  EXPECT_EQ(withHandle, plain);
  // The handle still held TQZ4014 from the refused call above, so an empty list shows that a
  // successful call clears old messages.
  EXPECT_TRUE(errors.texts().empty()) << "a successful call leaves the handle empty";
  ASSERT_EQ(tqzNL_ANSICodePageGet(&plain), 0u);
  // An error handle of 0 is accepted and means the caller wants no messages.
  EXPECT_EQ(tqzNL_GetANSICodePage(&withHandle, 0), 0u);
  EXPECT_EQ(withHandle, plain);

  unsigned int ansi = 0;
  PiNlKeyWord keyword;
  keyword.fillTheCache();
  keyword.setOemCodePageOverrideW(L"850");
  keyword.setAnsiCodePageOverrideW(L"1252");
  // The OEM page is the return value and the ANSI page comes back through the argument. Two
  // different overrides, 850 and 1252, make a swap of the two visible.
  EXPECT_EQ(getDatCodePage(ansi), 850u);
  EXPECT_EQ(ansi, 1252u);
}

TEST_F(NlInterface, CcsidsAndCodePagesMapBothWays) {
  struct Case {
    unsigned long ccsid;
    unsigned long codePage;
  };
  // The three CCSIDs whose code page has another number; others map to themselves.
  const Case cases[] = {{943, 932}, {1363, 949}, {1386, 936}, {37, 37}, {1208, 1208}, {5026, 5026}, {1252, 1252}};
  ErrorHandle errors;
  for (const Case& c : cases) {
    // Each row is run in both directions: 943 must give 932, and 932 must give 943 again. Both
    // outputs start at 0, so a call that writes nothing fails the comparison.
    unsigned long codePage = 0, ccsid = 0;
    EXPECT_EQ(tqzNL_CCSIDToCodePage(c.ccsid, &codePage, errors.id()), 0u);
    EXPECT_EQ(codePage, c.codePage) << c.ccsid;
    EXPECT_EQ(tqzNL_CodePageToCCSID(static_cast<long>(c.codePage), &ccsid, errors.id()), 0u);
    EXPECT_EQ(ccsid, c.ccsid) << c.codePage;
  }
  EXPECT_EQ(tqzNL_CCSIDToCodePage(943, nullptr, errors.id()), 4014u);
  EXPECT_TRUE(errors.holds("TQZ4014"));
  EXPECT_EQ(tqzNL_CodePageToCCSID(932, nullptr, errors.id()), 4014u);
  EXPECT_TRUE(errors.holds("TQZ4014"));
}

TEST_F(NlInterface, MatchingDoubleByteCcsidComesFromTheCodePageRecord) {
  // Every record must be reachable by its own CCSID, so two records with the same CCSID but
  // different double-byte halves would fail here.
  for (const PiNlCodePage& row : PiNlCodePage::set)
    EXPECT_EQ(tqzNL_GetMatchingDBCS(static_cast<unsigned long>(row.ccsid)), static_cast<unsigned int>(row.dbcsCcsid))
        << row.ccsid;
  // Mixed CCSIDs and their double-byte halves, as the host pairs them.
  EXPECT_EQ(tqzNL_GetMatchingDBCS(930), 300u);
  EXPECT_EQ(tqzNL_GetMatchingDBCS(5026), 4396u);
  EXPECT_EQ(tqzNL_GetMatchingDBCS(933), 834u);
  EXPECT_EQ(tqzNL_GetMatchingDBCS(937), 835u);
  // Not in the table: the first record's.
  EXPECT_EQ(tqzNL_GetMatchingDBCS(1252), static_cast<unsigned int>(PiNlCodePage::set[0].dbcsCcsid));
  EXPECT_EQ(tqzNL_GetMatchingDBCS(99999), static_cast<unsigned int>(PiNlCodePage::set[0].dbcsCcsid));
}

TEST_F(NlInterface, WideSystemNameFindsTheSameHostCcsidAsTheNarrowOne) {
  PiSyVolatilePwdCache cache;
  // The name mixes a Latin letter of two UTF-8 bytes with CJK characters of three, so a lookup
  // that converts the name wrongly misses the entry. The entry is stored under the wide name and
  // must be found through both forms.
  ASSERT_EQ(cache.setHostCCSID(L"S\u00dcD-\u7cfb\u7edf", 273), 0u);
  unsigned long narrow = 0, wide = 0;
  const std::string utf8 = narrowOracle(L"S\u00dcD-\u7cfb\u7edf");
  EXPECT_EQ(tqzNL_GetHostCCSID(utf8.c_str(), &narrow), 0u);
  EXPECT_EQ(tqzNL_GetHostCCSIDW(L"S\u00dcD-\u7cfb\u7edf", &wide), 0u);
  EXPECT_EQ(narrow, 273u);
  EXPECT_EQ(wide, narrow);
  unsigned long nullName = 0, emptyName = 0;
  // A null wide name must act like an empty narrow one. The two calls are compared with each
  // other, so no particular code or CCSID is fixed here.
  EXPECT_EQ(tqzNL_GetHostCCSIDW(nullptr, &nullName), tqzNL_GetHostCCSID("", &emptyName));
  EXPECT_EQ(nullName, emptyName);
  EXPECT_EQ(tqzNL_GetHostCCSIDW(L"X", nullptr), 4014u);
}

TEST_F(NlInterface, TransformsAgreeWithIconvForAsciiLatinAndCjkText) {
  // The texts cover UTF-8 sequences of one, two, three and four bytes. U+1F600 is a single wchar_t
  // where that type has 4 bytes, so text.size() counts it once.
  const std::wstring texts[] = {L"PLAIN ascii 123", L"Gr\u00fc\u00dfe, \u00e9t\u00e9 \u00a7", L"\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8",
                                L"\U0001F600 mixed \u00e4"};
  for (const std::wstring& text : texts) {
    const std::string expected = narrowOracle(text);
    char narrow[128];
    // Filled with 'X', so a missing terminator leaves extra characters in the string read back.
    std::memset(narrow, 'X', sizeof narrow);
    ASSERT_EQ(PiNl_Convert_UNIZ_To_ASCIIZ(0, text.c_str(), sizeof narrow, narrow, nullptr), 0u);
    EXPECT_EQ(std::string(narrow), expected);

    std::memset(narrow, 'X', sizeof narrow);
    ASSERT_EQ(PiNl_Convert_UNI_To_ASCII(0, text.data(), static_cast<unsigned int>(text.size()), sizeof narrow, narrow,
                                        nullptr),
              0u);
    // The counted form is given a length without the terminator, so only the expected bytes are
    // compared and nothing is assumed about the byte after them.
    EXPECT_EQ(std::string(narrow, expected.size()), expected);

    wchar_t wide[64];
    // The room is passed as 64, the array's length in characters, but the produced size comes back
    // in bytes. The first text has 15 characters and gives 60, or 64 once its terminator is
    // converted too.
    unsigned int produced = 0;
    ASSERT_EQ(PiNl_Convert_ASCII_To_UNI(0, expected.data(), static_cast<unsigned int>(expected.size()), wide, 64,
                                        &produced, nullptr),
              0u);
    EXPECT_EQ(produced, text.size() * 4) << "characters x 4";
    EXPECT_EQ(std::wstring(wide, text.size()), wideOracle(expected));

    // Terminated source: the terminator is produced and counted too.
    ASSERT_EQ(PiNl_Convert_ASCII_To_UNI(0, expected.c_str(), static_cast<unsigned int>(expected.size() + 1), wide, 64,
                                        &produced, nullptr),
              0u);
    EXPECT_EQ(produced, (text.size() + 1) * 4);
    EXPECT_EQ(std::wstring(wide), text);

    // In place: the narrow text becomes its wide form in the same bytes.
    alignas(4) char buffer[(64 + 1) * 4];
    // The in-place call is given no size, so the caller must provide 4 bytes for every character
    // and for the terminator. The buffer is aligned for wchar_t because wide characters are
    // written into it.
    std::memcpy(buffer, expected.c_str(), expected.size() + 1);
    ASSERT_EQ(PiNl_Convert_ASCIIZ_To_UNIZ(0, buffer + 0, nullptr), 0u);
    // One character longer than the text and filled with '?', so the comparison also proves that a
    // wide terminator was written.
    std::wstring back(text.size() + 1, L'?');
    std::memcpy(&back[0], buffer, back.size() * sizeof(wchar_t));
    EXPECT_EQ(back, text + L'\0');
  }
}

TEST_F(NlInterface, TextWithoutANarrowFormFailsWithItsErrnoAndMessage4016) {
  // Replaces the fixture's UTF-8 locale, so that the accented letter has no narrow form. TearDown
  // needs no extra step, since it sets "C" anyway.
  std::setlocale(LC_ALL, "C");
  int oracleError = 0;
  // ANSI_X3.4-1968 is glibc's name for ASCII. The oracle converts "caf", stops at the accented
  // letter, and its errno becomes the expected return code.
  iconvBytes("ANSI_X3.4-1968", "WCHAR_T", L"caf\u00e9", 4 * sizeof(wchar_t), &oracleError);
  ASSERT_NE(oracleError, 0);
  ErrorHandle errors;
  char narrow[32];
  // The return value is the errno itself. The number 4016 appears only in the logged message,
  // whose inserts name the failing conversion and repeat the errno.
  EXPECT_EQ(PiNl_Convert_UNIZ_To_ASCIIZ(0, L"caf\u00e9", sizeof narrow, narrow, errors.message()),
            static_cast<unsigned int>(oracleError));
  EXPECT_TRUE(errors.holds("TQZ4016")) << (errors.texts().empty() ? "" : errors.texts()[0]);
  EXPECT_TRUE(errors.holds("WideCharToMultiByte, " + std::to_string(oracleError)));

  // A byte above 127 has no wide form in the C locale.
  wchar_t wide[8];
  unsigned int produced = 0;
  const unsigned int rc = PiNl_Convert_ASCII_To_UNI(0, "caf\xe9", 4, wide, 8, &produced, errors.message());
  EXPECT_EQ(rc, static_cast<unsigned int>(EILSEQ));
  EXPECT_TRUE(errors.holds("MultiByteToWideChar, " + std::to_string(EILSEQ)));
}

TEST_F(NlInterface, FlagsOtherThanZeroFailAs22) {
  ErrorHandle errors;
  char narrow[16];
  EXPECT_EQ(PiNl_Convert_UNIZ_To_ASCIIZ(1, L"abc", sizeof narrow, narrow, errors.message()), 22u);
  EXPECT_TRUE(errors.holds("TQZ4016"));
  // The refused flag gives 22 (EINVAL) both as the return code and as the last insert of message
  // 4016.
  EXPECT_TRUE(errors.holds(", 22)")) << errors.texts().at(0);
  wchar_t wide[8];
  unsigned int produced = 0;
  // The first argument is not a code page selector: 1252 is refused like the other nonzero values.
  EXPECT_EQ(PiNl_Convert_ASCII_To_UNI(1252, "abc", 3, wide, 8, &produced, nullptr), 22u);
  char inPlace[32] = "abc";
  EXPECT_EQ(PiNl_Convert_ASCIIZ_To_UNIZ(2, inPlace, nullptr), 22u);
  EXPECT_STREQ(inPlace, "abc") << "a refused conversion leaves the buffer alone";
}

TEST_F(NlInterface, NullTextsGive4016AfterMessage4021) {
  ErrorHandle errors;
  char narrow[8];
  wchar_t wide[8];
  unsigned int produced = 0;
  // Two numbers are in play: the caller gets 4016, while the message in the handle is TQZ4021 and
  // carries a source path.
  EXPECT_EQ(PiNl_Convert_UNIZ_To_ASCIIZ(0, nullptr, sizeof narrow, narrow, errors.message()), 4016u);
  EXPECT_TRUE(errors.holds("TQZ4021"));
  EXPECT_TRUE(errors.holds("../core/source/tqznltrn"));
  EXPECT_EQ(PiNl_Convert_UNIZ_To_ASCIIZ(0, L"a", sizeof narrow, nullptr, errors.message()), 4016u);
  EXPECT_EQ(PiNl_Convert_UNI_To_ASCII(0, nullptr, 1, sizeof narrow, narrow, nullptr), 4016u);
  EXPECT_EQ(PiNl_Convert_ASCII_To_UNI(0, nullptr, 1, wide, 8, &produced, nullptr), 4016u);
  EXPECT_EQ(PiNl_Convert_ASCII_To_UNI(0, "a", 1, nullptr, 8, &produced, nullptr), 4016u);
  EXPECT_EQ(PiNl_Convert_ASCIIZ_To_UNIZ(0, nullptr, nullptr), 4016u);
  // The ANSI and OEM functions take no flags, so their first argument is the source text. They
  // refuse a null source or target with the same 4016.
  EXPECT_EQ(PiNl_Convert_ANSIZ_To_OEMZ(nullptr, narrow, nullptr), 4016u);
  EXPECT_EQ(PiNl_Convert_OEMZ_To_ANSIZ("a", nullptr, nullptr), 4016u);
  EXPECT_EQ(PiNl_Convert_OEM_To_ANSI(nullptr, 1, narrow, nullptr), 4016u);
}

// A target too small for the whole text is refused rather than left
// unterminated or written past.
TEST_F(NlInterface, TargetsTooSmallAreRefusedAndNotOverrun) {
  const std::wstring text = L"\u00e9t\u00e9";  // 5 bytes in UTF-8
  char narrow[16];
  // The text needs 5 bytes and a terminator, so sizes 0 to 5 are refused and 6 is the first to
  // succeed. Size 5 is the edge case: the characters fit but the terminator does not.
  for (unsigned int size = 0; size <= 6; ++size) {
    std::memset(narrow, 'X', sizeof narrow);
    const unsigned int rc = PiNl_Convert_UNIZ_To_ASCIIZ(0, text.c_str(), size, narrow, nullptr);
    if (size < 6) {
      EXPECT_EQ(rc, static_cast<unsigned int>(E2BIG)) << size;
    } else {
      EXPECT_EQ(rc, 0u);
      EXPECT_EQ(std::string(narrow), narrowOracle(text));
    }
    // The byte just after the allowed size must keep its fill, for refused and successful calls
    // alike. The array of 16 leaves room for this check at size 6.
    EXPECT_EQ(narrow[size], 'X') << "written past " << size;
  }
  wchar_t wide[8];
  // Starts nonzero, so the 0 expected at the end cannot be just the initial value.
  unsigned int produced = 7;
  EXPECT_EQ(PiNl_Convert_ASCII_To_UNI(0, "abcd", 4, wide, 3, &produced, nullptr), static_cast<unsigned int>(E2BIG));
  EXPECT_EQ(PiNl_Convert_ASCII_To_UNI(0, "abcd", 0, wide, 3, &produced, nullptr), 0u);
  EXPECT_EQ(produced, 0u) << "an empty counted text converts to nothing";
}

TEST_F(NlInterface, AnsiAndOemCopiesAndSimpleErrors) {
  char target[16];
  // The literal is split before "e" because that letter is a hex digit and would otherwise be read
  // as part of the \x9f escape. The bytes must arrive unchanged.
  EXPECT_EQ(PiNl_Convert_ANSIZ_To_OEMZ("Gr\xc3\xbc\xc3\x9f" "e", target, nullptr), 0u);
  EXPECT_STREQ(target, "Gr\xc3\xbc\xc3\x9f" "e");
  char overlap[16] = "abcdef";
  // Source and target overlap by design: the text moves down two places within one array,
  // terminator included, so the copy has to allow overlap.
  EXPECT_EQ(PiNl_Convert_OEMZ_To_ANSIZ(overlap + 2, overlap, nullptr), 0u);
  EXPECT_STREQ(overlap, "cdef");
  EXPECT_EQ(PiNl_Convert_OEM_To_ANSI("xyz", 2, target, nullptr), 0u);
  EXPECT_EQ(std::string(target, 2), "xy");
  // The 0xC3 is the third byte left by the first conversion in this test, so this check depends on
  // that call having filled target.
  EXPECT_EQ(target[2], '\xc3') << "only the given length is moved";

  ErrorHandle errors;
  // The given code comes back unchanged, but the message number may differ from it: 8 logs
  // TQZ0008, while 31 logs TQZ0111.
  EXPECT_EQ(nlReport_Simple_Error(8, errors.message()), 8u);
  EXPECT_TRUE(errors.holds("TQZ0008"));
  EXPECT_EQ(nlReport_Simple_Error(31, errors.message()), 31u);
  EXPECT_TRUE(errors.holds("TQZ0111"));
}

}  // namespace
