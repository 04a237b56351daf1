// Language selection through the C interface: the getters with an error
// handle and their W forms (byte sizes), the language names, saving a choice,
// and the search over the language folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/settings/PiCfStorage.hpp"
#include "nls/PiNlStrFile.hpp"
#include "platform/build_config.hpp"
#include "support/message_files.hpp"
#include "support/test_support.hpp"
#include "tqznl.h"
#include "tqzsv.h"

namespace {

namespace fs = std::filesystem;

const wchar_t kUserKey[] = L"Software\\QEV\\Quenlar Express\\CurrentVersion\\NLS";

// This reads the settings store directly instead of asking the tqzNL getters, because a running
// process keeps answering with its own choice after another one is saved.
std::wstring storedNlv() {
  PiCfStorage store;
  PiNlWString value;
  store.readStringFromStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, L"National Language Version", value);
  return value;
}

// Wide text as the bytes a W form writes: (characters + 1) x 4.
unsigned short wideBytes(const std::wstring& text) { return static_cast<unsigned short>((text.size() + 1) * 4); }

class LanguageInterface : public ::testing::Test {
 protected:
  // With LANG unset the language falls to mri2924, whatever the environment of the test run says.
  // The UTF-8 locale is there for the texts outside ASCII, and if it cannot be set the test body
  // does not run.
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    unsetenv("LANG");
  }
  // The locale belongs to the whole process, so it goes back to "C", the one every C program
  // starts in.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(LanguageInterface, WideGetLangCountsBytesOfFourByteCharacters) {
  tqztest::installMessageFiles();
  // "mri2924" is 7 characters, so with its terminator it takes 8 x 4 = 32 bytes. 28 bytes would
  // hold the characters but not the terminator, and 31 is a single byte short.
  struct Case {
    unsigned short size;
    unsigned int rc;
  } cases[] = {{0, 111}, {7, 111}, {28, 111}, {31, 111}, {32, 0}, {40, 0}};
  for (const Case& c : cases) {
    wchar_t buffer[16];
    // The fill pattern makes a write beyond the given size visible in the check at the end of the
    // loop.
    std::memset(buffer, 0x7F, sizeof buffer);
    unsigned short needed = 0;
    EXPECT_EQ(tqzNL_GetLangW(nullptr, buffer, c.size, &needed, 0), c.rc) << c.size;
    // The needed size is the full 32 bytes even when the call fails, so a caller can ask with size
    // 0 and then allocate.
    EXPECT_EQ(needed, 32) << c.size;
    if (c.rc == 0) {
      EXPECT_EQ(std::wstring(buffer), L"mri2924");
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer);
    // The four bytes after the given size, one wide character, must still hold the pattern. The
    // second bound keeps the loop inside the buffer.
    for (std::size_t i = c.size; i < c.size + 4u && i < sizeof buffer; ++i)
      EXPECT_EQ(bytes[i], 0x7F) << "written past " << c.size;
  }
  wchar_t buffer[16];
  EXPECT_EQ(tqzNL_GetLangW(nullptr, buffer, 32, nullptr, 0), 0u) << "a missing needed pointer is allowed";
  EXPECT_EQ(tqzNL_GetLangW(nullptr, nullptr, 32, nullptr, 0), 4014u);
}

TEST_F(LanguageInterface, TooSmallWideResultIsLoggedAs111) {
  tqztest::installMessageFiles();
  unsigned long errors = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&errors), 0u);
  wchar_t buffer[16];
  unsigned short needed = 0;
  EXPECT_EQ(tqzNL_GetLangW(nullptr, buffer, 28, &needed, errors), 111u);
  char text[256] = {};
  EXPECT_EQ(tqzSV_GetErrText(errors, text, sizeof text, nullptr), 0u);
  // The code 111 that the call returns appears in the error handle as message TQZ0111.
  EXPECT_NE(std::string(text).find("TQZ0111"), std::string::npos) << text;
  tqzSV_DeleteErrHandle(errors);
}

TEST_F(LanguageInterface, LanguagePathUnderACallersBasePath) {
  // The folder name holds a letter outside ASCII, which is two bytes in UTF-8 but one wide
  // character. The narrow and wide sizes therefore differ by more than a factor of four, and a
  // mix-up of the two counts shows.
  const std::string base = tqztest::makeTempDir("langbase") + "/\u00e4rea";
  fs::create_directories(base + "/mri2924");
  const std::string expected = base + "/mri2924/";

  char narrow[512];
  unsigned short needed = 0;
  EXPECT_EQ(tqzNL_GetLangPath(base.c_str(), narrow, sizeof narrow, &needed, 0), 0u);
  EXPECT_EQ(std::string(narrow), expected);
  EXPECT_EQ(needed, expected.size() + 1);
  // expected.size() leaves no room for the terminator, so the call reports 111.
  EXPECT_EQ(tqzNL_GetLangPath(base.c_str(), narrow, static_cast<unsigned short>(expected.size()), &needed, 0), 111u);

  const PiNlWString wideBase = PiNlString::other(base.c_str());
  const std::wstring wideExpected = PiNlString::other(expected.c_str());
  wchar_t wide[512];
  EXPECT_EQ(tqzNL_GetLangPathW(wideBase.c_str(), wide, sizeof wide, &needed, 0), 0u);
  EXPECT_EQ(std::wstring(wide), wideExpected);
  EXPECT_EQ(needed, wideBytes(wideExpected));
  // Four bytes less is exactly one wide character short. The needed size still reports the whole
  // path.
  EXPECT_EQ(tqzNL_GetLangPathW(wideBase.c_str(), wide, static_cast<unsigned short>(wideBytes(wideExpected) - 4),
                               &needed, 0),
            111u);
  EXPECT_EQ(needed, wideBytes(wideExpected));

  wchar_t plain[512];
  // Unlike tqzNL_GetLangPathW, this form takes its size in characters, hence 512 and not sizeof.
  EXPECT_EQ(tqzNL_LangPathGetW(wideBase.c_str(), plain, 512), 0u);
  EXPECT_EQ(std::wstring(plain), wideExpected);
  std::wmemset(plain, L'X', 512);
  // A size of 5 gives four characters and the terminator. The cut is not reported: the result is
  // still 0, and plain[5] keeps its fill.
  EXPECT_EQ(tqzNL_LangPathGetW(wideBase.c_str(), plain, 5), 0u);
  EXPECT_EQ(std::wstring(plain), wideExpected.substr(0, 4));
  EXPECT_EQ(plain[5], L'X');
}

TEST_F(LanguageInterface, LanguageNameWithoutMessageTextsIsTheEnglishName) {
  wchar_t name[64];
  EXPECT_EQ(tqzNL_LangNameW(L"MRI2924", name, 64), 0u);
  EXPECT_EQ(std::wstring(name), L"English");
  // No message files are installed in this test, so the name cannot have come from them. The null
  // module confirms that no message file was loaded.
  EXPECT_EQ(CO_MsgFile.hModule(), nullptr);
  EXPECT_EQ(tqzNL_LangNameW(L"mri2962", name, 64), 0u);
  EXPECT_EQ(std::wstring(name), L"Japanese (5026)");
  // Four characters of room hold "Eng" and the terminator, again with result 0.
  EXPECT_EQ(tqzNL_LangNameW(L"mri2924", name, 4), 0u);
  EXPECT_EQ(std::wstring(name), L"Eng");

  // For an unknown language the result is 6, and the text is whatever follows "mri", of any
  // length. A name without that prefix gives an empty text.
  struct Unknown {
    const wchar_t* nlv;
    const wchar_t* text;
  } unknown[] = {{L"mri9999", L"9999"}, {L"mri29245", L"29245"}, {L"xyz2924", L""}, {L"mr", L""}};
  for (const Unknown& u : unknown) {
    // Refilling the buffer proves that the empty results are really written and not left over from
    // the previous pass.
    std::wmemset(name, L'X', 64);
    EXPECT_EQ(tqzNL_LangNameW(u.nlv, name, 64), 6u);
    EXPECT_EQ(std::wstring(name), u.text);
  }
  EXPECT_EQ(tqzNL_LangNameW(nullptr, name, 64), 6u);

  char narrow[64];
  unsigned short needed = 0;
  EXPECT_EQ(tqzNL_GetLangName("mri9999", narrow, sizeof narrow, &needed, 0), 6u);
  EXPECT_STREQ(narrow, "9999");
  EXPECT_EQ(needed, 5);
  wchar_t wide[16];
  EXPECT_EQ(tqzNL_GetLangNameW(L"mri9999", wide, sizeof wide, &needed, 0), 6u);
  EXPECT_EQ(std::wstring(wide), L"9999") << "the fallback text is widened too";
  // Four characters and the terminator are 5 x 4 = 20 bytes, against 5 in the narrow form above.
  EXPECT_EQ(needed, 20);
  // A null language name is a null pointer error here, while tqzNL_LangNameW answers it with 6
  // like an unknown name.
  EXPECT_EQ(tqzNL_GetLangName(nullptr, narrow, sizeof narrow, &needed, 0), 4014u);
}

TEST_F(LanguageInterface, LanguageNameComesFromTheMessageTexts) {
  tqztest::installMessageFiles();
  wchar_t name[64];
  EXPECT_EQ(tqzNL_LangNameW(L"MRI2924", name, 64), 0u);
  ASSERT_NE(CO_MsgFile.hModule(), nullptr) << "the core message file is read for the name";
  // The name must equal message 12432, which ties it to the message file. The literal below alone
  // could not tell it from the built-in English name.
  EXPECT_EQ(std::wstring(name), static_cast<const std::wstring&>(CO_MsgFile.getw(12432)));
  EXPECT_EQ(std::wstring(name), L"English");
  // Every language's name is in the message texts.
  char narrow[64];
  for (const char* nlv : {"mri2902", "mri2E86", "mri2986", "mri2989", "mri2E87", "mri2905"}) {
    unsigned short needed = 0;
    EXPECT_EQ(tqzNL_GetLangName(nlv, narrow, sizeof narrow, &needed, 0), 0u) << nlv;
    // A message that cannot be read comes back as a placeholder text beginning with "TQZNL", so
    // finding that in a name means its message is missing.
    EXPECT_EQ(std::string(narrow).find("TQZNL"), std::string::npos) << nlv << ": " << narrow;
  }
  EXPECT_EQ(tqzNL_GetLangName("mri2902", narrow, sizeof narrow, nullptr, 0), 0u);
  EXPECT_STREQ(narrow, "Estonian");
  EXPECT_EQ(tqzNL_GetLangName("mri2989", narrow, sizeof narrow, nullptr, 0), 0u);
  EXPECT_STREQ(narrow, "Simplified Chinese DBCS");
}

TEST_F(LanguageInterface, SavedLanguageIsStoredWhileThisProcessKeepsItsOwn) {
  tqztest::installMessageFiles();
  // The folder of the language saved below exists, so its absence cannot be the reason why the
  // process stays with mri2924.
  fs::create_directories(tqz::platform::installDir() + "/mri2929");
  char nlv[16];
  // This first call settles the language of the process and must come before the save. Otherwise
  // the later getters would not show that a settled choice is kept.
  EXPECT_EQ(tqzNL_GetLang(nullptr, nlv, sizeof nlv, nullptr, 0), 0u);
  ASSERT_STREQ(nlv, "mri2924");

  EXPECT_EQ(tqzNL_SaveLang("mri2929", 0), 0u);
  EXPECT_EQ(storedNlv(), L"mri2929");
  EXPECT_EQ(tqzNL_GetLang(nullptr, nlv, sizeof nlv, nullptr, 0), 0u);
  EXPECT_STREQ(nlv, "mri2924") << "the choice of a running process stays";
  wchar_t wide[16];
  EXPECT_EQ(tqzNL_GetLangW(nullptr, wide, sizeof wide, nullptr, 0), 0u);
  EXPECT_EQ(std::wstring(wide), L"mri2924");

  // No folder is made for this language, and saving works all the same. The name is stored in the
  // case it was given.
  EXPECT_EQ(tqzNL_SaveLangW(L"MRI2962", 0), 0u);
  EXPECT_EQ(storedNlv(), L"MRI2962");
}

TEST_F(LanguageInterface, SavingAnythingButALanguageNameIsRefused) {
  unsigned long errors = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&errors), 0u);
  // A valid language is stored first, so that each refusal below can be seen to leave it in place.
  EXPECT_EQ(tqzNL_SaveLang("mri2924", errors), 0u);
  // "mri/../" and "mri 924" have the right prefix and the right length of seven, so only a check
  // of each remaining character refuses them.
  for (const char* bad : {"../x", "", "mri", "mri29245", "mri/../", "/tmp/mri2929", "mri 924"}) {
    EXPECT_EQ(tqzNL_SaveLang(bad, errors), 87u) << bad;
    unsigned long count = 0;
    EXPECT_EQ(tqzSV_GetErrCount(errors, &count), 0u);
    // The count is 1 on every pass although one handle serves all the calls, so errors do not pile
    // up from call to call.
    EXPECT_EQ(count, 1u) << bad;
    EXPECT_EQ(storedNlv(), L"mri2924") << bad;
  }
  EXPECT_EQ(tqzNL_SaveLangW(L"../x", errors), 87u);
  EXPECT_EQ(tqzNL_SaveLang(nullptr, errors), 4014u);
  EXPECT_EQ(tqzNL_SaveLangW(nullptr, errors), 4014u);
  EXPECT_EQ(tqzNL_LangSaveW(L"../x"), 87u);
  EXPECT_EQ(storedNlv(), L"mri2924");
  tqzSV_DeleteErrHandle(errors);
}

// The search lists folders named "mri" and four letters or digits, in name
// order; other names and plain files are left out.
TEST_F(LanguageInterface, SearchListsExactlyTheLanguageFolders) {
  const std::string base = tqztest::makeTempDir("langs");
  fs::create_directories(base + "/mri2924");
  fs::create_directories(base + "/MRI2962");
  // This name has only three characters after the prefix. The later mri2980 has a proper name but
  // is a plain file.
  fs::create_directories(base + "/mri29x");
  fs::create_directories(base + "/other");
  std::ofstream(base + "/mri2980") << "not a folder";

  unsigned long handle = 0;
  unsigned short needed = 0;
  char name[32];
  ASSERT_EQ(tqzNL_FindFirstLang(base.c_str(), name, sizeof name, &needed, &handle, 0), 0u);
  // Upper case sorts before lower case in byte order, so MRI2962 comes ahead of mri2924 despite
  // its higher number.
  EXPECT_STREQ(name, "MRI2962");
  EXPECT_EQ(needed, 8);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(tqzNL_FindNextLang(name, sizeof name, &needed, &handle, 0), 0u);
  EXPECT_STREQ(name, "mri2924");
  // The call that reaches the end sets the handle to 0, so its value is kept here to try it once
  // the search is closed.
  const unsigned long open = handle;
  unsigned long errors = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&errors), 0u);
  EXPECT_EQ(tqzNL_FindNextLang(name, sizeof name, &needed, &handle, errors), 6001u);
  EXPECT_EQ(handle, 0u) << "the search is closed at its end";
  unsigned long count = 0;
  tqzSV_GetErrCount(errors, &count);
  EXPECT_EQ(count, 1u);
  handle = open;
  EXPECT_EQ(tqzNL_FindNextLang(name, sizeof name, &needed, &handle, 0), 6u) << "a closed search's handle";
  handle = 0;
  EXPECT_EQ(tqzNL_FindNextLang(name, sizeof name, &needed, &handle, 0), 6u);
  EXPECT_EQ(tqzNL_FindNextLang(name, sizeof name, &needed, nullptr, 0), 4014u);

  // The same in wide text, sizes in bytes.
  const PiNlWString wideBase = PiNlString::other(base.c_str());
  wchar_t wide[16];
  ASSERT_EQ(tqzNL_FindFirstLangW(wideBase.c_str(), wide, sizeof wide, &needed, &handle, 0), 0u);
  EXPECT_EQ(std::wstring(wide), L"MRI2962");
  EXPECT_EQ(needed, 32);
  // 28 bytes are one wide character short of the 32 needed. The call fails, but the search has
  // already moved past the entry, so a repeat with a larger buffer does not return it.
  EXPECT_EQ(tqzNL_FindNextLangW(wide, 28, &needed, &handle, 0), 111u);
  EXPECT_EQ(needed, 32);
  EXPECT_EQ(tqzNL_FindNextLangW(wide, sizeof wide, &needed, &handle, 0), 6001u) << "the cut entry was consumed";
  EXPECT_EQ(handle, 0u);
  tqzSV_DeleteErrHandle(errors);
}

TEST_F(LanguageInterface, SearchWithoutLanguageFoldersEndsAtOnce) {
  const std::string base = tqztest::makeTempDir("nolangs");
  fs::create_directories(base + "/mri12");
  // A folder without any match and a folder that does not exist give the same answer, the plain
  // end of the search.
  for (const std::string& where : {base, base + "/missing"}) {
    // The handle starts at a value other than 0 and the name is filled, so the checks show that
    // the call itself resets both.
    unsigned long handle = 77;
    char name[16];
    std::memset(name, 'X', sizeof name);
    unsigned short needed = 0;
    EXPECT_EQ(tqzNL_FindFirstLang(where.c_str(), name, sizeof name, &needed, &handle, 0), 6001u) << where;
    EXPECT_EQ(handle, 0u);
    EXPECT_STREQ(name, "");
    wchar_t wide[16];
    PiNlWString wideWhere = PiNlString::other(where.c_str());
    EXPECT_EQ(tqzNL_LangFindFirstW(wideWhere.c_str(), wide, 16, &handle), 6001u);
  }
  unsigned long handle = 0;
  char name[16];
  EXPECT_EQ(tqzNL_FindFirstLang(base.c_str(), nullptr, 16, nullptr, &handle, 0), 4014u);
  // The result buffer and the handle are required, while the needed pointer may be null, as the
  // searches above that return a code other than 4014 do not depend on it.
  EXPECT_EQ(tqzNL_FindFirstLang(base.c_str(), name, 16, nullptr, nullptr, 0), 4014u);
}

}  // namespace
