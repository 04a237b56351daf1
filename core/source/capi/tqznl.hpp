/*
 * Declares C entry points that return a result code and deliver values through pointers. Code page
 * and CCSID queries stand alone, while conversion comes in two styles: create a converter handle
 * and pass it to repeated conversions, or convert once by naming both CCSIDs. Functions with an
 * errorHandle log their failures through it.
 */
#pragma once
// The national-language functions of the core C interface: code pages, host
// CCSIDs, and conversion through the shared converters.
#include "platform/export.hpp"

extern "C" {

TQZ_EXPORT unsigned int tqzNL_CodePageGet(unsigned long* codePage);
TQZ_EXPORT unsigned int tqzNL_ANSICodePageGet(unsigned long* codePage);
// Passes systemName on as given, null included; tqzNL_GetHostCCSID turns a null name into an empty
// one first.
TQZ_EXPORT unsigned int tqzNL_HostCCSIDGet(const char* systemName, unsigned long* ccsid);
TQZ_EXPORT unsigned int tqzNL_GetHostCCSID(const char* systemName, unsigned long* ccsid);
TQZ_EXPORT unsigned int tqzNL_CodePageToCCSID(long codePage, unsigned long* ccsid, unsigned long errorHandle);
// siso must be 0 or 1 and padLength at most 2. padCharacters may be null when padLength is 0.
// CCSID 1200 is taken as given.
TQZ_EXPORT unsigned int tqzNL_CreateConverterEx(unsigned long sourceCcsid, unsigned long targetCcsid,
                                                unsigned long* handle, unsigned long errorHandle,
                                                unsigned long siso, unsigned long padLength,
                                                const char* padCharacters);
// Replaces CCSID 1200 by 1202 on either side, then runs the Ex form.
TQZ_EXPORT unsigned int tqzNL_CreateConverter(unsigned long sourceCcsid, unsigned long targetCcsid,
                                              unsigned long* handle, unsigned long errorHandle,
                                              unsigned long siso, unsigned long padLength,
                                              const char* padCharacters);
// source and target must not be null, even for zero lengths; the three result pointers may be.
TQZ_EXPORT unsigned int tqzNL_Convert(unsigned long handle, unsigned long sourceLength, unsigned long targetLength,
                                      const unsigned char* source, unsigned char* target,
                                      unsigned long* substitutionCount, unsigned long* firstSubstitution,
                                      unsigned long* neededLength, unsigned long errorHandle);
// Leaves the shared converter in place and returns 0 without looking at the handle.
TQZ_EXPORT unsigned int tqzNL_DeleteConverter(unsigned long handle, unsigned long errorHandle);
// Converts with siso on and default padding, without giving the caller a handle.
TQZ_EXPORT unsigned int tqzNL_ConvertCodePagesEx(unsigned long sourceCcsid, unsigned long targetCcsid,
                                                 unsigned long sourceLength, unsigned long targetLength,
                                                 const unsigned char* source, unsigned char* target,
                                                 unsigned long* substitutionCount, unsigned long* firstSubstitution,
                                                 unsigned long* neededLength, unsigned long errorHandle);
TQZ_EXPORT unsigned int tqzNL_ConvertCodePages(unsigned long sourceCcsid, unsigned long targetCcsid,
                                               unsigned long sourceLength, unsigned long targetLength,
                                               const unsigned char* source, unsigned char* target,
                                               unsigned long* substitutionCount, unsigned long* firstSubstitution,
                                               unsigned long* neededLength, unsigned long errorHandle);
}
