#pragma once
// Password substitutes of host password levels 2 and 3: SHA-1 over the UTF-16
// (CCSID 13488) forms of the user ID and the password.
#include <cstddef>

#include "platform/export.hpp"
#include "security/hash_substitutes.hpp"

class TQZ_EXPORT PiSySHA1 {
 public:
  static constexpr unsigned long kCcsid = 13488;
  static constexpr std::size_t kTokenSize = 20;        // token, substitute, verify token, protected block
  static constexpr std::size_t kMaxProtectedSize = 260;  // a 256-byte password in 20-byte blocks

  PiSySHA1();
  PiSySHA1(const PiSySHA1&) = delete;
  PiSySHA1& operator=(const PiSySHA1&) = delete;
  ~PiSySHA1();

  // SHA-1 of the 20-byte user ID and the UTF-16 password (its first 256 bytes).
  unsigned generateToken(const unsigned char* userID, const unsigned char* password, unsigned long passwordLength,
                         unsigned char* token);
  unsigned generatePasswordSubstitute(const unsigned char* userID, const unsigned char* token,
                                      const unsigned char* sequence, const unsigned char* clientSeed,
                                      const unsigned char* serverSeed, unsigned char* substitute);
  unsigned generateVerifyToken(const unsigned char* token, const unsigned char* clientSeed,
                               const unsigned char* serverSeed, unsigned char* verifyToken);
  // Output: the password length rounded up to whole 20-byte blocks (room for
  // that much); the sequence number advances once per block.
  unsigned generateProtectedPassword(const unsigned char* userID, const unsigned char* password,
                                     unsigned long passwordLength, const unsigned char* token,
                                     unsigned char* sequence, const unsigned char* clientSeed,
                                     const unsigned char* serverSeed, unsigned char* output,
                                     unsigned long* outputLength);

  static void xORSubstitutes(const unsigned char* a, const unsigned char* b, unsigned char* out);
  static unsigned long trimBlanks(const unsigned char* text, unsigned long length);

  // Text to UTF-16: from CCSID 37, from the ANSI code page (3), from wide text (1234).
  unsigned convert_E2U(const unsigned char* source, unsigned long length, unsigned char* target,
                       unsigned long size, bool pad, unsigned long* written);
  unsigned convert_A2U(const unsigned char* source, unsigned long length, unsigned char* target,
                       unsigned long size, bool pad, unsigned long* written);
  unsigned convert_U2U(const unsigned char* source, unsigned long length, unsigned char* target,
                       unsigned long size, unsigned long* written);

  // The user ID and password forms the entry points start from.
  tqz::security::UnicodeConverters& converters() { return converters_; }

 private:
  tqz::security::UnicodeConverters converters_;
};
