// National-language settings: what the keywords read from the store, the
// bidirectional override table, the setters and the mandated values.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/settings/PiCfStorage.hpp"
#include "nls/PiNlKeyWord.hpp"
#include "settings_test_util.hpp"

namespace {

// The key under which the keywords look for the current user's values. Both helpers below use it,
// so they reach the same entries as the code under test.
const wchar_t kUserKey[] = L"Software\\QEV\\Quenlar Express\\CurrentVersion\\NLS";

// A failed ASSERT leaves only this helper; the test itself goes on and is reported as failed.
void storeUserText(const wchar_t* name, const wchar_t* value) {
  ASSERT_EQ(PiCfStorage().writeStringToStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, name, value,
                                                TQZCF_NON_VOLATILE),
            0u);
}

PiNlWString storedUserText(const wchar_t* name) {
  PiNlWString out;
  // The return code is not looked at, so a failed read shows up only as a text that does not
  // match.
  PiCfStorage().readStringFromStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, name, out);
  return out;
}

// Builds a list of CCSID and flag pairs in which odd positions get flag 1: pairs(3) is
// "1001,1,1002,0,1003,1".
std::wstring pairs(int count) {
  std::wstring list;
  for (int i = 1; i <= count; ++i) {
    if (!list.empty()) list += L",";
    list += std::to_wstring(1000 + i) + L"," + (i % 2 ? L"1" : L"0");
  }
  return list;
}

// Needs a store and a cache that no earlier test has filled, because values once read are kept for
// the whole process.
TEST(NlsKeyword, NothingStoredReadsAsDefaults) {
  PiNlKeyWord keyword;
  // 65535 stands for "nothing stored" and so stays distinct from a stored 0 or 1.
  EXPECT_EQ(keyword.getBidiTransform(), 65535);
  EXPECT_EQ(keyword.getAnsiCodePageOverrideW(), L"");
  EXPECT_EQ(keyword.getOemCodePageOverrideW(), L"");
  EXPECT_EQ(keyword.getEbcdicCcsidOverrideW(), L"");
  // A zero CCSID ends the table, so a zero in the first entry means an empty table.
  EXPECT_EQ(keyword.get_BIDI_CCSID_Array()[0].CCSID, 0u);
  bool transform = true;
  EXPECT_FALSE(keyword.overrideBIDITransform(420, transform));
  EXPECT_TRUE(PiNlKeyWordHKLM().getCCSIDOverRideListW().empty());
  EXPECT_EQ(keyword.getSystemCCSID("NOSUCHSYS"), 0u);
  EXPECT_EQ(keyword.getSystemCCSIDW(L"NOSUCHSYS"), 0u);
}

TEST(NlsKeyword, StoredValuesAreReadOnceAndKeptForTheProcess) {
  storeUserText(L"Ansi Codepage", L"1252");
  storeUserText(L"OEM Codepage", L"850");
  storeUserText(L"EBCDIC Codepage", L"273");
  ASSERT_EQ(PiCfStorage().writeIntToStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, L"Bidi Transform", 1,
                                             TQZCF_NON_VOLATILE),
            0u);
  // The values must be in the store before the keyword first reads them, since later changes to
  // the store are not picked up.
  PiNlKeyWord keyword;
  EXPECT_EQ(keyword.getAnsiCodePageOverrideW(), L"1252");
  EXPECT_EQ(keyword.getOemCodePageOverrideW(), L"850");
  EXPECT_EQ(keyword.getEbcdicCcsidOverrideW(), L"273");
  EXPECT_EQ(keyword.getBidiTransform(), 1);
  EXPECT_EQ(PiNlKeyWord::cachedOEM, "850");

  // Another process changes the store: this one keeps what it read.
  storeUserText(L"OEM Codepage", L"437");
  // Even a new object returns the old text, because the cache belongs to the process and not to
  // the object.
  EXPECT_EQ(PiNlKeyWord().getOemCodePageOverrideW(), L"850");
}

TEST(NlsKeyword, SettersChangeCacheAndStoreTogether) {
  PiNlKeyWord keyword;
  // Filling the cache first means the getters below can only return the new texts if the setters
  // changed the cache, not because of a late first read.
  keyword.fillTheCache();
  EXPECT_EQ(keyword.setOemCodePageOverrideW(L"437"), 0u);
  // The text is kept as given, in the cache and in the store, and is not turned into the decimal
  // 1252.
  EXPECT_EQ(keyword.setAnsiCodePageOverrideW(L"0x4E4"), 0u);
  EXPECT_EQ(keyword.SetEbcdicCcsidOverrideW(L"500"), 0u);
  EXPECT_EQ(keyword.setBidiTransform(0), 0u);
  EXPECT_EQ(keyword.setNationalLanguageVersionW(L"mri2929"), 0u);
  EXPECT_EQ(keyword.getOemCodePageOverrideW(), L"437");
  EXPECT_EQ(keyword.getAnsiCodePageOverrideW(), L"0x4E4");
  EXPECT_EQ(keyword.getEbcdicCcsidOverrideW(), L"500");
  EXPECT_EQ(keyword.getBidiTransform(), 0);
  EXPECT_EQ(keyword.getNLV(), "mri2929");
  EXPECT_EQ(storedUserText(L"OEM Codepage"), L"437");
  EXPECT_EQ(storedUserText(L"Ansi Codepage"), L"0x4E4");
  EXPECT_EQ(storedUserText(L"EBCDIC Codepage"), L"500");
  EXPECT_EQ(storedUserText(L"National Language Version"), L"mri2929");
  // Starts at 7 so that a read which leaves the variable alone cannot pass for the stored 0.
  unsigned long bidi = 7;
  EXPECT_EQ(PiCfStorage().readIntFromStorageW(TQZCF_TARGET_CURRENT_USER, kUserKey, L"Bidi Transform", bidi), 0u);
  EXPECT_EQ(bidi, 0u);
}

TEST(NlsKeyword, BidiOverridesAreTakenInWholePairs) {
  storeUserText(L"BIDI Transform Override", L"420,1,424,0");
  PiNlKeyWord keyword;
  const PiNlKeyWord::BidiOverride* table = keyword.get_BIDI_CCSID_Array();
  EXPECT_EQ(table[0].CCSID, 420u);
  EXPECT_TRUE(table[0].transform);
  EXPECT_EQ(table[1].CCSID, 424u);
  EXPECT_FALSE(table[1].transform);
  EXPECT_EQ(table[2].CCSID, 0u);
  // Before each successful lookup the variable holds the opposite of the expected flag, so the
  // lookup must really set it: true becomes false for 424, then false becomes true for 420.
  bool transform = true;
  EXPECT_TRUE(keyword.overrideBIDITransform(424, transform));
  EXPECT_FALSE(transform);
  EXPECT_TRUE(keyword.overrideBIDITransform(420, transform));
  EXPECT_TRUE(transform);
  EXPECT_FALSE(keyword.overrideBIDITransform(425, transform));
}

TEST(NlsKeyword, CcsidWithoutItsFlagEndsTheOverrideTable) {
  // The pair 420,1 is kept. The lone 424 is dropped, so entry 1 has the zero that ends the table.
  storeUserText(L"BIDI Transform Override", L"420,1,424");
  const PiNlKeyWord::BidiOverride* table = PiNlKeyWord().get_BIDI_CCSID_Array();
  EXPECT_EQ(table[0].CCSID, 420u);
  EXPECT_EQ(table[1].CCSID, 0u);
}

TEST(NlsKeyword, UnparsableItemsReadAsZeroAndFlagsOtherThanOneAsNo) {
  // "x12" reads as 0 and flag 2 counts as no. The later pairs are still stored, but a search stops
  // at the zero in entry 0, so 62211 is not found although its flag is 1.
  storeUserText(L"BIDI Transform Override", L"x12,1,803,2,62211,1");
  PiNlKeyWord keyword;
  const PiNlKeyWord::BidiOverride* table = keyword.get_BIDI_CCSID_Array();
  EXPECT_EQ(table[0].CCSID, 0u);  // and a zero CCSID ends every search
  EXPECT_EQ(table[1].CCSID, 803u);
  EXPECT_FALSE(table[1].transform);
  bool transform = false;
  EXPECT_FALSE(keyword.overrideBIDITransform(62211, transform));
}

TEST(NlsKeyword, OverrideTableHoldsAtMost43Pairs) {
  // Offers 50 pairs, of which the first 43 are kept: CCSIDs 1001 to 1043 in entries 0 to 42.
  storeUserText(L"BIDI Transform Override", pairs(50).c_str());
  PiNlKeyWord keyword;
  const PiNlKeyWord::BidiOverride* table = keyword.get_BIDI_CCSID_Array();
  for (int k = 0; k < 43; ++k) {
    EXPECT_EQ(table[k].CCSID, 1001u + k) << k;
    // Entry k holds pair k + 1, so the odd pairs with flag 1 are found at even indexes.
    EXPECT_EQ(table[k].transform, k % 2 == 0) << k;
  }
  // The entry behind the last pair must exist and be zero, since a search of a full table stops
  // there.
  EXPECT_EQ(table[43].CCSID, 0u);
  bool transform = false;
  // 1043 is the last CCSID that fits and 1044 the first one cut off.
  EXPECT_TRUE(keyword.overrideBIDITransform(1043, transform));
  EXPECT_FALSE(keyword.overrideBIDITransform(1044, transform));
}

TEST(NlsKeyword, MandatedValueCannotBeModified) {
  PiNlKeyWord keyword;
  EXPECT_TRUE(keyword.canModifyBidiTransform());
  // Mandated values of this keyword sit at "\NLS", with no root in front.
  ASSERT_EQ(PiCfStorage().writeIntToStorageW(TQZCF_TARGET_CURRENT_USER, L"\\NLS", L"Bidi Transform", 1,
                                             TQZCF_NON_VOLATILE),
            0u);
  // The same object answered true before the mandate was written, so the mandate is looked up on
  // each call and not cached. It locks only the value it names; the other four stay open to
  // change.
  EXPECT_FALSE(keyword.canModifyBidiTransform());
  EXPECT_TRUE(keyword.canModifyOemCodePageOverride());
  EXPECT_TRUE(keyword.canModifyAnsiCodePageOverride());
  EXPECT_TRUE(keyword.canModifyEbcdicCcsidOverride());
  EXPECT_TRUE(keyword.canModifyNationalLanguageVersion());
}

TEST(NlsKeyword, AllUsersOverrideListIsReadOnce) {
  // The all-users file is read-only to the library; an administrator writes it.
  const std::string section = "[TQZ_MACHINE\\Software\\QEV\\Quenlar\\CurrentVersion\\NLS]\n";
  // The all-users section lies under "Quenlar" without "Express", unlike the current user's key at
  // the top.
  tqztest::writeFile(settingstest::machineFile(), section + "CCSID-OverRide=attr_str:37,1140,273\n");
  const std::vector<PiNlWString>& list = PiNlKeyWordHKLM().getCCSIDOverRideListW();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], L"37");
  EXPECT_EQ(list[2], L"273");
  // The new one-item list is not seen: the size stays 3 because the first read is kept for the
  // process.
  tqztest::writeFile(settingstest::machineFile(), section + "CCSID-OverRide=attr_str:500\n");
  EXPECT_EQ(PiNlKeyWordHKLM().getCCSIDOverRideListW().size(), 3u);
}

TEST(NlsKeyword, LanguageVersionComesFromTheLocale) {
  setenv("LANG", "de_CH.UTF-8", 1);
  // The stored mri2928 differs from the version for de_CH, so the mri2939 below can only come from
  // LANG.
  storeUserText(L"National Language Version", L"mri2928");
  PiNlKeyWord keyword;
  EXPECT_EQ(keyword.getNLV(), "mri2939");
  EXPECT_EQ(keyword.getNLVW(), L"mri2939");
}

}  // namespace

namespace {

TEST(NlsKeyword, OverrideSetWhileAnotherThreadReadsItIsReadWhole) {
  // Setters and getters of the process-wide values run on any thread; a read
  // must see either the old or the new text, never a freed one.
  PiNlKeyWord keyword;
  // Loads the cache before the threads start, so that they compete over setting and reading and
  // not over the first load.
  keyword.fillTheCache();
  const PiNlWString shortText(L"850");
  // The two texts have 3 and 300 characters and share no digit, so a mixture of both would match
  // neither.
  const PiNlWString longText(std::wstring(300, L'7'));
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    PiNlKeyWord mine;
    while (!stop.load()) {
      // One copy is taken and then compared, so all three comparisons judge the same read. Empty
      // is allowed because the reader may run before the first setter.
      PiNlWString seen = mine.getOemCodePageOverrideW();
      ASSERT_TRUE(seen.empty() || seen == shortText || seen == longText);
    }
  });
  // Even rounds set the long text and odd ones the short text, so each call replaces a text of the
  // other length.
  for (int i = 0; i < 400; ++i) keyword.setOemCodePageOverrideW(i % 2 ? shortText : longText);
  // The reader loops until this flag is set, so it must come before the join, which would
  // otherwise wait forever.
  stop = true;
  reader.join();
}

}  // namespace
