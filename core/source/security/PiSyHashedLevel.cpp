/*
 * Passes the work of the hash-based password levels on to shared hash functions and to the
 * object's text converters, with no checks of its own. The scheme given at construction selects
 * the hash for substitutes, verify tokens and protected passwords; the CCSID given there sets up
 * the converters. Results and return codes go back to the caller unchanged.
 */
#include "security/PiSyHashedLevel.hpp"

using namespace tqz::security;

// The scheme is held by reference, not copied, so it must outlive the object.
PiSyHashedLevel::PiSyHashedLevel(const HashScheme& scheme, unsigned long ccsid)
    : converters_(ccsid), scheme_(scheme) {}

// Protected and not virtual: objects are destroyed through their derived class, not through a
// pointer to this base.
PiSyHashedLevel::~PiSyHashedLevel() = default;

unsigned PiSyHashedLevel::generatePasswordSubstitute(const unsigned char* userID, const unsigned char* token,
                                                     const unsigned char* sequence, const unsigned char* clientSeed,
                                                     const unsigned char* serverSeed, unsigned char* substitute) {
  return hashSubstitute(scheme_, userID, token, sequence, clientSeed, serverSeed, substitute);
}

// Unlike the substitute, this takes neither user ID nor sequence number.
unsigned PiSyHashedLevel::generateVerifyToken(const unsigned char* token, const unsigned char* clientSeed,
                                              const unsigned char* serverSeed, unsigned char* verifyToken) {
  return hashVerifyToken(scheme_, token, clientSeed, serverSeed, verifyToken);
}

// sequence is both input and output. With a 20-byte hash, a 30-byte password takes two blocks, so
// output needs room for 40 bytes and the number advances by two.
unsigned PiSyHashedLevel::generateProtectedPassword(const unsigned char* userID, const unsigned char* password,
                                                    unsigned long passwordLength, const unsigned char* token,
                                                    unsigned char* sequence, const unsigned char* clientSeed,
                                                    const unsigned char* serverSeed, unsigned char* output,
                                                    unsigned long* outputLength) {
  return hashProtectedPassword(scheme_, userID, password, passwordLength, token, sequence, clientSeed, serverSeed,
                               output, outputLength);
}

unsigned long PiSyHashedLevel::trimBlanks(const unsigned char* text, unsigned long length) {
  return trimUnicodeBlanks(text, length);
}

unsigned PiSyHashedLevel::convert_E2U(const unsigned char* source, unsigned long length, unsigned char* target,
                                      unsigned long size, bool pad, unsigned long* written) {
  return converters_.fromEbcdic(source, length, target, size, pad, written);
}

unsigned PiSyHashedLevel::convert_A2U(const unsigned char* source, unsigned long length, unsigned char* target,
                                      unsigned long size, bool pad, unsigned long* written) {
  return converters_.fromAnsi(source, length, target, size, pad, written);
}

// Has no pad argument, unlike the two conversions above.
unsigned PiSyHashedLevel::convert_U2U(const unsigned char* source, unsigned long length, unsigned char* target,
                                      unsigned long size, unsigned long* written) {
  return converters_.fromWide(source, length, target, size, written);
}
