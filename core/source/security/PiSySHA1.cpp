/*
 * Combines a UTF-16 user ID and password into one SHA-1 token; the byte-wise XOR serves the later
 * substitute steps.
 */
#include "security/PiSySHA1.hpp"

#include "platform/return_codes.hpp"

using namespace tqz::security;

PiSySHA1::PiSySHA1() : PiSyHashedLevel(kSha1Scheme, kCcsid) {}

PiSySHA1::~PiSySHA1() = default;

unsigned PiSySHA1::generateToken(const unsigned char* userID, const unsigned char* password,
                                 unsigned long passwordLength, unsigned char* token) {
  // Input past the limit is ignored: 260 password bytes hash as their first 256.
  const unsigned long n = passwordLength < kMaxHashedPassword ? passwordLength : kMaxHashedPassword;
  const bool ok = tqz::platform::sha1({{userID, kUnicodeUserIDSize}, {password, n}}, token);
  return ok ? tqz::rc::kOk : tqz::rc::kGeneralFailure;
}

// out may be a or b.
void PiSySHA1::xORSubstitutes(const unsigned char* a, const unsigned char* b, unsigned char* out) {
  for (std::size_t i = 0; i < kTokenSize; ++i) out[i] = a[i] ^ b[i];
}
