#pragma once
// The byte-wise mask-and-adder transform that keeps passwords out of memory and
// out of the volatile settings in plain text, the machine's session keys for
// it, and the escaping of NUL bytes so scrambled bytes can travel as text.
// It hides a password from a casual look; it is not encryption.
#include <cstdint>
#include <string>

#include "platform/export.hpp"

extern "C" {
TQZ_EXPORT unsigned char* tqzSY_Encode(void* mask, void* adder, unsigned char* in, unsigned char* out,
                                       unsigned long n);
TQZ_EXPORT unsigned char* tqzSY_Decode(void* mask, void* adder, unsigned char* in, unsigned char* out,
                                       unsigned long n);
TQZ_EXPORT std::uint32_t tqzSY_EncodeNulls(unsigned char* in, unsigned long n, unsigned char* out);
TQZ_EXPORT std::uint32_t tqzSY_DecodeNulls(unsigned char* in, unsigned char* out);
TQZ_EXPORT unsigned char* tqzSY_GetSessionMask();
TQZ_EXPORT unsigned char* tqzSY_GetSessionAdder();
}

TQZ_EXPORT bool tqzSY_InitSessionKeys();

// The result of tqzSY_InitSessionKeys at library start-up.
extern bool syinit;

namespace tqz::security {

// The derivations behind tqzSY_InitSessionKeys, on given texts (a null text:
// the call that would give it failed).
TQZ_EXPORT void deriveSessionMask(const char* kernelVersion, unsigned char mask[8]);
TQZ_EXPORT void deriveSessionAdder(const char* hostName, unsigned char adder[8]);
TQZ_EXPORT std::uint32_t sessionHash(const char* text);

}  // namespace tqz::security
