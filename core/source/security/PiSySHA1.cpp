#include "security/PiSySHA1.hpp"

#include "platform/return_codes.hpp"

using namespace tqz::security;

PiSySHA1::PiSySHA1() : converters_(kCcsid) {}

PiSySHA1::~PiSySHA1() = default;

unsigned PiSySHA1::generateToken(const unsigned char* userID, const unsigned char* password,
                                 unsigned long passwordLength, unsigned char* token) {
  const unsigned long n = passwordLength < kMaxHashedPassword ? passwordLength : kMaxHashedPassword;
  const bool ok = tqz::platform::sha1({{userID, kUnicodeUserIDSize}, {password, n}}, token);
  return ok ? tqz::rc::kOk : tqz::rc::kGeneralFailure;
}

unsigned PiSySHA1::generatePasswordSubstitute(const unsigned char* userID, const unsigned char* token,
                                              const unsigned char* sequence, const unsigned char* clientSeed,
                                              const unsigned char* serverSeed, unsigned char* substitute) {
  return hashSubstitute(kSha1Scheme, userID, token, sequence, clientSeed, serverSeed, substitute);
}

unsigned PiSySHA1::generateVerifyToken(const unsigned char* token, const unsigned char* clientSeed,
                                       const unsigned char* serverSeed, unsigned char* verifyToken) {
  return hashVerifyToken(kSha1Scheme, token, clientSeed, serverSeed, verifyToken);
}

unsigned PiSySHA1::generateProtectedPassword(const unsigned char* userID, const unsigned char* password,
                                             unsigned long passwordLength, const unsigned char* token,
                                             unsigned char* sequence, const unsigned char* clientSeed,
                                             const unsigned char* serverSeed, unsigned char* output,
                                             unsigned long* outputLength) {
  return hashProtectedPassword(kSha1Scheme, userID, password, passwordLength, token, sequence, clientSeed,
                               serverSeed, output, outputLength);
}

void PiSySHA1::xORSubstitutes(const unsigned char* a, const unsigned char* b, unsigned char* out) {
  for (std::size_t i = 0; i < kTokenSize; ++i) out[i] = a[i] ^ b[i];
}

unsigned long PiSySHA1::trimBlanks(const unsigned char* text, unsigned long length) {
  return trimUnicodeBlanks(text, length);
}

unsigned PiSySHA1::convert_E2U(const unsigned char* source, unsigned long length, unsigned char* target,
                               unsigned long size, bool pad, unsigned long* written) {
  return converters_.fromEbcdic(source, length, target, size, pad, written);
}

unsigned PiSySHA1::convert_A2U(const unsigned char* source, unsigned long length, unsigned char* target,
                               unsigned long size, bool pad, unsigned long* written) {
  return converters_.fromAnsi(source, length, target, size, pad, written);
}

unsigned PiSySHA1::convert_U2U(const unsigned char* source, unsigned long length, unsigned char* target,
                               unsigned long size, unsigned long* written) {
  return converters_.fromWide(source, length, target, size, written);
}
