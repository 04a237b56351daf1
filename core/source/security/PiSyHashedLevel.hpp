#pragma once
// What the password levels built on a hash (SHA-1 for levels 2-3, SHA-512
// for level 4) have in common: the substitute, the verify token and the
// protected password differ only by the hash, and the user ID and passwords
// reach both as UTF-16 big-endian text of the level's CCSID.
#include "platform/export.hpp"
#include "security/hash_substitutes.hpp"

class TQZ_EXPORT PiSyHashedLevel {
 public:
  PiSyHashedLevel(const PiSyHashedLevel&) = delete;
  PiSyHashedLevel& operator=(const PiSyHashedLevel&) = delete;

  unsigned generatePasswordSubstitute(const unsigned char* userID, const unsigned char* token,
                                      const unsigned char* sequence, const unsigned char* clientSeed,
                                      const unsigned char* serverSeed, unsigned char* substitute);
  unsigned generateVerifyToken(const unsigned char* token, const unsigned char* clientSeed,
                               const unsigned char* serverSeed, unsigned char* verifyToken);
  // Output: the password length rounded up to whole blocks of the hash size
  // (room for that much); the sequence number advances once per block.
  unsigned generateProtectedPassword(const unsigned char* userID, const unsigned char* password,
                                     unsigned long passwordLength, const unsigned char* token,
                                     unsigned char* sequence, const unsigned char* clientSeed,
                                     const unsigned char* serverSeed, unsigned char* output,
                                     unsigned long* outputLength);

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

 protected:
  PiSyHashedLevel(const tqz::security::HashScheme& scheme, unsigned long ccsid);
  ~PiSyHashedLevel();

  tqz::security::UnicodeConverters converters_;

 private:
  const tqz::security::HashScheme& scheme_;
};
