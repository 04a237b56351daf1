#pragma once
// The handful of Windows-style calls the communications, trace and settings
// code is written against, mapped onto POSIX. Their results (socket error
// numbers, message insert formatting) reach traces, messages and return codes.
#include <cstdarg>
#include <cstdint>

#include "platform/export.hpp"

namespace tqz::winapi {

// Flags of FormatMessageA/W.
constexpr unsigned int FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x100;
constexpr unsigned int FORMAT_MESSAGE_FROM_STRING = 0x400;
constexpr unsigned int FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000;

// Locale multibyte text to wide text. A source length of -1 counts the
// terminator; the result is the characters written (the terminator included
// when it was counted and fitted), or the length without terminator for a size
// query (destination length 0). 0 on error, with errno set.
TQZ_EXPORT int mb2wc(const char* source, int sourceLength, wchar_t* destination, int destinationLength);
// The same from wide text to locale multibyte text, counted in bytes.
TQZ_EXPORT int wc2mb(const wchar_t* source, int sourceLength, char* destination, int destinationLength);

// Fills the inserts %1 to %5 of the pattern ("%k" text, "%k!d!" or "%k!i!" a
// 32-bit number). Insert k comes from 64-bit slot k-1 of argumentArray with
// FORMAT_MESSAGE_ARGUMENT_ARRAY, else the next value of *arguments. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER a malloc'ed copy is stored through
// destination (as char** / wchar_t**) and its length returned; otherwise at
// most size characters are copied (not terminated when the text fills them).
TQZ_EXPORT unsigned int FormatMessageA(unsigned int flags, const void* pattern, unsigned int messageId,
                                       unsigned int languageId, char* destination, unsigned int size,
                                       va_list* arguments, const std::uint64_t* argumentArray = nullptr);
TQZ_EXPORT unsigned int FormatMessageW(unsigned int flags, const void* pattern, unsigned int messageId,
                                       unsigned int languageId, wchar_t* destination, unsigned int size,
                                       va_list* arguments, const std::uint64_t* argumentArray = nullptr);

// The calling thread's errno as a Windows socket error number (mapped by
// name; unknown values come back unchanged).
TQZ_EXPORT int WSAGetLastError();
// The same for h_errno of the last host look-up.
TQZ_EXPORT int WSAGetLastErrorGHBN();
// The mapping behind both, for a given value.
TQZ_EXPORT int socketErrorFromErrno(int error);
TQZ_EXPORT int socketErrorFromHostError(int error);
// The errno a socket error number stands for (the first of the table's
// names when two share it); 0 for a number that stands for none.
TQZ_EXPORT int errnoFromSocketError(int socketError);

TQZ_EXPORT unsigned int GetCurrentProcessId();

// Wall-clock milliseconds truncated to 32 bits. It jumps when the clock is
// set: anything that measures elapsed time uses a monotonic clock instead.
TQZ_EXPORT std::uint32_t GetTickCount();

// The real user's login name. 1 on success with *size the length + 1; 0 when
// it cannot be found, or when it does not fit (errno EMSGSIZE, *size the
// length needed).
TQZ_EXPORT int GetUserName(char* destination, unsigned int* size);
TQZ_EXPORT int GetUserNameW(wchar_t* destination, unsigned int* size);
inline int GetUserName(char* destination, unsigned int& size) { return GetUserName(destination, &size); }
inline int GetUserNameW(wchar_t* destination, unsigned int& size) { return GetUserNameW(destination, &size); }

// The lower-case hexadecimal digit of the low four bits of value.
TQZ_EXPORT char binToHex(int value);
// Two lower-case digits per byte, high nibble first, then a terminator; the
// destination needs 2 * count + 1 bytes. Returns the destination.
TQZ_EXPORT char* HtoA(const unsigned char* bytes, char* destination, unsigned long count);

}  // namespace tqz::winapi
