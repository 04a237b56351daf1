// The TLS key-database settings, under the component "Secure Sockets" of the
// current user.
#include "comm/PiCoSSLConfig.hpp"

#include <string>

#include "base/settings/PiBbProduct.hpp"
#include "platform/return_codes.hpp"

namespace {

constexpr wchar_t kUseDefault[] = L"UseDefaultKeyDatabase";
constexpr wchar_t kDatabaseName[] = L"KeyDatabaseName";
constexpr wchar_t kDatabaseExtension[] = L".kdb";
constexpr wchar_t kStashExtension[] = L".sth";

// Where a name holds its ".kdb": the last one, so that a folder whose name
// holds the text is not taken for the file's extension.
std::wstring::size_type findExtension(const std::wstring& name) { return name.rfind(kDatabaseExtension); }

// The file argument must bring its own leading slash, because it is appended to the folder as it
// stands.
PiNlWString inUserFolder(const wchar_t* file) {
  PiNlWString path = PiNlString::other(PiBbProduct::getUserProductPath().c_str());
  path += file;
  return path;
}

}  // namespace

PiCoSSLConfig::PiCoSSLConfig()
    : PiBbIdentifierBasedKeyWord(PiNlWString(L""), PiNlWString(L"Secure Sockets"), PiNlWString(L">>CURUSER"),
                                 TQZCF_SCOPE_COMPONENT, 0) {}

PiCoSSLConfig::~PiCoSSLConfig() = default;

// The fallback of 1 means that a user who has never stored a choice gets the default key database.
bool PiCoSSLConfig::isDefaultKeyDatabaseEnabled() { return getIntAttributeW(kUseDefault, 1, TQZCF_LOOKUP_ALL) != 0; }

unsigned long PiCoSSLConfig::enableDefaultKeyDatabase() { return setIntAttributeW(kUseDefault, 1); }

unsigned long PiCoSSLConfig::disableDefaultKeyDatabase() { return setIntAttributeW(kUseDefault, 0); }

// Asks only about the switch, not about the database name: a result of 0 from the mandate query
// means the switch is free to change.
bool PiCoSSLConfig::canModifyKeyDatabase() {
  return attrIsMandatedExW(kUseDefault, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr, TQZCF_TARGET_OBJECT) ==
         0;
}

PiNlWString PiCoSSLConfig::getDefaultKeyDatabaseNameW() { return inUserFolder(L"/tqzssldf.kdb"); }

PiNlWString PiCoSSLConfig::getDefaultStashFileNameW() { return inUserFolder(L"/tqzssldf.sth"); }

PiNlWString PiCoSSLConfig::getUserKeyDatabaseNameW() { return getAttributeW(kDatabaseName, L"", TQZCF_LOOKUP_ALL); }

// Storing a name does not switch to it: getKeyDatabaseNameW goes on returning the default pair
// until disableDefaultKeyDatabase has stored 0.
unsigned long PiCoSSLConfig::setUserKeyDatabaseNameW(const wchar_t* name) {
  if (name == nullptr) return tqz::rc::kNullPointer;
  const std::wstring text(name);
  // The extension is tested before the length, so a name of 300 characters without ".kdb" gives
  // kNotAKeyDatabase, not kNameTooLong. The match is case-sensitive and accepts the text anywhere
  // in the name.
  if (findExtension(text) == std::wstring::npos) return kNotAKeyDatabase;
  if (text.size() > kMaxNameLength) return kNameTooLong;
  return setAttributeW(kDatabaseName, name);
}

// The stash name is derived from the stored database name at each call and has no setting of its
// own. For example, "/k.kdb/my.kdb" gives "/k.kdb/my.sth", and an unset name gives an empty one.
PiNlWString PiCoSSLConfig::getUserStashFileNameW() {
  PiNlWString name = getUserKeyDatabaseNameW();
  const std::wstring::size_type at = findExtension(name);
  if (at != std::wstring::npos) name.replace(at, std::char_traits<wchar_t>::length(kDatabaseExtension), kStashExtension);
  return name;
}

// Both names come from the same branch, so a default database is not paired with a user's stash
// file.
void PiCoSSLConfig::getKeyDatabaseNameW(PiNlWString& database, PiNlWString& stash) {
  if (isDefaultKeyDatabaseEnabled()) {
    database = getDefaultKeyDatabaseNameW();
    stash = getDefaultStashFileNameW();
  } else {
    database = getUserKeyDatabaseNameW();
    stash = getUserStashFileNameW();
  }
}
