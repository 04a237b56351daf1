#pragma once
// Password substitutes of host password level 4: a PBKDF2-HMAC-SHA-512 token
// and SHA-512 substitutes over the UTF-16 (CCSID 1200) forms of the user ID
// and the password.
#include <cstddef>

#include "nls/PiNlConverter.hpp"
#include "platform/export.hpp"
#include "security/PiSyHashedLevel.hpp"

class TQZ_EXPORT PiSyLVL4 : public PiSyHashedLevel {
 public:
  static constexpr unsigned long kCcsid = 1200;
  static constexpr std::size_t kTokenSize = 64;          // token, substitute, verify token, protected block
  static constexpr std::size_t kMaxProtectedSize = 256;  // a 256-byte password in 64-byte blocks
  static constexpr std::size_t kSaltSize = 32;
  static constexpr unsigned kIterations = 10022;

  PiSyLVL4();
  ~PiSyLVL4();

  // PBKDF2-HMAC-SHA-512 of the password's UTF-8 form (from its first 256
  // UTF-16 bytes), salted with SHA-256 of the user ID and the password's last
  // four UTF-16 units (blank-filled when shorter).
  unsigned generateToken(const unsigned char* userID, const unsigned char* password, unsigned long passwordLength,
                         unsigned char* token);
  static void xORSubstitutes(const unsigned char* a, const unsigned char* b, unsigned char* out);

  // 0, or 8999 when libcrypto fails.
  static unsigned sha256(const unsigned char* data, unsigned long length, unsigned char* digest);
  static unsigned sha512(const unsigned char* data, unsigned long length, unsigned char* digest);
  // A 64-byte key.
  static unsigned pbkdf2_sha512(const unsigned char* password, unsigned long length, const unsigned char* salt,
                                unsigned long saltLength, unsigned rounds, unsigned char* key);

 private:
  PiNlConverter* utf8_;  // 1200 to 1208, for the key derivation's password
};
