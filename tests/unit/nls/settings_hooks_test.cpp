// The national-language code reads the user's and all users' NLS settings and
// raises its numbered messages through the service messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/settings/PiCfStorage.hpp"
#include "base/service/PiSvMessage.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/charset_names.hpp"
#include "nls/nls_services.hpp"
#include "platform/build_config.hpp"
#include "support/message_files.hpp"
#include "support/test_support.hpp"

namespace {

const wchar_t kUserKey[] = L"Software\\QEV\\Quenlar Express\\CurrentVersion\\NLS";

void storeUserString(const wchar_t* name, const wchar_t* value) {
  PiCfStorage store;
  ASSERT_EQ(store.writeStringToStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, name, value, TQZCF_NON_VOLATILE),
            0u);
}

TEST(NlsSettingsHooks, CodesetPairsOverrideTheCharsetName) {
  storeUserString(L"CCSID-CODESET", L"819,ISO-8859-15");
  EXPECT_STREQ(PiNlCcsidToChset(819), "ISO-8859-15");
  EXPECT_EQ(PiNlChsetToCcsid("ISO-8859-15"), 819u);
}

TEST(NlsSettingsHooks, AllUsersCcsidOverrideListIsRead) {
  // The all-users list lives in the machine settings file below the install folder.
  const std::string etc = tqz::platform::installDir() + "/etc";
  std::filesystem::create_directories(etc);
  tqztest::writeFile(etc + "/tqz_defaultprefs.ini",
                     "[TQZ_MACHINE\\Software\\QEV\\Quenlar\\CurrentVersion\\NLS]\n"
                     "CCSID-OverRide=attr_str:37,1140\n");
  std::vector<std::wstring> list = tqz::nls::ccsidOverrideList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], L"37");
  EXPECT_EQ(PiNlCodePage::overrideCCSID(37), 1140u);
  EXPECT_EQ(PiNlCodePage::overrideCCSID(500), 500u);
}

TEST(NlsSettingsHooks, BidiTransformUnsetIsStoredAsOffAndOverridesWin) {
  storeUserString(L"BIDI Transform Override", L"420,1,424,0");
  EXPECT_TRUE(isBidiTransformWanted(420));
  EXPECT_FALSE(isBidiTransformWanted(424));
  EXPECT_FALSE(isBidiTransformWanted(1255));  // no override, setting unset -> 0
  PiCfStorage store;
  unsigned long stored = 12345;
  EXPECT_EQ(store.readIntFromStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, L"Bidi Transform", stored), 0u);
  EXPECT_EQ(stored, 0u);
}

TEST(NlsSettingsHooks, NumberedMessageReachesTheCallersMessageAndTheList) {
  tqztest::installMessageFiles();
  PiSvMessage::clearMessageList();
  PiSvMessage message;
  tqz::nls::logMessage(&message, 2001, tqz::nls::kError, {"37", "4242"});
  EXPECT_EQ(message.getMessagePrefix(), L"TQZNL2001");
  EXPECT_NE(message.getText().find(L"4242"), std::wstring::npos);
  EXPECT_EQ(message.getMessageClass(), PiSvMessage::Error);
  EXPECT_FALSE(PiSvMessage::getMessageList().empty());
  // An error handle that names no message gives none back, and the list is emptied.
  EXPECT_EQ(tqz::nls::initMessage(0), nullptr);
  EXPECT_TRUE(PiSvMessage::getMessageList().empty());
}

}  // namespace
