/* National language through the C interface: the workstation's code pages,
   host CCSIDs, conversion between any two CCSIDs through the library's shared
   converters, and the national language version in use.

   Every function returns 0 or a code: 4014 for a null pointer the function
   needs, 111 when a target is too small, 6101 when a conversion between the
   two CCSIDs is not supported, 6 for a handle that names no converter, 8 when
   memory ran out. An errorHandle of 0 is none; otherwise it receives the
   messages raised during the call. */
#ifndef TQZNL_H
#define TQZNL_H

#include <stddef.h>

#include "tqzdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Code pages and CCSIDs. */
TQZ_API unsigned int tqzNL_CodePageGet(unsigned long* codePage);
TQZ_API unsigned int tqzNL_ANSICodePageGet(unsigned long* codePage);
TQZ_API unsigned int tqzNL_HostCCSIDGet(const char* systemName, unsigned long* ccsid);
TQZ_API unsigned int tqzNL_GetHostCCSID(const char* systemName, unsigned long* ccsid);
TQZ_API unsigned int tqzNL_CodePageToCCSID(long codePage, unsigned long* ccsid, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_CCSIDToCodePage(unsigned long ccsid, unsigned long* codePage, unsigned long errorHandle);
/* The code pages of tqzNL_CodePageGet and tqzNL_ANSICodePageGet; 4014 for a
   null codePage, also in the error handle. */
TQZ_API unsigned int tqzNL_GetCodePage(unsigned long* codePage, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_GetANSICodePage(unsigned long* codePage, unsigned long errorHandle);
/* tqzNL_GetHostCCSID for a wide system name (narrowed in the process locale). */
TQZ_API unsigned int tqzNL_GetHostCCSIDW(const wchar_t* systemName, unsigned long* ccsid);
/* The double-byte CCSID that goes with a code page or CCSID; numbers the
   library does not know get that of its single-byte default (0). */
TQZ_API unsigned int tqzNL_GetMatchingDBCS(unsigned long codePage);

/* Converters: a handle names one of the library's shared converters, which
   live until the process ends (deleting one does nothing). siso 0 or 1,
   padLength 0 to 2 bytes of padCharacters. */
TQZ_API unsigned int tqzNL_CreateConverterEx(unsigned long sourceCcsid, unsigned long targetCcsid,
                                             unsigned long* handle, unsigned long errorHandle,
                                             unsigned long siso, unsigned long padLength,
                                             const char* padCharacters);
TQZ_API unsigned int tqzNL_CreateConverter(unsigned long sourceCcsid, unsigned long targetCcsid,
                                           unsigned long* handle, unsigned long errorHandle,
                                           unsigned long siso, unsigned long padLength,
                                           const char* padCharacters);
TQZ_API unsigned int tqzNL_Convert(unsigned long handle, unsigned long sourceLength, unsigned long targetLength,
                                   const unsigned char* source, unsigned char* target,
                                   unsigned long* substitutionCount, unsigned long* firstSubstitution,
                                   unsigned long* neededLength, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_DeleteConverter(unsigned long handle, unsigned long errorHandle);

/* One conversion without a handle. */
TQZ_API unsigned int tqzNL_ConvertCodePagesEx(unsigned long sourceCcsid, unsigned long targetCcsid,
                                              unsigned long sourceLength, unsigned long targetLength,
                                              const unsigned char* source, unsigned char* target,
                                              unsigned long* substitutionCount, unsigned long* firstSubstitution,
                                              unsigned long* neededLength, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_ConvertCodePages(unsigned long sourceCcsid, unsigned long targetCcsid,
                                            unsigned long sourceLength, unsigned long targetLength,
                                            const unsigned char* source, unsigned char* target,
                                            unsigned long* substitutionCount, unsigned long* firstSubstitution,
                                            unsigned long* neededLength, unsigned long errorHandle);

/* Language selection. The national language version (NLV) is "mri" and four
   characters, "mri2924" by default; its message files lie in the folder of
   that name below the base path (the install folder when basePath is null or
   empty). Texts are cut to size - 1 characters and terminated. */
TQZ_API unsigned int tqzNL_LangGet(const char* basePath, char* buffer, unsigned int size);
TQZ_API unsigned int tqzNL_LangGetW(const wchar_t* basePath, wchar_t* buffer, unsigned int size);
TQZ_API unsigned int tqzNL_LangPathGet(const char* basePath, char* buffer, unsigned int size);
/* Size in characters. */
TQZ_API unsigned int tqzNL_LangPathGetW(const wchar_t* basePath, wchar_t* buffer, unsigned int size);
/* Stores nlv as the language to use from the next process on (this process
   keeps the one it found). 87 unless nlv is "mri" and four letters or digits. */
TQZ_API unsigned int tqzNL_LangSaveW(const wchar_t* nlv);
/* The name of a language ("English" for "mri2924"), from the message texts
   when they are installed. 6 for an NLV the library does not know: buffer then
   receives the characters after "mri" (or nothing when nlv does not start
   with "mri"). Size in characters. */
TQZ_API unsigned int tqzNL_LangNameW(const wchar_t* nlv, wchar_t* buffer, unsigned int size);
/* The language folders below the base path ("mri" and four letters or digits,
   in name order): the first gives a search handle, each next call the next
   folder; at the end 6001, the search is closed and *handle set to 0. 6 for a
   handle that names no search. Size in characters. */
TQZ_API unsigned int tqzNL_LangFindFirstW(const wchar_t* basePath, wchar_t* buffer, unsigned int size,
                                          unsigned long* handle);
TQZ_API unsigned int tqzNL_LangFindNextW(wchar_t* buffer, unsigned int size, unsigned long* handle);
/* The NLV in use copied into buffer (strncpy over size bytes); *needed, when
   given, receives its length + 1. 111 when the text and its terminator do not
   fit, 4014 for a null buffer. */
TQZ_API unsigned int tqzNL_GetLang(const char* basePath, char* buffer, unsigned short size,
                                   unsigned short* needed, unsigned long errorHandle);
/* The NLV of LANG, else "mri2924"; buffer takes 8 bytes. 87 for null. */
TQZ_API unsigned int tqzNL_LocaleToNlv(char* buffer);
/* The same with an error handle and the copy rule of tqzNL_GetLang: the
   language folder path, a language's name (6 with the fallback text for an
   unknown one), the stored choice and the language search. */
TQZ_API unsigned int tqzNL_GetLangPath(const char* basePath, char* buffer, unsigned short size,
                                       unsigned short* needed, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_GetLangName(const char* nlv, char* buffer, unsigned short size, unsigned short* needed,
                                       unsigned long errorHandle);
TQZ_API unsigned int tqzNL_SaveLang(const char* nlv, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_FindFirstLang(const char* basePath, char* buffer, unsigned short size,
                                         unsigned short* needed, unsigned long* handle, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_FindNextLang(char* buffer, unsigned short size, unsigned short* needed,
                                        unsigned long* handle, unsigned long errorHandle);
/* Wide forms: sizes and needed lengths count bytes, (characters + 1) x 4. */
TQZ_API unsigned int tqzNL_GetLangW(const wchar_t* basePath, wchar_t* buffer, unsigned short size,
                                    unsigned short* needed, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_GetLangPathW(const wchar_t* basePath, wchar_t* buffer, unsigned short size,
                                        unsigned short* needed, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_GetLangNameW(const wchar_t* nlv, wchar_t* buffer, unsigned short size,
                                        unsigned short* needed, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_SaveLangW(const wchar_t* nlv, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_FindFirstLangW(const wchar_t* basePath, wchar_t* buffer, unsigned short size,
                                          unsigned short* needed, unsigned long* handle, unsigned long errorHandle);
TQZ_API unsigned int tqzNL_FindNextLangW(wchar_t* buffer, unsigned short size, unsigned short* needed,
                                         unsigned long* handle, unsigned long errorHandle);

#ifdef __cplusplus
}
#endif

#endif /* TQZNL_H */
