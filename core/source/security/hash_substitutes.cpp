/*
 * Builds the values of a hash-based host sign-on and the UTF-16 text that goes into them. The
 * functions at the top work on raw byte blocks and take the hash and its size from a HashScheme,
 * so SHA-1 and SHA-512 share one path. In the flow of data UnicodeConverters comes first: it turns
 * user ID and password into big-endian UTF-16, from which a token is made, and the token feeds the
 * hashes. A non-zero return code means that the output is not to be used.
 */
#include "security/hash_substitutes.hpp"

#include <cstring>
#include <cwchar>

#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "security/password_convert.hpp"

using tqz::platform::ByteRange;
using tqz::platform::SecretBytes;

namespace tqz::security {

const HashScheme kSha1Scheme = {platform::kSha1Size, &platform::sha1};
const HashScheme kSha512Scheme = {platform::kSha512Size, &platform::sha512};

namespace {
// Sizes the working blocks of hashProtectedPassword for the larger of the two hashes. A scheme
// with a longer hash would need this raised, since the blocks are filled up to scheme.size.
constexpr std::size_t kMaxHashSize = platform::kSha512Size;
// Ten EBCDIC bytes become ten UTF-16 units, which is exactly kUnicodeUserIDSize.
constexpr std::size_t kEbcdicUserIDSize = 10;

// Lengths of text from a C caller, bounded so that a missing terminator
// cannot run far: nothing longer than the limit is ever converted whole.
std::size_t boundedLength(const char* text, std::size_t limit) {
  return text == nullptr ? 0 : strnlen(text, limit);
}

std::size_t boundedLength(const wchar_t* text, std::size_t limit) {
  return text == nullptr ? 0 : wcsnlen(text, limit);
}
}  // namespace

unsigned hashSubstitute(const HashScheme& scheme, const unsigned char* userID, const unsigned char* token,
                        const unsigned char* sequence, const unsigned char* clientSeed,
                        const unsigned char* serverSeed, unsigned char* substitute) {
  // The sequence number goes in as it stands and is not advanced here; a caller that needs a new
  // mask per block has to call nextSequence first.
  const bool ok = scheme.hash({{token, scheme.size},
                               {serverSeed, kSeedSize},
                               {clientSeed, kSeedSize},
                               {userID, kUnicodeUserIDSize},
                               {sequence, kSeedSize}},
                              substitute);
  return ok ? rc::kOk : rc::kGeneralFailure;
}

unsigned hashVerifyToken(const HashScheme& scheme, const unsigned char* token, const unsigned char* clientSeed,
                         const unsigned char* serverSeed, unsigned char* verifyToken) {
  const bool ok =
      scheme.hash({{token, scheme.size}, {serverSeed, kSeedSize}, {clientSeed, kSeedSize}}, verifyToken);
  return ok ? rc::kOk : rc::kGeneralFailure;
}

void nextSequence(unsigned char* sequence) {
  // Adds one at the last byte and moves left only while a byte wraps to zero: 00 .. 01 FF becomes
  // 00 .. 02 00.
  for (std::size_t i = kSeedSize; i-- > 0;)
    if (++sequence[i] != 0) break;
}

unsigned hashProtectedPassword(const HashScheme& scheme, const unsigned char* userID, const unsigned char* password,
                               unsigned long passwordLength, const unsigned char* token, unsigned char* sequence,
                               const unsigned char* clientSeed, const unsigned char* serverSeed,
                               unsigned char* output, unsigned long* outputLength) {
  *outputLength = 0;
  const std::size_t b = scheme.size;
  SecretBytes<kMaxHashSize> block, mask;
  // Output grows in whole blocks, so its buffer must hold passwordLength rounded up to
  // scheme.size: with SHA-1's 20 bytes, 24 give 40 and 256 give 260. An empty password runs no
  // round and leaves sequence and output untouched.
  for (std::size_t at = 0; at < passwordLength; at += b) {
    // The filling below relies on n and the block size being even, so that 0x00 falls on the high
    // byte. With 24 bytes the second round has n = 4, and bytes 4 to 19 become eight 00 20 pairs.
    const std::size_t n = passwordLength - at < b ? passwordLength - at : b;
    std::memcpy(block.data(), password + at, n);
    // A short last block is completed with UTF-16 blanks.
    for (std::size_t i = n; i < b; ++i) block[i] = (i % 2 == 0) ? 0x00 : 0x20;
    // Advanced before the hash, so the first block uses the number after the one passed in, and a
    // substitute sent for that earlier number does not serve as a mask.
    nextSequence(sequence);
    if (unsigned rc = hashSubstitute(scheme, userID, token, sequence, clientSeed, serverSeed, mask.data())) {
      // Clears the blocks finished in earlier rounds; this round has written none.
      platform::wipeSecret(output, at);
      return rc;
    }
    for (std::size_t i = 0; i < b; ++i) output[at + i] = block[i] ^ mask[i];
    *outputLength = static_cast<unsigned long>(at + b);
  }
  return rc::kOk;
}

unsigned long trimUnicodeBlanks(const unsigned char* text, unsigned long length) {
  // An odd last byte is no whole unit and is dropped first. For 00 41 00 20 30 00 the length then
  // goes from 6 to 4 to 2 and stops at 0041. The blanks themselves stay in the buffer.
  length &= ~1UL;
  while (length >= 2) {
    const unsigned unit = static_cast<unsigned>(text[length - 2]) << 8 | text[length - 1];
    if (unit != 0x0000 && unit != 0x0020 && unit != 0x3000) break;
    length -= 2;
  }
  return length;
}

// The cached pointers are not released by this class. A null one is kept without complaint and
// answered by run() once that converter is used.
UnicodeConverters::UnicodeConverters(unsigned long targetCcsid) {
  const PiNlConverter::PADINFO blanks = PiNlConverter::g_pad[PiNlConverter::PAD_UTF16BE_BLANK];
  const PiNlConverter::PADINFO none{};
  auto get = [targetCcsid](unsigned long source, const PiNlConverter::PADINFO& pad) {
    return PiNlConverter::getMeAConverter(source, targetCcsid, false, pad, nullptr, PiNlConverter::kNoSystemObject);
  };
  ebcdicPadded_ = get(37, blanks);
  ebcdic_ = get(37, none);
  ansiPadded_ = get(3, blanks);
  ansi_ = get(3, none);
  wide_ = get(1234, none);
}

unsigned UnicodeConverters::run(PiNlConverter* converter, const unsigned char* source, unsigned long length,
                                unsigned char* target, unsigned long size, unsigned long* written) {
  *written = 0;
  if (converter == nullptr) return rc::kConversionNotSupported;
  // Gives the converter a valid address when the source is null; the password functions below pass
  // length 0 in that case.
  static const unsigned char kNothing = 0;
  const unsigned rc = converter->convert(source ? source : &kNothing, target, length, size, detail_);
  // Capped at the target size, so that *written stays a valid length for the target whatever count
  // the converter reports.
  if (rc == rc::kOk) *written = static_cast<unsigned long>(detail_.bytesWritten < size ? detail_.bytesWritten : size);
  return rc;
}

unsigned UnicodeConverters::fromEbcdic(const unsigned char* source, unsigned long length, unsigned char* target,
                                       unsigned long size, bool pad, unsigned long* written) {
  return run(pad ? ebcdicPadded_ : ebcdic_, source, length, target, size, written);
}

unsigned UnicodeConverters::fromAnsi(const unsigned char* source, unsigned long length, unsigned char* target,
                                     unsigned long size, bool pad, unsigned long* written) {
  return run(pad ? ansiPadded_ : ansi_, source, length, target, size, written);
}

unsigned UnicodeConverters::fromWide(const unsigned char* source, unsigned long length, unsigned char* target,
                                     unsigned long size, unsigned long* written) {
  return run(wide_, source, length, target, size, written);
}

// convert_A2E folds lower case, so "ab1" and "AB1" both become C1 C2 F1, then three UTF-16 units
// and seven blanks. Characters after the tenth are ignored without an error, and null acts as an
// empty ID.
unsigned UnicodeConverters::userID(const char* userID, unsigned char* out) {
  unsigned char ebcdic[kEbcdicUserIDSize];
  const std::size_t n = boundedLength(userID, kEbcdicUserIDSize);
  convert_A2E(reinterpret_cast<const unsigned char*>(userID), n, ebcdic, sizeof ebcdic, false);
  unsigned long written = 0;
  // Passes the n converted bytes without the zeros convert_A2E leaves behind them, so that the
  // padded converter fills the rest with blanks.
  if (fromEbcdic(ebcdic, static_cast<unsigned long>(n), out, kUnicodeUserIDSize, true, &written) != rc::kOk)
    return rc::kPasswordLevelOrConversion;
  return rc::kOk;
}

unsigned UnicodeConverters::widePassword(const wchar_t* password, unsigned char* out, unsigned long* length) {
  *length = 0;
  // One character more than can fit, so that an over-long password is seen
  // as such without reading all of it.
  const std::size_t n = boundedLength(password, kMaxUnicodePassword / 2 + 1);
  // A text that cannot become UTF-16, or not within the buffer, is refused
  // before the converter sees it: its failure message would carry the length.
  std::size_t units = 0;
  // The character count alone does not decide the fit: 256 letters take 512 bytes and pass, while
  // 200 characters above U+FFFF need two units each, 800 bytes, and are refused.
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<std::uint32_t>(password[i]);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return rc::kPasswordLevelOrConversion;
    units += c > 0xFFFF ? 2 : 1;
  }
  if (2 * units > kMaxUnicodePassword) return rc::kPasswordLevelOrConversion;
  unsigned long written = 0;
  if (fromWide(reinterpret_cast<const unsigned char*>(password), static_cast<unsigned long>(n * sizeof(wchar_t)),
               out, kMaxUnicodePassword, &written) != rc::kOk)
    return rc::kPasswordLevelOrConversion;
  *length = trimUnicodeBlanks(out, written);
  return rc::kOk;
}

unsigned UnicodeConverters::ansiPassword(const char* password, unsigned char* out, unsigned long* length) {
  *length = 0;
  // No 8-bit text longer than this fits: three bytes of UTF-8 make the
  // densest UTF-16 unit.
  constexpr std::size_t kLongest = kMaxUnicodePassword / 2 * 3;
  // The limit is 512 / 2 * 3 = 768 bytes, and the search goes one further to tell 769 from a full
  // 768. Shorter text may still be too long, such as 300 ASCII letters at 600 bytes; that is left
  // to the converter, which gets the buffer size.
  const std::size_t n = boundedLength(password, kLongest + 1);
  if (n > kLongest) return rc::kPasswordLevelOrConversion;
  unsigned long written = 0;
  if (fromAnsi(reinterpret_cast<const unsigned char*>(password), static_cast<unsigned long>(n), out,
               kMaxUnicodePassword, false, &written) != rc::kOk)
    return rc::kPasswordLevelOrConversion;
  *length = trimUnicodeBlanks(out, written);
  return rc::kOk;
}

}  // namespace tqz::security
