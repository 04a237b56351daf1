/*
 * Reads the two scrambling keys from the settings, each on its own, so a configured mask can go
 * together with the default adder. readKey puts the default in place first, and parseScrambleKey
 * overwrites it only when the whole value is good, so the caller gets a complete key in either
 * case. No key is kept here between calls; ScrambleKeys wipes its copy when it is destroyed.
 */
#include "xa/xa_scramble_keys.hpp"

#include <cstring>
#include <cwchar>

#include "base/settings/PiAdConfiguration.hpp"
#include "platform/secret_wipe.hpp"
#include "xa/xa_trace.hpp"

namespace tqz::xa {
namespace {

constexpr wchar_t kComponent[] = L"XA";
constexpr wchar_t kMaskValue[] = L"ScrambleMask";
constexpr wchar_t kAdderValue[] = L"ScrambleAdder";
// "QRHZNDK4" and hex 5c2e9b13a47f0d68.
constexpr unsigned char kDefaultMask[kScrambleKeySize] = {'Q', 'R', 'H', 'Z', 'N', 'D', 'K', '4'};
constexpr unsigned char kDefaultAdder[kScrambleKeySize] = {0x5c, 0x2e, 0x9b, 0x13, 0xa4, 0x7f, 0x0d, 0x68};

// Gives 0 to 15, or -1 for any other character, so the caller can test the sign before it combines
// two digits.
int hexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The user's value, else the machine file's; false when neither is set.
bool configured(const wchar_t* value, PiNlWString& out) {
  PiAdConfiguration config;
  for (TQZCF_TARGET target : {TQZCF_TARGET_CURRENT_USER, TQZCF_TARGET_ALL_USERS}) {
    // Reset for each target, so that an answer from the first cannot count for the second.
    TQZCF_LOCATION location = TQZCF_LOCATION_DEFAULT;
    out = config.getAttributeExW(location, value, L"", TQZCF_LOOKUP_CONFIGURED, TQZCF_SCOPE_COMPONENT, nullptr,
                                 kComponent, nullptr, nullptr, target, TQZCF_NON_VOLATILE);
    // The location decides, not the text: a malformed user value ends the search too, and readKey
    // then keeps the default without asking the machine file.
    if (location == TQZCF_LOCATION_CONFIGURED) return true;
  }
  return false;
}

void readKey(const wchar_t* value, const char* name, const unsigned char* fallback,
             unsigned char out[kScrambleKeySize]) {
  std::memcpy(out, fallback, kScrambleKeySize);
  PiNlWString text;
  if (!configured(value, text)) return;
  // The value itself stays out of the trace: it is a key.
  if (!parseScrambleKey(text.c_str(), out))
    trace("XA:setting " + std::string(name) + " is not 16 hex digits; the default is used");
  tqz::platform::wipeSecret(text);
}

}  // namespace

ScrambleKeys::~ScrambleKeys() {
  tqz::platform::wipeSecret(mask, sizeof mask);
  tqz::platform::wipeSecret(adder, sizeof adder);
}

bool parseScrambleKey(const wchar_t* text, unsigned char out[kScrambleKeySize]) {
  if (text == nullptr || std::wcslen(text) != 2 * kScrambleKeySize) return false;
  unsigned char bytes[kScrambleKeySize];
  for (std::size_t i = 0; i < kScrambleKeySize; ++i) {
    const int high = hexDigit(text[2 * i]);
    const int low = hexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // For "3a" the digits are 3 and 10, which gives 3 * 16 + 10 = 58.
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
  std::memcpy(out, bytes, sizeof bytes);
  tqz::platform::wipeSecret(bytes, sizeof bytes);
  return true;
}

void readScrambleKeys(ScrambleKeys& out) {
  readKey(kMaskValue, "ScrambleMask", kDefaultMask, out.mask);
  readKey(kAdderValue, "ScrambleAdder", kDefaultAdder, out.adder);
}

}  // namespace tqz::xa
