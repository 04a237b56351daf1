#pragma once
// Password substitutes of host password levels 2 and 3: SHA-1 over the UTF-16
// (CCSID 13488) forms of the user ID and the password.
#include <cstddef>

#include "platform/export.hpp"
#include "security/PiSyHashedLevel.hpp"

class TQZ_EXPORT PiSySHA1 : public PiSyHashedLevel {
 public:
  static constexpr unsigned long kCcsid = 13488;
  static constexpr std::size_t kTokenSize = 20;        // token, substitute, verify token, protected block
  static constexpr std::size_t kMaxProtectedSize = 260;  // a 256-byte password in 20-byte blocks

  PiSySHA1();
  ~PiSySHA1();

  // SHA-1 of the 20-byte user ID and the UTF-16 password (its first 256 bytes).
  unsigned generateToken(const unsigned char* userID, const unsigned char* password, unsigned long passwordLength,
                         unsigned char* token);

  static void xORSubstitutes(const unsigned char* a, const unsigned char* b, unsigned char* out);
};
