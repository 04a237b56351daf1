// Tokens, substitutes and protected passwords of host password levels 0 and 1.
#include "security/PiSyDES.hpp"

#include <cstring>

#include "platform/secret_wipe.hpp"

using tqz::platform::SecretBytes;

namespace {
constexpr unsigned char kBlank = 0x40;
constexpr unsigned char kOne[PiSyDES::kBlockSize] = {0, 0, 0, 0, 0, 0, 0, 1};
}  // namespace

// Counting stops at the first blank, so an embedded blank ends the text; with no blank the result
// is maximum.
unsigned long PiSyDES::ebcdicStrLen(const unsigned char* text, unsigned long maximum) {
  unsigned long n = 0;
  while (n < maximum && text[n] != kBlank) ++n;
  return n;
}

void PiSyDES::leftJustifyString(unsigned char* text, unsigned long size) {
  const unsigned long n = ebcdicStrLen(text, size);
  // Whatever followed an embedded blank is overwritten too, not moved up.
  std::memset(text + n, kBlank, size - n);
}

void PiSyDES::foldUserID(unsigned char* userID) {
  if (ebcdicStrLen(userID, kTextSize) < 9) return;
  const unsigned char b8 = userID[8];
  const unsigned char b9 = userID[9];
  // Pass i takes the i-th bit pair from the top of each extra byte and XORs it into the top two
  // bits of a target byte. With b8 = 0xC1 (11 00 00 01), bytes 0 to 3 are XORed with 0xC0, 0x00,
  // 0x00 and 0x40. For nine characters b9 is the blank 0x40, which still changes byte 4.
  for (int i = 0; i < 4; ++i) {
    userID[i] ^= static_cast<unsigned char>((b8 << (2 * i)) & 0xC0);
    userID[4 + i] ^= static_cast<unsigned char>((b9 << (2 * i)) & 0xC0);
  }
}

void PiSyDES::addStrings(const unsigned char* a, const unsigned char* b, unsigned char* sum) {
  unsigned carry = 0;
  // The last byte is the least significant, so the carry travels towards index 0: 0x00FF plus 1
  // gives 0x00 with carry 1, then 0x01. Both inputs are read at i before sum is written there,
  // which is what allows summing in place.
  for (std::size_t i = kBlockSize; i-- > 0;) {
    const unsigned s = static_cast<unsigned>(a[i]) + b[i] + carry;
    sum[i] = static_cast<unsigned char>(s);
    carry = s >> 8;
  }
}

void PiSyDES::lshiftString(unsigned char* bytes, unsigned long count) {
  for (unsigned long i = 0; i < count; ++i) {
    // Byte i + 1 still has its old value here, because the loop runs upwards; going down would
    // carry in a bit that had already been shifted.
    const unsigned char next = i + 1 < count ? bytes[i + 1] : 0;
    bytes[i] = static_cast<unsigned char>((bytes[i] << 1) | (next >> 7));
  }
}

void PiSyDES::xORSubstitutes(const unsigned char* a, const unsigned char* b, unsigned char* out) {
  for (std::size_t i = 0; i < kBlockSize; ++i) out[i] = a[i] ^ b[i];
}

void PiSyDES::encryptUnderPassword(const unsigned char* piece, const unsigned char* data, unsigned char* out) {
  SecretBytes<kBlockSize> key;
  std::memcpy(key.data(), piece, kBlockSize);
  // DES ignores the lowest bit of each key byte. The shift moves the seven low bits of every
  // password byte into the positions that count, and its top bit into an ignored one. A blank
  // followed by a blank turns from 0x40 into 0x80, and into 0x2A after the XOR.
  lshiftString(key.data(), kBlockSize);
  for (std::size_t i = 0; i < kBlockSize; ++i) key[i] ^= 0xAA;
  enc_des(key.data(), data, out);
}

void PiSyDES::generateToken(const unsigned char* userID, const unsigned char* password, unsigned char* token) {
  SecretBytes<kTextSize> user;
  std::memcpy(user.data(), userID, kTextSize);
  leftJustifyString(user.data(), kTextSize);
  // Folding works on a copy and needs the justified form: it tests the length up to the first
  // blank. The caller's user ID stays unfolded, as generatePasswordSubstitute expects it.
  foldUserID(user.data());

  SecretBytes<kTextSize> pwd;
  std::memcpy(pwd.data(), password, kTextSize);
  leftJustifyString(pwd.data(), kTextSize);
  // Up to eight characters need one key, and its piece is already filled with blanks by the
  // justification.
  if (ebcdicStrLen(pwd.data(), kTextSize) <= 8) {
    encryptUnderPassword(pwd.data(), user.data(), token);
    return;
  }
  // Nine or ten characters: the second key is made of the last two (the
  // tenth a blank for nine) and six blanks.
  SecretBytes<kBlockSize> second, first, tail;
  std::memset(second.data(), kBlank, kBlockSize);
  second[0] = pwd[8];
  second[1] = pwd[9];
  encryptUnderPassword(pwd.data(), user.data(), first.data());
  encryptUnderPassword(second.data(), user.data(), tail.data());
  xORSubstitutes(first.data(), tail.data(), token);
}

void PiSyDES::generatePasswordSubstitute(const unsigned char* userID, const unsigned char* token,
                                         const unsigned char* sequence, const unsigned char* clientSeed,
                                         const unsigned char* serverSeed, unsigned char* substitute,
                                         unsigned char* verifyToken) {
  // Every encrypt call below uses the key schedule made from the token here, so this has to come
  // first.
  genkeys(token);
  SecretBytes<kBlockSize> r, r1, r2, r3, r4, work;
  addStrings(serverSeed, sequence, r.data());
  encrypt(r.data(), r1.data());
  // From here on each block is mixed with the previous result before it is encrypted, so the order
  // of the steps is part of the result. work can be input and output at once, since the XOR goes
  // byte by byte.
  xORSubstitutes(r1.data(), clientSeed, work.data());
  encrypt(work.data(), r2.data());

  xORSubstitutes(userID, r.data(), work.data());
  xORSubstitutes(work.data(), r2.data(), work.data());
  encrypt(work.data(), r3.data());

  SecretBytes<kBlockSize> rest;
  std::memset(rest.data(), kBlank, kBlockSize);
  // The user ID's last two bytes do not fit the first block; six blanks fill up their own.
  rest[0] = userID[8];
  rest[1] = userID[9];
  xORSubstitutes(rest.data(), r.data(), work.data());
  xORSubstitutes(work.data(), r3.data(), work.data());
  encrypt(work.data(), r4.data());

  xORSubstitutes(r4.data(), sequence, work.data());
  encrypt(work.data(), substitute);
  // r2 depends on the token, the seeds and the sequence number, but not on the user ID.
  std::memcpy(verifyToken, r2.data(), kBlockSize);
}

void PiSyDES::generateProtectedPassword(const unsigned char* userID, const unsigned char* password,
                                        const unsigned char* token, unsigned char* sequence,
                                        const unsigned char* clientSeed, const unsigned char* serverSeed,
                                        unsigned char* output, unsigned long* outputLength,
                                        unsigned char* verifyToken) {
  *outputLength = 0;
  SecretBytes<kBlockSize> z;
  // The caller's sequence number is changed in place, before its first use: starting at 5, the
  // first block uses 6, a second one 7, and the caller is left with the last number used.
  addStrings(sequence, kOne, sequence);
  generatePasswordSubstitute(userID, token, sequence, clientSeed, serverSeed, z.data(), verifyToken);
  xORSubstitutes(password, z.data(), output);
  if (ebcdicStrLen(password, kTextSize) < 9) {
    *outputLength = kBlockSize;
    return;
  }
  // A new sequence number gives the second block its own substitute. The verify token of the first
  // block is overwritten.
  addStrings(sequence, kOne, sequence);
  generatePasswordSubstitute(userID, token, sequence, clientSeed, serverSeed, z.data(), verifyToken);
  output[8] = password[8] ^ z[0];
  output[9] = password[9] ^ z[1];
  // Only two password bytes are left, so bytes 10 to 15 of the output carry blanks under the
  // substitute.
  for (std::size_t i = 2; i < kBlockSize; ++i) output[8 + i] = z[i] ^ kBlank;
  *outputLength = 2 * kBlockSize;
}
