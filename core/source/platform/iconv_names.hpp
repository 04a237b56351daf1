#pragma once
// iconv with the charset names of the converter's name table. Some of those
// names are not glibc's (the "QEVnnn" forms, a misspelt "EBCIDC-GREEK", ...);
// a name glibc refuses is replaced, by the CCSID it stands for, with glibc's
// name for the same code page.
#include <iconv.h>

namespace tqz::platform {

// glibc's name for the code page of a CCSID whose table name glibc lacks; null
// when there is no replacement.
const char* glibcCharsetName(unsigned long ccsid);

// iconv_open(toName, fromName), retried with the replacement names when glibc
// does not know a name. (iconv_t)-1 with errno set on failure.
iconv_t openIconv(const char* toName, unsigned long toCcsid, const char* fromName, unsigned long fromCcsid);

// iconv_open and iconv_close under the converters' lock of ours
// (platform/c_library_locks.hpp): every descriptor of ours is opened and
// closed through these. errno as the C library's calls leave it.
iconv_t openIconv(const char* toName, const char* fromName);
int closeIconv(iconv_t descriptor);

}  // namespace tqz::platform
