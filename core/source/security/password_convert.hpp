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

// The host's EBCDIC back to ASCII for text the host returns (user IDs, names):
// blank, digits, letters of both cases and a few symbols; everything else
// becomes 0xFF.
extern const unsigned char E2A_TABLE[256];

// Clears the target, converts min(sourceLength, targetSize) bytes through the
// table; with pad set fills the rest with ASCII blanks; with cutAtBlank set
// ends the text at its first blank, and a text without one that fills the
// target loses its last byte to the terminator.
TQZ_EXPORT void convert_E2A(const unsigned char* source, std::size_t sourceLength, unsigned char* target,
                            std::size_t targetSize, bool pad, bool cutAtBlank);

// A user ID (or, at host password levels 0 and 1, a password) of one to nine
// characters that starts with a digit gets the letter Q in front, as the host
// expects; any other text is copied. Null gives the empty text.
TQZ_EXPORT std::string modifyOnLeadingNumeric(const char* text);
TQZ_EXPORT std::wstring modifyOnLeadingNumeric(const wchar_t* text);

// An 8-bit password widened in the process locale; null gives the empty text.
TQZ_EXPORT std::wstring A2W_password(const char* password);
