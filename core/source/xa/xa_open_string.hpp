#pragma once
// The XA open string: "SYSTEM=name;UID=user;PWD="password";DATABASE=name;".
//
// The one tqzXA_addRMID hands out travels through the transaction manager,
// which may keep it in its own files. It is therefore sealed (authenticated
// encryption) with a key of the user's own, kept in the per-user product
// folder readable by that user only: no key built into the library can open
// it. xa_open takes a string that begins with "SYSTEM=" as it stands and
// unseals any other.
#include <string>

namespace tqz::xa {

constexpr const char* kSealedPrefix = "TQZXA1:";

struct OpenInfo {
  std::string system;
  std::string user;
  std::string password;
  std::string database;
  OpenInfo() = default;
  OpenInfo(const OpenInfo&) = delete;
  OpenInfo& operator=(const OpenInfo&) = delete;
  ~OpenInfo();
};

// The plain string of the fields; false when a field holds a character its
// place in the string cannot carry (";" in a name, a double quote in the
// password).
bool plainOpenString(const OpenInfo& info, std::string& out);

// Reads the fields in order, stopping at the first that does not match; a
// field longer than its limit (system and database 255, user 10, password
// 256) stops the reading before it. False when not even the system name is
// there.
bool parseOpenString(const std::string& text, OpenInfo& out);

// kSealedPrefix and the sealed bytes in base64url; false when the user's key
// cannot be had or made.
bool sealOpenString(const std::string& plain, std::string& out);
// False when the text is not a sealed string of this user's key.
bool unsealOpenString(const std::string& sealed, std::string& plain);

// The string as the trace may show it: the password of a plain string
// replaced by asterisks; a sealed string stands as it is.
std::string traceableOpenString(const char* info);

// base64url without padding, and back (false for a character outside it).
std::string toBase64Url(const std::string& bytes);
bool fromBase64Url(const std::string& text, std::string& bytes);

}  // namespace tqz::xa
