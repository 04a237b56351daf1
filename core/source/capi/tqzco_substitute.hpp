#pragma once
// What the exported substitute functions need of a system object: its user
// ID and its password in both forms, read through the handle. The system
// objects' registry installs its reader; until one is installed, no handle
// names a system object.
#include <string>

namespace tqz::capi {

struct SystemCredentials {
  std::string userID;
  std::string password;    // 8-bit, in the process locale
  std::wstring passwordW;  // as stored

  SystemCredentials() = default;
  SystemCredentials(const SystemCredentials&) = delete;
  SystemCredentials& operator=(const SystemCredentials&) = delete;
  ~SystemCredentials();
};

// 0 with the credentials filled, or the code of the look-up (4010 for a
// handle that names no system object).
using CredentialsReader = unsigned (*)(unsigned long systemHandle, SystemCredentials& credentials);

// nullptr restores the reader that finds no system object.
void setCredentialsReader(CredentialsReader reader) noexcept;

// The computations behind tqzCO_GetSubstitutedPwd and tqzCO_GetSubstitutedPwdEx
// on given credentials.
unsigned substitutedPasswordDES(const SystemCredentials& credentials, const unsigned char* clientSeed,
                                const unsigned char* serverSeed, unsigned char* substitute,
                                unsigned char* verifyToken);
unsigned substitutedPasswordSHA1(const SystemCredentials& credentials, const unsigned char* clientSeed,
                                 const unsigned char* serverSeed, unsigned char* substitute,
                                 unsigned char* verifyToken);

}  // namespace tqz::capi
