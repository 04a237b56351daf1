#pragma once
// The TLS key-database settings of the current user: whether the default key
// database (and its stash file) in the per-user folder is used, or a key
// database file of the user's own choosing.
#include "base/settings/PiBbIdentifierBasedKeyWord.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiCoSSLConfig : public PiBbIdentifierBasedKeyWord {
 public:
  // setUserKeyDatabaseNameW: the name holds no ".kdb" / is too long.
  static constexpr unsigned long kNotAKeyDatabase = 2;
  static constexpr unsigned long kNameTooLong = 1;
  static constexpr std::size_t kMaxNameLength = 259;

  PiCoSSLConfig();
  ~PiCoSSLConfig() override;

  bool isDefaultKeyDatabaseEnabled();
  unsigned long enableDefaultKeyDatabase();
  unsigned long disableDefaultKeyDatabase();
  // False when an administrator mandates "UseDefaultKeyDatabase".
  bool canModifyKeyDatabase();

  // The per-user folder followed by "/tqzssldf.kdb" and "/tqzssldf.sth".
  PiNlWString getDefaultKeyDatabaseNameW();
  PiNlWString getDefaultStashFileNameW();

  PiNlWString getUserKeyDatabaseNameW();
  // 0; 2 when the name holds no ".kdb"; 1 when it is longer than 259
  // characters; 4014 for a null name; or the storage's code.
  unsigned long setUserKeyDatabaseNameW(const wchar_t* name);
  // The user's key database name with its ".kdb" replaced by ".sth" (the
  // name unchanged when it holds no ".kdb").
  PiNlWString getUserStashFileNameW();

  // The default pair when the default key database is enabled, else the
  // user's pair.
  void getKeyDatabaseNameW(PiNlWString& database, PiNlWString& stash);
};
