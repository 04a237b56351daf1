#pragma once
// The password substitutes that sign-on and start-server requests carry in
// place of a password, one family per host password level: DES for levels 0
// and 1, SHA-1 for 2 and 3, PBKDF2/SHA-512 for 4. Seeds and the sequence
// number are 8 bytes each; the sequence number is a big-endian counter that
// the password-change functions copy and advance (the caller's copy is not
// changed). Results are 0 or a return code:
//   8007  a user ID or password would not convert to UTF-16 (or not within
//         512 bytes),
//   8257  a new password longer than 256 bytes of UTF-16,
//   8999  the hash library failed.
// On failure every output is wiped and every length is 0.
//
// Output sizes: substitutes and verify tokens PiSyDES::kBlockSize (8),
// PiSySHA1::kTokenSize (20), PiSyLVL4::kTokenSize (64); protected passwords
// need room for PiSyDES::kMaxProtectedSize (16), PiSySHA1::kMaxProtectedSize
// (260) or PiSyLVL4::kMaxProtectedSize (256).
#include "platform/export.hpp"
#include "security/PiSyDES.hpp"
#include "security/PiSyLVL4.hpp"
#include "security/PiSySHA1.hpp"

// Levels 0 and 1. User ID and password are 8-bit text (callers upper-case
// the password); both go through the ASCII-to-EBCDIC table, ten bytes at most.
TQZ_EXPORT unsigned encryptPassword_DES(const char* userID, const char* password, const unsigned char* sequence,
                                        const unsigned char* clientSeed, const unsigned char* serverSeed,
                                        unsigned char* substitute, unsigned char* verifyToken);
TQZ_EXPORT unsigned encryptNewPassword_DES(const char* userID, const char* oldPassword, const char* newPassword,
                                           const unsigned char* sequence, const unsigned char* clientSeed,
                                           const unsigned char* serverSeed, unsigned char* substitute,
                                           unsigned char* protectedOld, unsigned long* protectedOldLength,
                                           unsigned char* protectedNew, unsigned long* protectedNewLength,
                                           unsigned char* verifyToken);

// Levels 2 and 3. The password keeps its case.
TQZ_EXPORT unsigned encryptPassword_SHA1(const char* userID, const wchar_t* password, const unsigned char* sequence,
                                         const unsigned char* clientSeed, const unsigned char* serverSeed,
                                         unsigned char* substitute, unsigned char* verifyToken);
// Old and new password are 8-bit text in the ANSI code page; their UTF-16
// lengths in bytes go to oldPasswordLength and newPasswordLength.
TQZ_EXPORT unsigned encryptNewPassword_SHA1(const char* userID, const char* oldPassword, const char* newPassword,
                                            const unsigned char* sequence, const unsigned char* clientSeed,
                                            const unsigned char* serverSeed, unsigned char* substitute,
                                            unsigned char* protectedOld, unsigned long* protectedOldLength,
                                            unsigned long* oldPasswordLength, unsigned char* protectedNew,
                                            unsigned long* protectedNewLength, unsigned long* newPasswordLength,
                                            unsigned char* verifyToken);

// Level 4, in the shapes of the SHA-1 functions.
TQZ_EXPORT unsigned encryptPassword_LVL4(const char* userID, const wchar_t* password, const unsigned char* sequence,
                                         const unsigned char* clientSeed, const unsigned char* serverSeed,
                                         unsigned char* substitute, unsigned char* verifyToken);
// encryptPassword_LVL4 with the caller keeping the key (PiSyLVL4::kTokenSize
// bytes): taken from `key` when `keyGiven`, else derived and written there.
TQZ_EXPORT unsigned encryptPassword_LVL4Key(const char* userID, const wchar_t* password, const unsigned char* sequence,
                                            const unsigned char* clientSeed, const unsigned char* serverSeed,
                                            unsigned char* substitute, unsigned char* verifyToken,
                                            unsigned char* key, bool keyGiven);
TQZ_EXPORT unsigned encryptNewPassword_LVL4(const char* userID, const char* oldPassword, const char* newPassword,
                                            const unsigned char* sequence, const unsigned char* clientSeed,
                                            const unsigned char* serverSeed, unsigned char* substitute,
                                            unsigned char* protectedOld, unsigned long* protectedOldLength,
                                            unsigned long* oldPasswordLength, unsigned char* protectedNew,
                                            unsigned long* protectedNewLength, unsigned long* newPasswordLength,
                                            unsigned char* verifyToken);

// SHA-1 from tokens: the token of an 8-bit user ID and password; a substitute
// from a given token; the password-change outputs from given old and new
// tokens (substitute and protected new password under the old token,
// protected old password under the new one; no verify token).
TQZ_EXPORT unsigned generateToken_SHA1(const char* userID, const char* password, unsigned char* token);
TQZ_EXPORT unsigned encryptToken_SHA1(const char* userID, const unsigned char* token, const unsigned char* sequence,
                                      const unsigned char* clientSeed, const unsigned char* serverSeed,
                                      unsigned char* substitute);
TQZ_EXPORT unsigned encryptNewToken_SHA1(const char* userID, const char* oldPassword, const char* newPassword,
                                         const unsigned char* oldToken, const unsigned char* newToken,
                                         const unsigned char* sequence, const unsigned char* clientSeed,
                                         const unsigned char* serverSeed, unsigned char* substitute,
                                         unsigned char* protectedOld, unsigned long* protectedOldLength,
                                         unsigned long* oldPasswordLength, unsigned char* protectedNew,
                                         unsigned long* protectedNewLength, unsigned long* newPasswordLength);
