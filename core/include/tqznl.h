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
/* The NLV in use copied into buffer (strncpy over size bytes); *needed, when
   given, receives its length + 1. 111 when the text and its terminator do not
   fit, 4014 for a null buffer. */
TQZ_API unsigned int tqzNL_GetLang(const char* basePath, char* buffer, unsigned short size,
                                   unsigned short* needed, unsigned long errorHandle);
/* The NLV of LANG, else "mri2924"; buffer takes 8 bytes. 87 for null. */
TQZ_API unsigned int tqzNL_LocaleToNlv(char* buffer);

#ifdef __cplusplus
}
#endif

#endif /* TQZNL_H */
