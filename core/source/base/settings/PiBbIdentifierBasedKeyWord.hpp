/*
 * Lets a settings object be described by name, component, target, scope and volatility, and adds
 * list handling to the attribute calls of PiAdConfiguration. Most operations come as a narrow and
 * a wide form, the wide one marked by a W suffix. The target can be given directly or as a
 * selector string, and appliesTo translates between the two.
 */
#pragma once
// A configuration object for one settings key of one component: the base of
// the settings classes. Lists are stored as one comma-joined string value.
#include <vector>

#include "base/settings/PiAdConfiguration.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiBbIdentifierBasedKeyWord : public PiAdConfiguration {
 public:
  // Returned by the add-item methods when the attribute already holds a value that is not a
  // string; that value is left as it was.
  static constexpr unsigned long kNotAString = 6002;

  PiBbIdentifierBasedKeyWord();
  // The selector is one of >>CURUSER, >>ALLUSERS or >>ALLUSERSWR; anything else gives the current
  // user.
  PiBbIdentifierBasedKeyWord(const PiNlString& name, const PiNlString& component, const PiNlString& selector,
                             TQZCF_SCOPE scope, unsigned long volatileFlag);
  PiBbIdentifierBasedKeyWord(const PiNlWString& name, const PiNlWString& component, const PiNlWString& selector,
                             TQZCF_SCOPE scope, unsigned long volatileFlag);
  PiBbIdentifierBasedKeyWord(const PiNlString& name, const PiNlString& component, TQZCF_TARGET target,
                             TQZCF_SCOPE scope, unsigned long volatileFlag);
  PiBbIdentifierBasedKeyWord(const PiNlWString& name, const PiNlWString& component, TQZCF_TARGET target,
                             TQZCF_SCOPE scope, unsigned long volatileFlag);
  PiBbIdentifierBasedKeyWord(const PiNlString& name, const PiNlString& component, TQZCF_TARGET target,
                             TQZCF_SCOPE scope, TQZCF_VOLATILITY volatility);
  PiBbIdentifierBasedKeyWord(const PiNlWString& name, const PiNlWString& component, TQZCF_TARGET target,
                             TQZCF_SCOPE scope, TQZCF_VOLATILITY volatility);
  PiBbIdentifierBasedKeyWord(const PiBbIdentifierBasedKeyWord& other);
  virtual ~PiBbIdentifierBasedKeyWord();

  PiNlString appliesTo() const;
  PiNlWString appliesToW() const;
  // Changes the target of an existing object; an unknown selector is ignored without an error.
  void appliesTo(const PiNlString& selector);
  void appliesToW(const PiNlWString& selector);

  int exists();
  // Scope comes before target here, unlike in the constructors.
  unsigned long clearAttribute(const char* attribute, TQZCF_SCOPE scope, TQZCF_TARGET target);
  unsigned long clearAttributeW(const wchar_t* attribute, TQZCF_SCOPE scope, TQZCF_TARGET target);

  // Replaces the contents of items rather than appending to them.
  void getAttributeList(const char* attribute, std::vector<PiNlString>& items);
  void getAttributeListW(const wchar_t* attribute, std::vector<PiNlWString>& items);
  unsigned long setAttributeList(const char* attribute, const std::vector<PiNlString>& items);
  unsigned long setAttributeListW(const wchar_t* attribute, const std::vector<PiNlWString>& items);
  // Rewrites the whole list, so a change made by another writer between the read and the write is
  // lost.
  unsigned long addAttributeListItem(const char* attribute, const PiNlString& item);
  unsigned long addAttributeListItemW(const wchar_t* attribute, const PiNlWString& item);

  // Needs no object, so it can split any comma-separated string.
  static void commalistToStringlist(const PiNlString& list, std::vector<PiNlString>& items);
  static void commalistToStringlistW(const PiNlWString& list, std::vector<PiNlWString>& items);
};
