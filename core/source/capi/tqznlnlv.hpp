#pragma once
// Language selection through the C interface (see nls/language.hpp).
#include "platform/export.hpp"

extern "C" {

TQZ_EXPORT unsigned int tqzNL_LangGet(const char* basePath, char* buffer, unsigned int size);
TQZ_EXPORT unsigned int tqzNL_LangGetW(const wchar_t* basePath, wchar_t* buffer, unsigned int size);
TQZ_EXPORT unsigned int tqzNL_LangPathGet(const char* basePath, char* buffer, unsigned int size);
TQZ_EXPORT unsigned int tqzNL_LocaleToNlv(char* buffer);

}  // extern "C"
