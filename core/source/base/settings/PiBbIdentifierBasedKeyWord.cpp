/*
 * Turns selector strings, scopes and volatility flags into the state of a PiAdConfiguration
 * object, and stores lists of strings in single attributes. The selector constructors start from
 * fixed base values and then apply their arguments through setters, while the target constructors
 * hand theirs straight to the base. List reads fetch one string and split it at the commas; list
 * writes join the items and store the result. Adding an item is a read, an append and a write of
 * the whole list, so it relies on both halves using the same comma format.
 */
#include "base/settings/PiBbIdentifierBasedKeyWord.hpp"

#include "base/settings/registry_emulation.hpp"

namespace {

// Matches the selector exactly, including case and the leading >>. On an unknown selector it
// returns false and leaves target unassigned, so callers must test the result before using target.
bool selectorTarget(const std::wstring& selector, TQZCF_TARGET& target) {
  if (selector == L">>CURUSER") target = TQZCF_TARGET_CURRENT_USER;
  else if (selector == L">>ALLUSERS") target = TQZCF_TARGET_ALL_USERS;
  else if (selector == L">>ALLUSERSWR") target = TQZCF_TARGET_ALL_USERS_WRITABLE;
  else return false;
  return true;
}

// The selector constructors store a concrete scope in the object, so TQZCF_SCOPE_OBJECT is
// replaced by the root scope; other scopes pass unchanged.
TQZCF_SCOPE plainScope(TQZCF_SCOPE scope) { return scope == TQZCF_SCOPE_OBJECT ? TQZCF_SCOPE_ROOT : scope; }

// Splits at each comma and keeps empty pieces: "a,,b" gives "a", "" and "b", and "a," gives "a"
// and "". Nothing is trimmed. One template serves narrow and wide strings, which is why the comma
// is cast to the string's own character type.
template <class S>
void splitList(const S& list, std::vector<S>& items) {
  items.clear();
  // Without this return, an empty list would come out of the loop as one empty item instead of no
  // items.
  if (list.empty()) return;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(static_cast<typename S::value_type>(','), start);
    if (comma == S::npos) {
      // No comma is left, so the rest of the string is the last item; this is the only way out of
      // the loop.
      items.push_back(S(list.substr(start)));
      return;
    }
    items.push_back(S(list.substr(start, comma - start)));
    start = comma + 1;
  }
}

}  // namespace

PiBbIdentifierBasedKeyWord::PiBbIdentifierBasedKeyWord() = default;

// The base starts as current user, root scope and non-volatile, and the body then replaces these.
// A selector that is not recognized therefore leaves the object on the current user.
PiBbIdentifierBasedKeyWord::PiBbIdentifierBasedKeyWord(const PiNlString& name, const PiNlString& component,
                                                       const PiNlString& selector, TQZCF_SCOPE scope,
                                                       unsigned long volatileFlag)
    : PiAdConfiguration(name.c_str(), component.c_str(), TQZCF_TARGET_CURRENT_USER, TQZCF_SCOPE_ROOT,
                        TQZCF_NON_VOLATILE) {
  appliesTo(selector);
  setScope(plainScope(scope));
  isVolatile(volatileFlag);
}

PiBbIdentifierBasedKeyWord::PiBbIdentifierBasedKeyWord(const PiNlWString& name, const PiNlWString& component,
                                                       const PiNlWString& selector, TQZCF_SCOPE scope,
                                                       unsigned long volatileFlag)
    : PiAdConfiguration(name.c_str(), component.c_str(), TQZCF_TARGET_CURRENT_USER, TQZCF_SCOPE_ROOT,
                        TQZCF_NON_VOLATILE) {
  appliesToW(selector);
  setScope(plainScope(scope));
  isVolatile(volatileFlag);
}

// Here the target and scope go to the base as given, without the plainScope mapping; only the
// volatility is set afterwards, from the numeric flag.
PiBbIdentifierBasedKeyWord::PiBbIdentifierBasedKeyWord(const PiNlString& name, const PiNlString& component,
                                                       TQZCF_TARGET target, TQZCF_SCOPE scope,
                                                       unsigned long volatileFlag)
    : PiAdConfiguration(name.c_str(), component.c_str(), target, scope, TQZCF_NON_VOLATILE) {
  isVolatile(volatileFlag);
}

PiBbIdentifierBasedKeyWord::PiBbIdentifierBasedKeyWord(const PiNlWString& name, const PiNlWString& component,
                                                       TQZCF_TARGET target, TQZCF_SCOPE scope,
                                                       unsigned long volatileFlag)
    : PiAdConfiguration(name.c_str(), component.c_str(), target, scope, TQZCF_NON_VOLATILE) {
  isVolatile(volatileFlag);
}

PiBbIdentifierBasedKeyWord::PiBbIdentifierBasedKeyWord(const PiNlString& name, const PiNlString& component,
                                                       TQZCF_TARGET target, TQZCF_SCOPE scope,
                                                       TQZCF_VOLATILITY volatility)
    : PiAdConfiguration(name.c_str(), component.c_str(), target, scope, volatility) {}

PiBbIdentifierBasedKeyWord::PiBbIdentifierBasedKeyWord(const PiNlWString& name, const PiNlWString& component,
                                                       TQZCF_TARGET target, TQZCF_SCOPE scope,
                                                       TQZCF_VOLATILITY volatility)
    : PiAdConfiguration(name.c_str(), component.c_str(), target, scope, volatility) {}

PiBbIdentifierBasedKeyWord::PiBbIdentifierBasedKeyWord(const PiBbIdentifierBasedKeyWord& other) = default;

PiBbIdentifierBasedKeyWord::~PiBbIdentifierBasedKeyWord() = default;

PiNlWString PiBbIdentifierBasedKeyWord::appliesToW() const {
  switch (getTarget()) {
    case TQZCF_TARGET_CURRENT_USER: return L">>CURUSER";
    case TQZCF_TARGET_ALL_USERS: return L">>ALLUSERS";
    // Any target other than the two above is reported as >>ALLUSERSWR, so the result is never
    // empty.
    default: return L">>ALLUSERSWR";
  }
}

PiNlString PiBbIdentifierBasedKeyWord::appliesTo() const { return PiNlWString::other(appliesToW().c_str()); }

void PiBbIdentifierBasedKeyWord::appliesToW(const PiNlWString& selector) {
  TQZCF_TARGET target;
  // The target is read only after a match; otherwise the object keeps the one it had.
  if (selectorTarget(selector, target)) setTarget(target);
}

void PiBbIdentifierBasedKeyWord::appliesTo(const PiNlString& selector) {
  appliesToW(PiNlString::other(selector.c_str()));
}

int PiBbIdentifierBasedKeyWord::exists() {
  // The qualified name is needed: the exists declared in this class hides the base overloads, so
  // an unqualified call with arguments would not compile.
  return PiAdConfiguration::exists(TQZCF_TARGET_OBJECT, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr);
}

unsigned long PiBbIdentifierBasedKeyWord::clearAttributeW(const wchar_t* attribute, TQZCF_SCOPE scope,
                                                          TQZCF_TARGET target) {
  // The base call takes target before scope, the reverse of this method's own parameters.
  return clearAttributeExW(attribute, target, scope, nullptr, nullptr, nullptr, nullptr);
}

unsigned long PiBbIdentifierBasedKeyWord::clearAttribute(const char* attribute, TQZCF_SCOPE scope,
                                                         TQZCF_TARGET target) {
  return clearAttributeEx(attribute, target, scope, nullptr, nullptr, nullptr, nullptr);
}

void PiBbIdentifierBasedKeyWord::getAttributeListW(const wchar_t* attribute, std::vector<PiNlWString>& items) {
  // The empty default makes an attribute with no configured value read as an empty list, since
  // splitList yields no items for an empty string.
  commalistToStringlistW(getAttributeW(attribute, L"", TQZCF_LOOKUP_CONFIGURED), items);
}

void PiBbIdentifierBasedKeyWord::getAttributeList(const char* attribute, std::vector<PiNlString>& items) {
  commalistToStringlist(getAttribute(attribute, "", TQZCF_LOOKUP_CONFIGURED), items);
}

// Items are joined without escaping, so an item must not contain a comma: "a,b" stored as one item
// is read back as two. An empty vector stores an empty string, which reads back as no items.
unsigned long PiBbIdentifierBasedKeyWord::setAttributeListW(const wchar_t* attribute,
                                                            const std::vector<PiNlWString>& items) {
  PiNlWString joined;
  for (size_t i = 0; i < items.size(); ++i) {
    // The separator goes before every item but the first, so no trailing comma is written that
    // would read back as an extra empty item.
    if (i) joined += L",";
    joined += items[i];
  }
  return setAttributeW(attribute, joined.c_str());
}

unsigned long PiBbIdentifierBasedKeyWord::setAttributeList(const char* attribute,
                                                           const std::vector<PiNlString>& items) {
  PiNlString joined;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) joined += ",";
    joined += items[i];
  }
  return setAttribute(attribute, joined.c_str());
}

unsigned long PiBbIdentifierBasedKeyWord::addAttributeListItemW(const wchar_t* attribute, const PiNlWString& item) {
  unsigned long type = 0;
  // An existing value of another type is refused before anything is written. When the type query
  // itself fails, the method goes on, and the new item is added to whatever the list read returns.
  if (getValTypeW(attribute, type) == 0 && type != tqz::winapi::REG_STRING_VALUE) return kNotAString;
  std::vector<PiNlWString> items;
  getAttributeListW(attribute, items);
  // The item goes to the end with no check for duplicates, so adding the same one twice stores it
  // twice.
  items.push_back(item);
  return setAttributeListW(attribute, items);
}

unsigned long PiBbIdentifierBasedKeyWord::addAttributeListItem(const char* attribute, const PiNlString& item) {
  PiNlWString wideAttribute = PiNlString::other(attribute ? attribute : "");
  // Goes through the wide method so that the type check exists only once; a null attribute is
  // passed on as null, not as an empty name.
  return addAttributeListItemW(attribute ? wideAttribute.c_str() : nullptr, PiNlString::other(item.c_str()));
}

void PiBbIdentifierBasedKeyWord::commalistToStringlist(const PiNlString& list, std::vector<PiNlString>& items) {
  splitList(list, items);
}

void PiBbIdentifierBasedKeyWord::commalistToStringlistW(const PiNlWString& list, std::vector<PiNlWString>& items) {
  splitList(list, items);
}
