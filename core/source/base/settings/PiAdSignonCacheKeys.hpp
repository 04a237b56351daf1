#pragma once
// The keys of the per-user sign-on cache ("Time Stamps\<system>[\<user>]" of
// the "Communication" component's volatile section). The configuration code
// removes a system's record with the system, and the national-language code
// reads the host CCSID sign-on recorded; both stand below the security layer,
// whose password cache builds on this class.
//
// The records live in the process's memory (signon_cache_store.hpp), never
// in a settings file. A host CCSID that a sign-on recorded in an earlier
// process is found in the system's own settings ("CCSID" below the system
// in the current environment), where saving a signed-on system writes it.
#include "base/settings/PiBbIdentifierBasedKeyWord.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiAdSignonCacheKeys : public PiBbIdentifierBasedKeyWord {
 public:
  static constexpr unsigned long kNullArgument = 4014;
  static constexpr unsigned long kNoEntry = 4028;
  static constexpr unsigned long kInvalidName = 87;

  PiAdSignonCacheKeys();
  ~PiAdSignonCacheKeys() override;

  // "Time Stamps\" + system (+ "\" + user); empty for a null or empty system.
  PiNlWString buildKeyNameW(const wchar_t* system, const wchar_t* user) const;

  // Removes the system's record (or the user's, when given) with everything
  // below it. A name holding "\" names no single record and gives 87.
  unsigned long removeEntry(const char* system, const char* user);
  unsigned long removeEntryW(const wchar_t* system, const wchar_t* user);

  // The "Host CCSID" kept for a system; a null or empty system means the
  // default system of the active environment. Without a record of this
  // process, the CCSID saved with the system's settings (4028 when none).
  unsigned long getHostCCSID(const char* system, unsigned long* ccsid);
  unsigned long getHostCCSIDW(const wchar_t* system, unsigned long* ccsid);
};
