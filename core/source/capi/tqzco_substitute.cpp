// tqzCO_GetSubstitutedPwd and tqzCO_GetSubstitutedPwdEx: password substitutes
// of a system object's credentials for seeds its caller exchanged.
#include "capi/tqzco_substitute.hpp"

#include <atomic>
#include <cctype>

#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "security/password_substitutes.hpp"
#include "tqzco.h"

namespace tqz::capi {
namespace {

// Computes password substitutes for a system object along one shared path: a null check of the
// pointers, the look-up of the credentials through the installed reader, then the DES or SHA-1
// computation chosen by the exported function. The reader is the one piece of shared state, and
// until another is installed it is this function, which answers every handle with kBadHandle.
// Looked-up credentials live in a local object whose destructor wipes them on each way out. A
// failed look-up is returned unchanged and the computation is skipped.
unsigned noSystemObjects(unsigned long, SystemCredentials&) { return rc::kBadHandle; }

// Constant-initialized, so a reader installed from another file's static constructor is not
// overwritten later. It is never null, because setCredentialsReader swaps null for
// noSystemObjects; that lets the loaded pointer be called unchecked.
std::atomic<CredentialsReader> g_reader{&noSystemObjects};

// Byte by byte in the process locale, as the DES scheme wants its texts.
void upperCase(std::string& text) {
  // toupper is undefined for negative values other than EOF, and the byte 0xE9 is -23 where char
  // is signed; the cast makes it 233.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

const unsigned char kFirstSequence[8] = {0, 0, 0, 0, 0, 0, 0, 1};

}  // namespace

SystemCredentials::~SystemCredentials() {
  platform::wipeSecret(userID);
  platform::wipeSecret(password);
  platform::wipeSecret(passwordW);
}

void setCredentialsReader(CredentialsReader reader) noexcept {
  g_reader.store(reader != nullptr ? reader : &noSystemObjects);
}

unsigned substitutedPasswordDES(const SystemCredentials& credentials, const unsigned char* clientSeed,
                                const unsigned char* serverSeed, unsigned char* substitute,
                                unsigned char* verifyToken) {
  // The upper-case copies sit in a SystemCredentials so that its destructor wipes them too, even
  // when a later step throws.
  SystemCredentials upper;
  upper.userID = credentials.userID;
  upper.password = credentials.password;
  upperCase(upper.userID);
  upperCase(upper.password);
  return encryptPassword_DES(upper.userID.c_str(), upper.password.c_str(), kFirstSequence, clientSeed, serverSeed,
                             substitute, verifyToken);
}

// Only the user ID is upper-cased here; the wide password goes in as stored. Secret and SECRET
// therefore give the same DES input but different input here.
unsigned substitutedPasswordSHA1(const SystemCredentials& credentials, const unsigned char* clientSeed,
                                 const unsigned char* serverSeed, unsigned char* substitute,
                                 unsigned char* verifyToken) {
  SystemCredentials upper;
  upper.userID = credentials.userID;
  upperCase(upper.userID);
  return encryptPassword_SHA1(upper.userID.c_str(), credentials.passwordW.c_str(), kFirstSequence, clientSeed,
                              serverSeed, substitute, verifyToken);
}

namespace {

using Computation = unsigned (*)(const SystemCredentials&, const unsigned char*, const unsigned char*,
                                 unsigned char*, unsigned char*);

unsigned int substitutedPassword(const char* function, Computation compute, unsigned long systemHandle,
                                 const unsigned char* clientSeed, const unsigned char* serverSeed,
                                 unsigned char* substitute, unsigned char* verifyToken) noexcept {
  // Declared outside the lambda so that it outlives the trace scope, which is given its address.
  unsigned int rc = rc::kOk;
  return boundary::guarded(function, [&]() -> unsigned int {
    PiSvDTrace scope(dTraceCO2, PiSvDTrace::UInt, &rc, function);
    if (clientSeed == nullptr || serverSeed == nullptr || substitute == nullptr || verifyToken == nullptr)
      return rc = rc::kNullPointer;
    SystemCredentials credentials;
    rc = g_reader.load()(systemHandle, credentials);
    if (rc == rc::kOk) rc = compute(credentials, clientSeed, serverSeed, substitute, verifyToken);
    return rc;
  });
}

}  // namespace
}  // namespace tqz::capi

extern "C" {

TQZ_EXPORT unsigned int tqzCO_GetSubstitutedPwd(unsigned long systemHandle, const unsigned char* clientSeed,
                                                const unsigned char* serverSeed, unsigned char* substitute,
                                                unsigned char* verifyToken) {
  return tqz::capi::substitutedPassword("tqzCO_GetSubstitutedPwd", &tqz::capi::substitutedPasswordDES, systemHandle,
                                        clientSeed, serverSeed, substitute, verifyToken);
}

TQZ_EXPORT unsigned int tqzCO_GetSubstitutedPwdEx(unsigned long systemHandle, const unsigned char* clientSeed,
                                                  const unsigned char* serverSeed, unsigned char* substitute,
                                                  unsigned char* verifyToken) {
  return tqz::capi::substitutedPassword("tqzCO_GetSubstitutedPwdEx", &tqz::capi::substitutedPasswordSHA1,
                                        systemHandle, clientSeed, serverSeed, substitute, verifyToken);
}

}  // extern "C"
