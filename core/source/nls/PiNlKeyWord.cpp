/*
 * Loads national-language values once per process and answers later requests from static caches,
 * so all instances of a class share one set. The cached getters and the setters first run
 * fillTheCache, which checks validCache, takes a fill lock, checks again, loads and then publishes
 * with a release store. From then on valueLock guards the user values that setters can replace; a
 * setter updates the cache first and the store second. The CCSID table and the all-users list are
 * not changed after their fill and are read without a lock. overrideBIDITransform does not fill,
 * so something else must have done so before it.
 */
#include "nls/PiNlKeyWord.hpp"

#include <cwchar>
#include <mutex>

#include "nls/language.hpp"
#include "base/settings/PiAdSignonCacheKeys.hpp"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

namespace {

constexpr TQZCF_SCOPE kScopeComponent = TQZCF_SCOPE_COMPONENT;
constexpr unsigned long kReadFlags = TQZCF_LOOKUP_ALL;

constexpr wchar_t kBidiTransform[] = L"Bidi Transform";
constexpr wchar_t kBidiTransformOverride[] = L"BIDI Transform Override";
constexpr wchar_t kAnsiCodepage[] = L"Ansi Codepage";
constexpr wchar_t kOemCodepage[] = L"OEM Codepage";
constexpr wchar_t kEbcdicCodepage[] = L"EBCDIC Codepage";
constexpr wchar_t kNationalLanguageVersion[] = L"National Language Version";
constexpr wchar_t kCcsidOverride[] = L"CCSID-OverRide";

// Both fills run once. The user's values can still be changed afterwards by
// a setter on any thread, so every read and write of them after the fill
// holds valueLock: a reader sees the old or the new text, never a torn one.
std::mutex userFillLock;
std::mutex allUsersFillLock;
std::mutex valueLock;
const tqz::os::ForkHold userFillForFork(userFillLock);
const tqz::os::ForkHold allUsersFillForFork(allUsersFillLock);
const tqz::os::ForkHold valueForFork(valueLock);

template <typename T>
T readValue(const T& cached) {
  // The copy is made before hold is released, which is why the getters return by value and not a
  // reference into the cache.
  std::lock_guard<std::mutex> hold(valueLock);
  return cached;
}

// A decimal number; 0 when the text does not start with one.
std::uint32_t decimalItem(const PiNlWString& item) {
  // Parsing stops at the first character that does not belong to the number: "37x" gives 37. A 0
  // that lands in the CCSID column ends the override table for searches.
  return static_cast<std::uint32_t>(std::wcstol(item.c_str(), nullptr, 10));
}

}  // namespace

// The caches are never destroyed while the process ends (a call may read
// them then); the library's unload frees them.
std::atomic<bool> PiNlKeyWord::validCache{false};
std::int32_t PiNlKeyWord::cachedBIDI = PiNlKeyWord::kBidiNotSet;
PiNlString& PiNlKeyWord::cachedNLV = tqz::keep<PiNlString>();
PiNlWString& PiNlKeyWord::cachedNLVW = tqz::keep<PiNlWString>();
PiNlString& PiNlKeyWord::cachedANSI = tqz::keep<PiNlString>();
PiNlWString& PiNlKeyWord::cachedANSIW = tqz::keep<PiNlWString>();
PiNlString& PiNlKeyWord::cachedOEM = tqz::keep<PiNlString>();
PiNlWString& PiNlKeyWord::cachedOEMW = tqz::keep<PiNlWString>();
PiNlString& PiNlKeyWord::cachedEBCDIC = tqz::keep<PiNlString>();
PiNlWString& PiNlKeyWord::cachedEBCDICW = tqz::keep<PiNlWString>();
PiNlKeyWord::BidiOverride PiNlKeyWord::g_cachedOBT[PiNlKeyWord::kBidiOverrides] = {};

PiNlKeyWord::PiNlKeyWord()
    : PiBbIdentifierBasedKeyWord(PiNlWString(L""), PiNlWString(L"NLS"), PiNlWString(L">>CURUSER"), kScopeComponent,
                                 0) {}

PiNlKeyWord::~PiNlKeyWord() = default;

void PiNlKeyWord::fillTheCache() {
  if (validCache.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(userFillLock);
  // A thread that waited for the lock may find the work done. Filling again would overwrite values
  // that a setter has changed since. A relaxed load is enough because the lock already orders it.
  if (validCache.load(std::memory_order_relaxed)) return;

  cachedBIDI = static_cast<std::int32_t>(getIntAttributeW(kBidiTransform, kBidiNotSet, kReadFlags));

  char nlv[8];
  // The language version is taken from the locale; this fill does not read
  // kNationalLanguageVersion.
  tqz::nls::localeToNlv(nlv);
  cachedNLV = PiNlString(nlv);
  cachedNLVW = PiNlString::other(nlv);

  // The wide text is what the store delivers, and the narrow one is converted from it, so both
  // forms start from the same value. The OEM and EBCDIC pairs work alike.
  cachedANSIW = getAttributeW(kAnsiCodepage, L"", kReadFlags);
  cachedANSI = PiNlWString::other(cachedANSIW.c_str());
  cachedOEMW = getAttributeW(kOemCodepage, L"", kReadFlags);
  cachedOEM = PiNlWString::other(cachedOEMW.c_str());
  cachedEBCDICW = getAttributeW(kEbcdicCodepage, L"", kReadFlags);
  cachedEBCDIC = PiNlWString::other(cachedEBCDICW.c_str());

  fillBidiOverrides();
  // Must stay last: it pairs with the acquire load at the top, so a thread that sees true also
  // sees the values written above without taking userFillLock.
  validCache.store(true, std::memory_order_release);
}

// The list alternates CCSID and flag: items 37, 1, 500, 0 give entry 0 = {37, true} and entry 1 =
// {500, false}. With five items the loop stops at k = 2, because 2 * 2 + 1 = 5 is not below 5.
void PiNlKeyWord::fillBidiOverrides() {
  std::vector<PiNlWString> items;
  getAttributeListW(kBidiTransformOverride, items);
  // Only whole pairs are taken: a CCSID without its flag ends the table.
  for (std::size_t k = 0; k < static_cast<std::size_t>(kBidiPairsRead) && 2 * k + 1 < items.size(); ++k) {
    g_cachedOBT[k].CCSID = decimalItem(items[2 * k]);
    // Only the number 1 switches the transform on; 0, 2 or text without a number give false.
    g_cachedOBT[k].transform = decimalItem(items[2 * k + 1]) == 1;
  }
}

PiNlString PiNlKeyWord::getNLV() {
  fillTheCache();
  return readValue(cachedNLV);
}

PiNlWString PiNlKeyWord::getNLVW() {
  fillTheCache();
  return readValue(cachedNLVW);
}

PiNlString PiNlKeyWord::getNationalLanguageVersion() {
  char buffer[256];
  tqz::nls::langGet(nullptr, buffer, sizeof buffer);
  return PiNlString(buffer);
}

PiNlWString PiNlKeyWord::getNationalLanguageVersionW() {
  wchar_t buffer[256];
  tqz::nls::langGetW(nullptr, buffer, 256);
  return PiNlWString(buffer);
}

unsigned long PiNlKeyWord::setNationalLanguageVersionW(const PiNlWString& nlv) {
  // The fill has to come first: one that ran after the assignment below would replace the new text
  // with the locale's.
  fillTheCache();
  {
    std::lock_guard<std::mutex> hold(valueLock);
    cachedNLVW = nlv;
    cachedNLV = PiNlWString::other(nlv.c_str());
  }
  return setAttributeW(kNationalLanguageVersion, nlv.c_str());
}

PiNlWString PiNlKeyWord::getAnsiCodePageOverrideW() {
  fillTheCache();
  return readValue(cachedANSIW);
}

PiNlWString PiNlKeyWord::getOemCodePageOverrideW() {
  fillTheCache();
  return readValue(cachedOEMW);
}

PiNlWString PiNlKeyWord::getEbcdicCcsidOverrideW() {
  fillTheCache();
  return readValue(cachedEBCDICW);
}

unsigned long PiNlKeyWord::setAnsiCodePageOverrideW(const PiNlWString& value) {
  fillTheCache();
  {
    std::lock_guard<std::mutex> hold(valueLock);
    cachedANSIW = value;
    cachedANSI = PiNlWString::other(value.c_str());
  }
  // Runs after the block has released valueLock, so readers of the cache do not wait for the
  // store. The caller gets the store's result; the cache has taken the new value by then.
  return setAttributeW(kAnsiCodepage, value.c_str());
}

unsigned long PiNlKeyWord::setOemCodePageOverrideW(const PiNlWString& value) {
  fillTheCache();
  {
    std::lock_guard<std::mutex> hold(valueLock);
    cachedOEMW = value;
    cachedOEM = PiNlWString::other(value.c_str());
  }
  return setAttributeW(kOemCodepage, value.c_str());
}

unsigned long PiNlKeyWord::SetEbcdicCcsidOverrideW(const PiNlWString& value) {
  fillTheCache();
  {
    std::lock_guard<std::mutex> hold(valueLock);
    cachedEBCDICW = value;
    cachedEBCDIC = PiNlWString::other(value.c_str());
  }
  return setAttributeW(kEbcdicCodepage, value.c_str());
}

std::int32_t PiNlKeyWord::getBidiTransform() {
  fillTheCache();
  return readValue(cachedBIDI);
}

unsigned long PiNlKeyWord::setBidiTransform(int value) {
  fillTheCache();
  {
    std::lock_guard<std::mutex> hold(valueLock);
    cachedBIDI = value;
  }
  return setIntAttributeW(kBidiTransform, value);
}

// Points into the shared static table, not at a copy. At most 43 of its 44 entries are filled, so
// a caller can walk it until it meets CCSID 0.
const PiNlKeyWord::BidiOverride* PiNlKeyWord::get_BIDI_CCSID_Array() {
  fillTheCache();
  return g_cachedOBT;
}

// If a CCSID is listed twice, the first entry wins. transform is left untouched when the result is
// false.
bool PiNlKeyWord::overrideBIDITransform(unsigned long CCSID, bool& transform) {
  for (int k = 0; k < kBidiPairsRead; ++k) {
    // Unfilled entries are zero, so the search can stop here. It also means that asking for CCSID
    // 0 gives false.
    if (g_cachedOBT[k].CCSID == 0) return false;
    if (g_cachedOBT[k].CCSID == CCSID) {
      transform = g_cachedOBT[k].transform;
      return true;
    }
  }
  return false;
}

// A value counts as changeable exactly when the mandate query answers 0; any other result gives
// false.
bool PiNlKeyWord::canModify(const wchar_t* value) {
  return attrIsMandatedExW(value, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr, TQZCF_TARGET_OBJECT) == 0;
}

bool PiNlKeyWord::canModifyNationalLanguageVersion() { return canModify(kNationalLanguageVersion); }
bool PiNlKeyWord::canModifyAnsiCodePageOverride() { return canModify(kAnsiCodepage); }
bool PiNlKeyWord::canModifyOemCodePageOverride() { return canModify(kOemCodepage); }
bool PiNlKeyWord::canModifyEbcdicCcsidOverride() { return canModify(kEbcdicCodepage); }
bool PiNlKeyWord::canModifyBidiTransform() { return canModify(kBidiTransform); }

unsigned long PiNlKeyWord::getSystemCCSID(const char* system) {
  unsigned long ccsid = 0;
  // A lookup result other than 0 is reported as CCSID 0, whatever ccsid holds by then.
  return PiAdSignonCacheKeys().getHostCCSID(system, &ccsid) == 0 ? ccsid : 0;
}

unsigned long PiNlKeyWord::getSystemCCSIDW(const wchar_t* system) {
  unsigned long ccsid = 0;
  return PiAdSignonCacheKeys().getHostCCSIDW(system, &ccsid) == 0 ? ccsid : 0;
}

PiNlKeyWord& pinlkeyword() {
  // The local static is initialised on the first call, and only once even when several threads
  // arrive together.
  static PiNlKeyWord& keyword = tqz::keep<PiNlKeyWord>();
  return keyword;
}

// Separate from PiNlKeyWord::validCache, so either set can be filled without the other.
std::atomic<bool> PiNlKeyWordHKLM::validCache{false};
std::vector<PiNlWString>& PiNlKeyWordHKLM::cachedOverrideCcsidW = tqz::keep<std::vector<PiNlWString>>();

PiNlKeyWordHKLM::PiNlKeyWordHKLM()
    : PiBbIdentifierBasedKeyWord(PiNlWString(L""), PiNlWString(L"NLS"), PiNlWString(L">>ALLUSERS"),
                                 kScopeComponent, 0) {}

PiNlKeyWordHKLM::~PiNlKeyWordHKLM() = default;

void PiNlKeyWordHKLM::fillTheCache() {
  if (validCache.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(allUsersFillLock);
  if (validCache.load(std::memory_order_relaxed)) return;
  getAttributeListW(kCcsidOverride, cachedOverrideCcsidW);
  validCache.store(true, std::memory_order_release);
}

// The reference can be read without a lock because the list is written only during the fill,
// before validCache is published.
const std::vector<PiNlWString>& PiNlKeyWordHKLM::getCCSIDOverRideListW() {
  fillTheCache();
  return cachedOverrideCcsidW;
}
