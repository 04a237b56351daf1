#pragma once
// The text transforms of the C interface's A and W forms: wide to narrow and
// back in the process locale, and the ANSI/OEM pair, plain copies here. Each
// takes the message of the caller's error handle (or null) and returns 0 or a
// code: 4016 for a null text (after message 4021), else the errno of a failed
// conversion (message 4016 with the conversion's name and that number). Only
// flags 0 are accepted; any other value fails as errno 22.
#include "platform/export.hpp"

class PiSvMessage;

// A terminated wide text into target (targetSize bytes), terminator included.
// E2BIG when it does not fit whole.
TQZ_EXPORT unsigned int PiNl_Convert_UNIZ_To_ASCIIZ(int flags, const wchar_t* source, unsigned int targetSize,
                                                    char* target, PiSvMessage* message);
// sourceLength wide characters into target (targetSize bytes), not terminated.
TQZ_EXPORT unsigned int PiNl_Convert_UNI_To_ASCII(int flags, const wchar_t* source, unsigned int sourceLength,
                                                  unsigned int targetSize, char* target, PiSvMessage* message);
// sourceLength narrow bytes into target (targetSize characters); *produced
// receives the bytes written (characters x 4).
TQZ_EXPORT unsigned int PiNl_Convert_ASCII_To_UNI(int flags, const char* source, unsigned int sourceLength,
                                                  wchar_t* target, unsigned int targetSize, unsigned int* produced,
                                                  PiSvMessage* message);
// A terminated narrow text widened in place; buffer holds (length + 1) x 4 bytes.
TQZ_EXPORT unsigned int PiNl_Convert_ASCIIZ_To_UNIZ(int flags, char* buffer, PiSvMessage* message);
TQZ_EXPORT unsigned int PiNl_Convert_ANSIZ_To_OEMZ(const char* source, char* target, PiSvMessage* message);
TQZ_EXPORT unsigned int PiNl_Convert_OEMZ_To_ANSIZ(const char* source, char* target, PiSvMessage* message);
TQZ_EXPORT unsigned int PiNl_Convert_OEM_To_ANSI(const char* source, unsigned int length, char* target,
                                                 PiSvMessage* message);

// Writes the ANSI code page to ansi and returns the OEM code page.
TQZ_EXPORT unsigned long getDatCodePage(unsigned int& ansi);
// Logs message 8 for code 8, else message 111 (component "NLS", error
// class); returns code.
TQZ_EXPORT unsigned int nlReport_Simple_Error(unsigned int rc, PiSvMessage* message);
