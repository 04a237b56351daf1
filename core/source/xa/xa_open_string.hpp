#pragma once
// The XA open string: "SYSTEM=name;UID=user;PWD="password";DATABASE=name;".
//
// The one tqzXA_addRMID hands out travels through the transaction manager,
// which may run as another user and keep it in its own files, so it goes out
// scrambled with the two keys of the settings (xa_scramble_keys.hpp) and
// with no NUL in it. xa_open takes a string that begins with "SYSTEM=" as it
// stands and unscrambles any other.
#include <string>

#include "xa/xa_scramble_keys.hpp"

namespace tqz::xa {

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

// Scrambles the plain string's bytes (no terminator) and escapes the NULs.
std::string scrambleOpenString(const std::string& plain, const ScrambleKeys& keys);
// The reverse; a string that was not scrambled with these keys gives bytes
// that parseOpenString refuses.
std::string unscrambleOpenString(const std::string& scrambled, const ScrambleKeys& keys);

// The string as the trace may show it: the password replaced by asterisks,
// in a scrambled string (unscrambled with the settings' keys) as well; a
// scrambled string that does not unscramble to an open string is not shown.
std::string traceableOpenString(const char* info);

}  // namespace tqz::xa
