// Language selection through the C interface.
#include "tqznl.h"

#include "nls/language.hpp"
#include "platform/c_boundary.hpp"

extern "C" {

unsigned int tqzNL_LangGet(const char* basePath, char* buffer, unsigned int size) {
  return tqz::boundary::guarded("tqzNL_LangGet", [&] { return tqz::nls::langGet(basePath, buffer, size); });
}

unsigned int tqzNL_LangGetW(const wchar_t* basePath, wchar_t* buffer, unsigned int size) {
  return tqz::boundary::guarded("tqzNL_LangGetW", [&] { return tqz::nls::langGetW(basePath, buffer, size); });
}

unsigned int tqzNL_LangPathGet(const char* basePath, char* buffer, unsigned int size) {
  return tqz::boundary::guarded("tqzNL_LangPathGet",
                                [&] { return tqz::nls::langPathGet(basePath, buffer, size); });
}

unsigned int tqzNL_LocaleToNlv(char* buffer) {
  return tqz::boundary::guarded("tqzNL_LocaleToNlv", [&] { return tqz::nls::localeToNlv(buffer); });
}

}  // extern "C"
