#pragma once
// Password substitutes of host password levels 0 and 1: tokens, substitutes,
// verify tokens and protected passwords over single-block DES, from the
// 10-byte EBCDIC forms of the user ID and the password (blank-padded with
// 0x40). One object per computation; it wipes its key schedule when it goes.
#include <cstddef>
#include <cstdint>

#include "platform/export.hpp"

class TQZ_EXPORT PiSyDES {
 public:
  static constexpr std::size_t kBlockSize = 8;   // token, substitute, verify token, seeds, sequence number
  static constexpr std::size_t kTextSize = 10;   // EBCDIC user ID and password
  static constexpr std::size_t kMaxProtectedSize = 16;

  PiSyDES() = default;
  PiSyDES(const PiSyDES&) = delete;
  PiSyDES& operator=(const PiSyDES&) = delete;
  ~PiSyDES();

  // The 8-byte token of a user ID and a password.
  void generateToken(const unsigned char* userID, const unsigned char* password, unsigned char* token);

  // The substitute of the token for sequence number and seeds, and the verify
  // token a reply may echo. userID is the unfolded 10-byte form.
  void generatePasswordSubstitute(const unsigned char* userID, const unsigned char* token,
                                  const unsigned char* sequence, const unsigned char* clientSeed,
                                  const unsigned char* serverSeed, unsigned char* substitute,
                                  unsigned char* verifyToken);

  // A password (10 bytes) XORed with substitutes under the token of the other
  // password: 8 bytes, or 16 for a password of 9 or 10 characters. The
  // sequence number is advanced once per block; verifyToken receives the verify
  // token of the last substitute.
  void generateProtectedPassword(const unsigned char* userID, const unsigned char* password,
                                 const unsigned char* token, unsigned char* sequence,
                                 const unsigned char* clientSeed, const unsigned char* serverSeed,
                                 unsigned char* output, unsigned long* outputLength, unsigned char* verifyToken);

  static void xORSubstitutes(const unsigned char* a, const unsigned char* b, unsigned char* out);

  // Leading bytes that are not EBCDIC blanks, at most `maximum`.
  static unsigned long ebcdicStrLen(const unsigned char* text, unsigned long maximum);
  // Everything after the leading non-blank run becomes 0x40.
  static void leftJustifyString(unsigned char* text, unsigned long size);
  // Folds bytes 8 and 9 of a left-justified 10-byte user ID into bytes 0-7,
  // two bits a byte, when it has 9 or 10 characters; shorter ones stay as they are.
  static void foldUserID(unsigned char* userID);
  // 64-bit big-endian sum, modulo 2^64 (sum may be a or b).
  static void addStrings(const unsigned char* a, const unsigned char* b, unsigned char* sum);
  // Shifts `count` bytes left by one bit; the top bit falls off.
  static void lshiftString(unsigned char* bytes, unsigned long count);

  // FIPS 46 encryption of one 8-byte block; the parity bits of the key are ignored.
  void enc_des(const unsigned char* key, const unsigned char* data, unsigned char* out);

 private:
  // The key of an 8-byte password piece (shifted left one bit, XORed with 0xAA).
  void encryptUnderPassword(const unsigned char* piece, const unsigned char* data, unsigned char* out);
  void genkeys(const unsigned char* key);
  void encrypt(const unsigned char* data, unsigned char* out) const;
  std::uint64_t cipher(std::uint64_t block) const;
  static std::uint64_t bytesToBits(const unsigned char* bytes);
  static void bitsToBytes(std::uint64_t bits, unsigned char* bytes);

  std::uint64_t roundKeys_[16] = {};  // 48-bit subkeys, right-aligned
};
