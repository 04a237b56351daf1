/*
 * Derives the token of the SHA-512 password level from a user ID and a password in big-endian
 * UTF-16. generateToken hashes the user ID and the end of the password into a salt, converts the
 * password to UTF-8 and runs both through PBKDF2. The hash helpers turn a success flag into a
 * return code; the base class, given the SHA-512 scheme, does the substitutes and protected
 * passwords.
 */
#include "security/PiSyLVL4.hpp"

#include <cstring>

#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"

using namespace tqz::security;
using tqz::platform::SecretBytes;

namespace {
constexpr std::size_t kSaltSourceTail = 8;  // the password's last four UTF-16 units
// The UTF-8 form of 256 bytes of UTF-16: at most three bytes a unit.
constexpr std::size_t kMaxUtf8Password = kMaxHashedPassword / 2 * 3;

// Whether big-endian UTF-16 holds only whole units and paired surrogates, so
// that its UTF-8 form is exact (the converter would substitute otherwise).
bool wellFormedUtf16(const unsigned char* text, unsigned long length) {
  if (length % 2 != 0) return false;
  for (unsigned long i = 0; i < length; i += 2) {
    const unsigned unit = static_cast<unsigned>(text[i]) << 8 | text[i + 1];
    // A low surrogate seen here stands alone, because a valid pair is skipped as a whole below:
    // for D83D DE00 the loop never stops at DE00.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // Also keeps the read of the second unit inside the text; as length is even, i + 2 < length
      // implies i + 3 < length.
      if (i + 2 >= length) return false;
      const unsigned low = static_cast<unsigned>(text[i + 2]) << 8 | text[i + 3];
      if (low < 0xDC00 || low > 0xDFFF) return false;
      i += 2;
    }
  }
  return true;
}
}  // namespace

// 1208 is the CCSID of UTF-8. A null converter is not reported here but by generateToken, as a
// conversion error.
PiSyLVL4::PiSyLVL4()
    : PiSyHashedLevel(kSha512Scheme, kCcsid),
      utf8_(PiNlConverter::getMeAConverter(kCcsid, 1208, false, PiNlConverter::PADINFO{}, nullptr,
                                           PiNlConverter::kNoSystemObject)) {}

PiSyLVL4::~PiSyLVL4() = default;

unsigned PiSyLVL4::generateToken(const unsigned char* userID, const unsigned char* password,
                                 unsigned long passwordLength, unsigned char* token) {
  // Bytes past the limit affect neither salt nor key. If the cut splits a surrogate pair, the
  // check below refuses the password.
  const unsigned long n = passwordLength < kMaxHashedPassword ? passwordLength : kMaxHashedPassword;

  SecretBytes<kUnicodeUserIDSize + kSaltSourceTail> saltSource;
  std::memcpy(saltSource.data(), userID, kUnicodeUserIDSize);
  unsigned char* tail = saltSource.data() + kUnicodeUserIDSize;
  if (n >= kSaltSourceTail) {
    std::memcpy(tail, password + n - kSaltSourceTail, kSaltSourceTail);
  } else {
    if (n != 0) std::memcpy(tail, password, n);
    // Fills up with UTF-16 blanks (00 20): the six bytes of "abc" become 00 61 00 62 00 63 00 20.
    // A 12-byte password instead gives its bytes 4 to 11.
    for (std::size_t i = n; i < kSaltSourceTail; ++i) tail[i] = (i % 2 == 0) ? 0x00 : 0x20;
  }
  SecretBytes<kSaltSize> salt;
  if (unsigned rc = sha256(saltSource.data(), saltSource.size(), salt.data())) return rc;

  if (!wellFormedUtf16(password, n) || utf8_ == nullptr) return tqz::rc::kPasswordLevelOrConversion;
  SecretBytes<kMaxUtf8Password> utf8;
  PiNlConversionDetail& detail = converters_.detail();
  static const unsigned char kNothing = 0;
  // For an empty password the converter gets the address of a real byte, so password itself may be
  // null when the length is 0.
  if (utf8_->convert(n ? password : &kNothing, utf8.data(), n, utf8.size(), detail) != tqz::rc::kOk)
    return tqz::rc::kPasswordLevelOrConversion;
  // The reported count is capped at the buffer size, so that the key derivation cannot read past
  // utf8.
  const unsigned long utf8Length =
      static_cast<unsigned long>(detail.bytesWritten < utf8.size() ? detail.bytesWritten : utf8.size());
  return pbkdf2_sha512(utf8.data(), utf8Length, salt.data(), salt.size(), kIterations, token);
}

// out may be a or b, since each byte depends only on the same position.
void PiSyLVL4::xORSubstitutes(const unsigned char* a, const unsigned char* b, unsigned char* out) {
  for (std::size_t i = 0; i < kTokenSize; ++i) out[i] = a[i] ^ b[i];
}

unsigned PiSyLVL4::sha256(const unsigned char* data, unsigned long length, unsigned char* digest) {
  return tqz::platform::sha256({{data, length}}, digest) ? tqz::rc::kOk : tqz::rc::kGeneralFailure;
}

unsigned PiSyLVL4::sha512(const unsigned char* data, unsigned long length, unsigned char* digest) {
  return tqz::platform::sha512({{data, length}}, digest) ? tqz::rc::kOk : tqz::rc::kGeneralFailure;
}

// Writes kTokenSize bytes, so key must have room for a whole token.
unsigned PiSyLVL4::pbkdf2_sha512(const unsigned char* password, unsigned long length, const unsigned char* salt,
                                 unsigned long saltLength, unsigned rounds, unsigned char* key) {
  const bool ok = tqz::platform::pbkdf2HmacSha512(password, length, salt, saltLength, rounds, key, kTokenSize);
  return ok ? tqz::rc::kOk : tqz::rc::kGeneralFailure;
}
