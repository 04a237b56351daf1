// Language selection: LANG to language version, the message base path, the
// language version in use and its folder, and the reader that depends on it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "tqznl.h"
#include "nls/language.hpp"
#include "nls/PiNlKeyWord.hpp"
#include "nls/PiNlStrFile.hpp"
#include "nls/mriLangPath.hpp"
#include "platform/build_config.hpp"
#include "support/message_files.hpp"

namespace {

namespace fs = std::filesystem;

std::string install() { return tqz::platform::installDir(); }

// The fill leaves no zero byte in the buffer, so the returned string ends correctly only if the
// call writes the terminator itself.
std::string langGet(const char* base = nullptr) {
  char buffer[64];
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(tqzNL_LangGet(base, buffer, sizeof buffer), 0u);
  return buffer;
}

std::string localeNlv(const char* lang) {
  // An unset LANG and an empty one are different cases: the first gives mri2924, the second
  // mri2950.
  if (lang == nullptr)
    unsetenv("LANG");
  else
    setenv("LANG", lang, 1);
  char buffer[8];
  EXPECT_EQ(tqzNL_LocaleToNlv(buffer), 0u);
  // The buffer has exactly the 8 bytes a language version needs. strnlen keeps the read inside it
  // even if the terminator were missing.
  return std::string(buffer, strnlen(buffer, sizeof buffer));
}

TEST(LanguageSelection, LocaleMapsToTheFirstMatchingLanguage) {
  struct Case {
    const char* lang;
    const char* nlv;
  };
  // The part from "." or "@" on is ignored. The whole locale is looked up first, then the language
  // before the underscore: pt_BR has its own row, while pt_AO has none and takes the row for pt.
  // If neither matches, mri2924 is the answer.
  const Case cases[] = {
      {nullptr, "mri2924"},
      {"C", "mri2924"},
      {"POSIX", "mri2924"},
      {"en_US.UTF-8", "mri2924"},
      {"pt_BR.UTF-8", "mri2980"},      // whole locale
      {"pt_AO", "mri2996"},            // language part only
      {"pt_PT", "mri2922"},
      {"ja_JP.eucJP", "mri2962"},      // the first of the two Japanese rows
      {"ja", "mri2962"},
      {"fr_CH.ISO-8859-1", "mri2940"},
      {"fr_LU", "mri2928"},
      {"de_DE@euro", "mri2929"},
      {"zh_HK.Big5", "mri2987"},
      {"zh_TW", "mri2989"},
      {"ko_KR.UTF-8", "mri2986"},
      {"vi_VN", "mri2905"},
      {"sq_AL", "mri2995"},            // first row
      {"", "mri2950"},                 // matches the first row without a locale
      {".UTF-8", "mri2950"},
      {"xx_YY", "mri2924"},
      {"EN_us", "mri2924"},            // compared exactly
  };
  for (const Case& c : cases) EXPECT_EQ(localeNlv(c.lang), c.nlv) << (c.lang ? c.lang : "(unset)");
}

TEST(LanguageSelection, OnlyTheFirst49CharactersOfLangAreLookedAt) {
  // 5 + 44 = 49 characters. The text as a whole matches no row, so the "pt" before the underscore
  // decides and gives mri2996.
  std::string lang = "pt_BR" + std::string(44, 'x');  // 49 characters: no row
  EXPECT_EQ(localeNlv(lang.c_str()), "mri2996");
  lang = "pt_BR" + std::string(44, 'x') + ".UTF-8";
  EXPECT_EQ(localeNlv(lang.c_str()), "mri2996");
  EXPECT_EQ(tqzNL_LocaleToNlv(nullptr), 87u);
}

TEST(LanguageSelection, LanguageTableRowsAreWellFormed) {
  std::set<std::string> seen;
  int withoutLocale = 0;
  for (const auto& row : tqz::nls::languageList) {
    ASSERT_EQ(std::strlen(row.nlv), 4u);
    // The narrow and wide copies of a version, and the locale with its stored length, are kept
    // side by side in the table. A change to one of them must be made to the other.
    EXPECT_EQ(PiNlString::other(row.nlv), PiNlWString(row.nlvW));
    EXPECT_EQ(std::strlen(row.locale), row.localeLength);
    EXPECT_TRUE(tqz::nls::isLanguageVersionName(std::string("mri") + row.nlv));
    // The insert reports false for a version that is already in the set, so a duplicate row fails
    // here with its number.
    EXPECT_TRUE(seen.insert(row.nlv).second) << row.nlv;
    EXPECT_GT(std::wcslen(row.englishName), 0u);
    EXPECT_GE(row.messageId, 12398u);
    if (row.localeLength == 0) ++withoutLocale;
  }
  EXPECT_EQ(seen.size(), 55u);
  EXPECT_EQ(withoutLocale, 4);
}

TEST(LanguageSelection, BasePathEndsInASeparatorWhenThereIsRoom) {
  struct Case {
    const char* base;
    unsigned int size;
    std::string expected;
  };
  // The size includes the terminator. "/tmp/x" has 6 characters, so size 8 has room for the
  // separator, size 7 holds just the text, and size 4 cuts it to "/tm". No separator follows a
  // colon, and an empty or null base means the install folder.
  const Case cases[] = {
      {"/tmp/x", 64, "/tmp/x/"}, {"/tmp/x/", 64, "/tmp/x/"}, {"disk:", 64, "disk:"},
      {"/tmp/x", 8, "/tmp/x/"},  {"/tmp/x", 7, "/tmp/x"},    {"/tmp/x", 4, "/tm"},
      {"", 256, install() + "/"}, {nullptr, 256, install() + "/"},
  };
  for (const Case& c : cases) {
    // The array is larger than the largest size in the table, 256, so the byte just past the size
    // can be checked.
    char buffer[300];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(getMriBasePath(c.base, buffer, c.size), 0u);
    EXPECT_EQ(std::string(buffer), c.expected) << (c.base ? c.base : "(null)") << " " << c.size;
    EXPECT_EQ(buffer[c.size], 'X');
    wchar_t wide[300];
    PiNlWString wideBase = PiNlString::other(c.base);
    getMriBasePathW(c.base ? wideBase.c_str() : nullptr, wide, c.size);
    EXPECT_EQ(PiNlWString(wide), PiNlString::other(c.expected.c_str()));
  }
  // With size 0 nothing is written, not even a terminator.
  char untouched = 'X';
  getMriBasePath("/tmp", &untouched, 0);
  EXPECT_EQ(untouched, 'X');
}

TEST(LanguageSelection, NothingIsSettledWhileNoLanguageFolderExists) {
  unsetenv("LANG");
  // This half has to run before any language folder exists, since the second half depends on the
  // empty answer having been given first.
  EXPECT_EQ(langGet(), "");
  char path[300];
  tqz::nls::messageFolderPath(path, sizeof path);
  EXPECT_STREQ(path, "");
  // The reader finds no folder, stays unmapped and asks again later.
  EXPECT_EQ(CO_MsgFile.gets(5999), "TQZNL0202 - tqzcomsg.dll(5999)");
  EXPECT_EQ(PiNlStrFile::languageFolder(), "");

  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  tqztest::installMessageFiles();
  // The empty answer was not kept: once the folder exists, the same call finds it, and so does the
  // reader that failed before.
  EXPECT_EQ(langGet(), "mri2924");
  EXPECT_EQ(CO_MsgFile.gets(5999), "Core message file.");
  EXPECT_EQ(PiNlStrFile::languageFolder(), tqztest::messageFolder());
  std::setlocale(LC_ALL, "C");
}

TEST(LanguageSelection, LocaleFolderIsPreferredAndTheChoiceKeptForTheProcess) {
  setenv("LANG", "de_DE.UTF-8", 1);
  fs::create_directories(install() + "/mri2924");
  fs::create_directories(install() + "/mri2929");
  // Folders exist for both the locale's language and the default, and the locale's wins.
  EXPECT_EQ(langGet(), "mri2929");
  wchar_t wide[16];
  EXPECT_EQ(tqzNL_LangGetW(nullptr, wide, 16), 0u);
  EXPECT_EQ(PiNlWString(wide), L"mri2929");
  char path[300];
  EXPECT_EQ(tqzNL_LangPathGet(nullptr, path, sizeof path), 0u);
  EXPECT_EQ(std::string(path), install() + "/mri2929/");
  EXPECT_EQ(pinlkeyword().getNationalLanguageVersion(), "mri2929");
  EXPECT_EQ(pinlkeyword().getNationalLanguageVersionW(), L"mri2929");

  // With the folder gone the answer stays the same, even for a base path that does not exist. A
  // settled choice is not checked against the disk again.
  fs::remove(install() + "/mri2929");
  EXPECT_EQ(langGet(), "mri2929");
  EXPECT_EQ(langGet("/no/such/base"), "mri2929");
}

TEST(LanguageSelection, DefaultFolderServesWhenTheLocaleHasNone) {
  setenv("LANG", "fi_FI", 1);
  // Only the default folder is created, so mri2924 is the answer whatever language the locale maps
  // to.
  fs::create_directories(install() + "/mri2924");
  EXPECT_EQ(langGet(), "mri2924");
}

TEST(LanguageSelection, CallersBasePathIsSearchedInsteadOfTheInstallFolder) {
  unsetenv("LANG");
  // The install folder gets no language folder in this test, so the answer can only come from the
  // caller's base path.
  std::string base = tqztest::makeTempDir("msgbase");
  fs::create_directories(base + "/mri2924");
  EXPECT_EQ(langGet(base.c_str()), "mri2924");
  char path[300];
  tqzNL_LangPathGet(base.c_str(), path, sizeof path);
  EXPECT_EQ(std::string(path), base + "/mri2924/");
}

TEST(LanguageSelection, OutputsAreCutAndTerminatedWithinTheirSize) {
  unsetenv("LANG");
  fs::create_directories(install() + "/mri2924");
  char buffer[16];
  std::memset(buffer, 'X', sizeof buffer);
  // Four bytes hold "mri" and the terminator. This call cuts silently and terminates, where
  // tqzNL_GetLang reports a cut with 111.
  tqzNL_LangGet(nullptr, buffer, 4);
  EXPECT_STREQ(buffer, "mri");
  EXPECT_EQ(buffer[4], 'X');
  std::memset(buffer, 'X', sizeof buffer);
  tqzNL_LangGet(nullptr, buffer, 0);
  EXPECT_EQ(buffer[0], 'X');

  const std::string full = install() + "/mri2924/";
  // Size 1 leaves only the terminator, full.size() loses the last separator, and one more holds
  // the whole path.
  for (unsigned int size : {1u, 5u, static_cast<unsigned int>(full.size()), static_cast<unsigned int>(full.size() + 1)}) {
    char path[300];
    std::memset(path, 'X', sizeof path);
    tqzNL_LangPathGet(nullptr, path, size);
    EXPECT_EQ(std::string(path), full.substr(0, size - 1)) << size;
    EXPECT_EQ(path[size], 'X') << size;
  }
}

// A language version that is not of the form "mri" and four letters or
// digits never becomes part of a path, whatever put it into the cache.
TEST(LanguageSelection, LanguageVersionOfAnyOtherFormIsNeverPartOfAPath) {
  unsetenv("LANG");
  // The folders for "../home" and "mri2924x" really exist, so a test for existence alone would
  // accept them. They have to be refused by their form.
  fs::create_directories(install() + "/../home/sub");  // "../home" is a folder next to the install folder
  fs::create_directories(install() + "/mri2924x");
  PiNlKeyWord keyword;
  keyword.fillTheCache();
  for (const wchar_t* bad : {L"../home", L"../../x", L"/tmp", L"mri2924x", L"mri/../", L"mri..", L"mri2924/",
                             L"", L"mri 924"}) {
    keyword.setNationalLanguageVersionW(bad);
    EXPECT_EQ(langGet(), "") << PiNlWString::other(bad);
    char path[300];
    tqz::nls::messageFolderPath(path, sizeof path);
    EXPECT_STREQ(path, "") << PiNlWString::other(bad);
  }
  // The bad value is set again and only then is the default folder created. Had it existed during
  // the loop, the loop would have got mri2924 instead of the empty text.
  keyword.setNationalLanguageVersionW(L"../home");
  fs::create_directories(install() + "/mri2924");
  EXPECT_EQ(langGet(), "mri2924");
}

TEST(LanguageSelection, LanguageVersionNamesAreRecognised) {
  // Case does not matter in the prefix, and the last four characters may be any letters, not just
  // hexadecimal digits.
  for (const char* good : {"mri2924", "MRI2924", "mri2E86", "Mri29aZ"})
    EXPECT_TRUE(tqz::nls::isLanguageVersionName(good)) << good;
  // The last entry is seven bytes long because its final letter takes two in UTF-8. It passes a
  // check of the length and fails only because those bytes are not ASCII letters or digits.
  for (const char* bad : {"", "mri", "mri292", "mri29245", "mrx2924", "../home", "mri/924", "mri.924", "mri 924",
                          "mri-924", "mri29\xc3\xa4"})
    EXPECT_FALSE(tqz::nls::isLanguageVersionName(bad)) << bad;
}

}  // namespace

namespace {

TEST(LanguageSelection, GetLangCopiesWithItsNeededSizeAndReportsACut) {
  unsetenv("LANG");
  unsigned short needed = 0;
  char buffer[16];
  // Neither folder exists yet: an empty text and needed 1.
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(tqzNL_GetLang(nullptr, buffer, sizeof buffer, &needed, 0), 0u);
  EXPECT_STREQ(buffer, "");
  // The needed size counts the terminator, so an empty text needs 1. Finding no language is not an
  // error for this call.
  EXPECT_EQ(needed, 1);
  EXPECT_EQ(tqzNL_GetLang(nullptr, nullptr, 8, &needed, 0), 4014u);

  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  tqztest::installMessageFiles();
  struct Case {
    unsigned short size;
    unsigned int rc;
  } cases[] = {{7, 111}, {8, 0}, {10, 0}};
  for (const Case& c : cases) {
    std::memset(buffer, 'X', sizeof buffer);
    needed = 0;
    EXPECT_EQ(tqzNL_GetLang(nullptr, buffer, c.size, &needed, 0), c.rc) << c.size;
    EXPECT_EQ(needed, 8) << c.size;
    // This also holds for size 7, where the call returns 111: all seven characters are written,
    // and the byte after them still holds the fill. A cut result therefore has no terminator and
    // must not be read as a C string.
    EXPECT_EQ(std::string(buffer, 7), "mri2924");
    EXPECT_EQ(buffer[c.size], 'X') << "written past the size " << c.size;
  }
  // Without a needed pointer the result is the same.
  EXPECT_EQ(tqzNL_GetLang(nullptr, buffer, 10, nullptr, 0), 0u);
}

}  // namespace
