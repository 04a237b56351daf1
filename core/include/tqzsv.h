/* Service C interface of libtqzcore: error handles, which receive the
   messages of a failed call of any function that takes one, and message-text
   and trace-data handles.

   Plain C99. Return codes: 0 success; 6 a handle that names nothing; 111 the
   buffer is too small; 4014 a null pointer; 6000 an unknown log type; 6003 no
   messages; 6004 the message has no such item; 6005 an unknown class. */
#ifndef TQZSV_H
#define TQZSV_H

#include <stddef.h>

#include "tqzdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- error handles. A message index counts from 1; 0 selects the first
   message and an index past the count the last. */
TQZ_API unsigned int tqzSV_CreateErrHandle(unsigned long* errorHandle);
TQZ_API unsigned int tqzSV_DeleteErrHandle(unsigned long errorHandle);
TQZ_API unsigned int tqzSV_ClearErrHandle(unsigned long errorHandle);
TQZ_API unsigned int tqzSV_GetErrCount(unsigned long errorHandle, unsigned long* count);
/* The buffer is zeroed and receives as much of the text as fits, always
   terminated; *needed (optional) the text's length plus 1. */
TQZ_API unsigned int tqzSV_GetErrTextIndexed(unsigned long errorHandle, unsigned long index, char* buffer,
                                             unsigned long length, unsigned long* needed);
TQZ_API unsigned int tqzSV_GetErrText(unsigned long errorHandle, char* buffer, unsigned long length,
                                      unsigned long* needed);
/* Lengths in bytes of 4-byte characters. On 111 buffer and *needed are left
   as they were. */
TQZ_API unsigned int tqzSV_GetErrTextIndexedW(unsigned long errorHandle, unsigned long index, wchar_t* buffer,
                                              unsigned long length, unsigned long* needed);
TQZ_API unsigned int tqzSV_GetErrTextW(unsigned long errorHandle, wchar_t* buffer, unsigned long length,
                                       unsigned long* needed);
/* 0 information, 1 warning, 2 error, 10-99 a host severity. */
TQZ_API unsigned int tqzSV_GetErrClassIndexed(unsigned long errorHandle, unsigned long index,
                                              unsigned long* messageClass);
TQZ_API unsigned int tqzSV_GetErrClass(unsigned long errorHandle, unsigned long* messageClass);
TQZ_API unsigned int tqzSV_GetErrFileNameIndexed(unsigned long errorHandle, unsigned long index, char* buffer,
                                                 unsigned long length, unsigned long* needed);
TQZ_API unsigned int tqzSV_GetErrFileName(unsigned long errorHandle, char* buffer, unsigned long length,
                                          unsigned long* needed);
TQZ_API unsigned int tqzSV_GetErrFileNameIndexedW(unsigned long errorHandle, unsigned long index, wchar_t* buffer,
                                                  unsigned long length, unsigned long* needed);
TQZ_API unsigned int tqzSV_GetErrLibNameIndexed(unsigned long errorHandle, unsigned long index, char* buffer,
                                                unsigned long length, unsigned long* needed);
TQZ_API unsigned int tqzSV_GetErrLibName(unsigned long errorHandle, char* buffer, unsigned long length,
                                         unsigned long* needed);
TQZ_API unsigned int tqzSV_GetErrLibNameIndexedW(unsigned long errorHandle, unsigned long index, wchar_t* buffer,
                                                 unsigned long length, unsigned long* needed);
/* Bytes, not terminated; *needed receives the data's length. */
TQZ_API unsigned int tqzSV_GetErrSubstTextIndexed(unsigned long errorHandle, unsigned long index,
                                                  unsigned char* buffer, unsigned long length,
                                                  unsigned long* needed);
TQZ_API unsigned int tqzSV_GetErrSubstText(unsigned long errorHandle, unsigned char* buffer, unsigned long length,
                                           unsigned long* needed);
/* logType 2: the detail trace; 0 and 3: never active. */
TQZ_API unsigned int tqzSV_IsLogActive(unsigned long logType, unsigned long* active);

/* ---- message-text handles (logging through them does nothing) */
TQZ_API unsigned int tqzSV_CreateMessageTextHandle(const char* product, const char* component,
                                                   unsigned long* handle);
TQZ_API unsigned int tqzSV_CreateMessageTextHandleW(const wchar_t* product, const wchar_t* component,
                                                    unsigned long* handle);
TQZ_API unsigned int tqzSV_DeleteMessageTextHandle(unsigned long handle);
TQZ_API unsigned int tqzSV_SetMessageProduct(unsigned long handle, const char* product);
TQZ_API unsigned int tqzSV_SetMessageComponent(unsigned long handle, const char* component);
TQZ_API unsigned int tqzSV_SetMessageClass(unsigned long handle, unsigned long messageClass);
TQZ_API unsigned int tqzSV_LogMessageText(unsigned long handle, const char* text);
TQZ_API unsigned int tqzSV_LogMessageTextW(unsigned long handle, const wchar_t* text);

/* ---- trace-data handles (logging through them gives 6) */
TQZ_API unsigned int tqzSV_CreateTraceDataHandle(const char* product, const char* component,
                                                 unsigned long* handle);
TQZ_API unsigned int tqzSV_CreateTraceDataHandleW(const wchar_t* product, const wchar_t* component,
                                                  unsigned long* handle);
TQZ_API unsigned int tqzSV_DeleteTraceDataHandle(unsigned long handle);
TQZ_API unsigned int tqzSV_SetTraceProduct(unsigned long handle, const char* product);
TQZ_API unsigned int tqzSV_SetTraceComponent(unsigned long handle, const char* component);
TQZ_API unsigned int tqzSV_LogTraceData(unsigned long handle, const char* data, unsigned long length);
TQZ_API unsigned int tqzSV_LogTraceDataW(unsigned long handle, const wchar_t* data, unsigned long length);

#ifdef __cplusplus
}
#endif

#endif /* TQZSV_H */
