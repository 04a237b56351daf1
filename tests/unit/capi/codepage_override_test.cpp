// The workstation code pages of the C interface take the user's "OEM Codepage"
// and "Ansi Codepage" overrides of the national-language settings.
#include <gtest/gtest.h>

#include <clocale>

#include "base/settings/PiCfStorage.hpp"
#include "nls/charset_names.hpp"
#include "nls/workstation_codepage.hpp"
#include "tqznl.h"
#include "nls/PiNlKeyWord.hpp"

namespace {

const wchar_t kUserKey[] = L"Software\\QEV\\Quenlar Express\\CurrentVersion\\NLS";

unsigned long oem() {
  unsigned long v = 0;
  EXPECT_EQ(tqzNL_CodePageGet(&v), 0u);
  return v;
}

unsigned long ansi() {
  unsigned long v = 0;
  EXPECT_EQ(tqzNL_ANSICodePageGet(&v), 0u);
  return v;
}

TEST(CodePageOverride, StoredOverridesAreReadFromTheUsersSettings) {
  PiCfStorage store;
  ASSERT_EQ(store.writeStringToStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, L"OEM Codepage", L"850",
                                        TQZCF_NON_VOLATILE),
            0u);
  ASSERT_EQ(store.writeStringToStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, L"Ansi Codepage", L"0x4E4",
                                        TQZCF_NON_VOLATILE),
            0u);
  EXPECT_EQ(oem(), 850u);
  EXPECT_EQ(ansi(), 1252u);
}

TEST(CodePageOverride, NoOverrideGivesTheProcessCodePage) {
  const unsigned long process = tqz::winapi::GetACP();
  EXPECT_EQ(oem(), process);
  EXPECT_EQ(ansi(), process);
}

TEST(CodePageOverride, OemIsDecimalAndAnsiInAnyBaseAndZeroMeansNone) {
  const unsigned long process = tqz::winapi::GetACP();
  struct Case {
    const wchar_t* value;
    unsigned long oem;
    unsigned long ansi;
  };
  const Case cases[] = {
      {L"1252", 1252, 1252}, {L"0x4E4", process, 1252}, {L"01750", 1750, 1000},
      {L"0", process, process}, {L"", process, process}, {L"cp1252", process, process},
  };
  PiNlKeyWord keyword;
  keyword.fillTheCache();
  for (const Case& c : cases) {
    keyword.setOemCodePageOverrideW(c.value);
    keyword.setAnsiCodePageOverrideW(c.value);
    EXPECT_EQ(oem(), c.oem) << PiNlWString::other(c.value);
    EXPECT_EQ(ansi(), c.ansi) << PiNlWString::other(c.value);
  }
  EXPECT_EQ(tqzNL_CodePageGet(nullptr), 4014u);
  EXPECT_EQ(tqzNL_ANSICodePageGet(nullptr), 4014u);
}

// Under an ASCII locale the process code page is 819, so the code page
// reported is 819 whether "Ansi Codepage" holds 819 or nothing: whether the
// setting names one is told apart by the setting itself.
TEST(CodePageOverride, AnAnsiCodepageSetToTheProcessCodePageIsToldFromNoneSet) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  ASSERT_EQ(tqz::winapi::GetACP(), 819u);
  EXPECT_EQ(tqz::nls::ansiCodePageOverride(), 0u) << "nothing stored";
  EXPECT_EQ(ansi(), 819u);
  struct Case {
    const wchar_t* value;
    unsigned long named;  // 0: names none
  };
  const Case cases[] = {
      {L"819", 819}, {L"0x333", 819}, {L"01463", 819}, {L"1252", 1252},
      {L"0", 0},     {L"", 0},        {L"cp819", 0},
  };
  PiNlKeyWord keyword;
  keyword.fillTheCache();
  for (const Case& c : cases) {
    keyword.setAnsiCodePageOverrideW(c.value);
    EXPECT_EQ(tqz::nls::ansiCodePageOverride(), c.named) << PiNlWString::other(c.value);
    EXPECT_EQ(ansi(), c.named != 0 ? c.named : 819u) << PiNlWString::other(c.value);
  }
}

}  // namespace
