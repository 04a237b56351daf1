#pragma once
// What host password levels 2-3 (SHA-1) and 4 (SHA-512) share: the
// substitute, the verify token and the protected password have one shape over
// two hashes, and both take their user ID and passwords as UTF-16 big-endian
// text made by converters of the national-language layer.
#include <cstddef>
#include <initializer_list>

#include "nls/PiNlConverter.hpp"
#include "platform/hash.hpp"

namespace tqz::security {

constexpr std::size_t kSeedSize = 8;              // client seed, server seed, sequence number
constexpr std::size_t kUnicodeUserIDSize = 20;    // ten UTF-16 units, blank-padded
constexpr std::size_t kMaxUnicodePassword = 512;  // what a password may take in UTF-16
constexpr std::size_t kMaxHashedPassword = 256;   // what of it a token uses

struct HashScheme {
  std::size_t size;  // of the hash, the token and each protected block
  bool (*hash)(std::initializer_list<platform::ByteRange>, unsigned char*) noexcept;
};

extern const HashScheme kSha1Scheme;
extern const HashScheme kSha512Scheme;

// H(token, server seed, client seed, user ID, sequence number).
unsigned hashSubstitute(const HashScheme& scheme, const unsigned char* userID, const unsigned char* token,
                        const unsigned char* sequence, const unsigned char* clientSeed,
                        const unsigned char* serverSeed, unsigned char* substitute);

// H(token, server seed, client seed).
unsigned hashVerifyToken(const HashScheme& scheme, const unsigned char* token, const unsigned char* clientSeed,
                         const unsigned char* serverSeed, unsigned char* verifyToken);

// The password in blocks of the hash size, the last one completed with UTF-16
// blanks, each XORed with the substitute of the next sequence number.
unsigned hashProtectedPassword(const HashScheme& scheme, const unsigned char* userID, const unsigned char* password,
                               unsigned long passwordLength, const unsigned char* token, unsigned char* sequence,
                               const unsigned char* clientSeed, const unsigned char* serverSeed,
                               unsigned char* output, unsigned long* outputLength);

// The byte length without trailing U+0000, U+0020 and U+3000 units.
unsigned long trimUnicodeBlanks(const unsigned char* text, unsigned long length);

// Big-endian increment, modulo 2^64.
void nextSequence(unsigned char* sequence);

// The converters of one family, fetched from the shared cache: EBCDIC (37) and
// ANSI (3) text padded with UTF-16 blanks or not, and wide text (1234), all to
// UTF-16 big-endian of the family's CCSID.
class UnicodeConverters {
 public:
  explicit UnicodeConverters(unsigned long targetCcsid);

  // Each gives 0, or the converter's code; *written is what it wrote.
  unsigned fromEbcdic(const unsigned char* source, unsigned long length, unsigned char* target,
                      unsigned long size, bool pad, unsigned long* written);
  unsigned fromAnsi(const unsigned char* source, unsigned long length, unsigned char* target, unsigned long size,
                    bool pad, unsigned long* written);
  unsigned fromWide(const unsigned char* source, unsigned long length, unsigned char* target, unsigned long size,
                    unsigned long* written);

  // The 8-bit user ID through the ASCII-to-EBCDIC table (ten bytes at most)
  // into its 20-byte UTF-16 form. 8007 when the conversion fails.
  unsigned userID(const char* userID, unsigned char* out);
  // A password into UTF-16 (at most kMaxUnicodePassword bytes), trimmed;
  // 8007 when it does not convert or does not fit.
  unsigned widePassword(const wchar_t* password, unsigned char* out, unsigned long* length);
  unsigned ansiPassword(const char* password, unsigned char* out, unsigned long* length);

  PiNlConversionDetail& detail() { return detail_; }

 private:
  unsigned run(PiNlConverter* converter, const unsigned char* source, unsigned long length, unsigned char* target,
               unsigned long size, unsigned long* written);

  PiNlConversionDetail detail_;
  PiNlConverter* ebcdicPadded_;
  PiNlConverter* ebcdic_;
  PiNlConverter* ansiPadded_;
  PiNlConverter* ansi_;
  PiNlConverter* wide_;
};

}  // namespace tqz::security
