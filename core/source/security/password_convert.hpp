#pragma once
// Byte conversions of user IDs and passwords for the host.
#include <cstddef>
#include <string>

#include "platform/export.hpp"

// ASCII (code page 850 national letters included) to the host's EBCDIC, as the
// sign-on code needs it: lower-case letters become upper-case EBCDIC letters,
// everything outside the table becomes 0xFF.
extern const unsigned char A2E_TABLE[256];

// Clears the target, converts min(sourceLength, targetSize) bytes through the
// table and, with pad set, fills the rest of the target with EBCDIC blanks.
TQZ_EXPORT void convert_A2E(const unsigned char* source, std::size_t sourceLength, unsigned char* target,
                            std::size_t targetSize, bool pad);

// An 8-bit password widened in the process locale; null gives the empty text.
TQZ_EXPORT std::wstring A2W_password(const char* password);
