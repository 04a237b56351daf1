// Language selection through the C interface.
#include "tqznl.h"

#include <cstring>

#include "nls/language.hpp"
#include "nls/nls_services.hpp"
#include "platform/c_boundary.hpp"
#include "platform/return_codes.hpp"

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

// The narrow getter with an error handle: the language version in use, copied
// with strncpy over the caller's size; the needed size counts the
// terminator, and a text that does not fit with it gives 111.
unsigned int tqzNL_GetLang(const char* basePath, char* buffer, unsigned short size, unsigned short* needed,
                           unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_GetLang", [&]() -> unsigned int {
    PiSvMessage* message = tqz::nls::initMessage(errorHandle);
    if (buffer == nullptr) {
      tqz::nls::logMessage(message, tqz::rc::kNullPointer, tqz::nls::kError);
      return tqz::rc::kNullPointer;
    }
    char text[255] = {};
    const unsigned int rc = tqz::nls::langGet(basePath, text, sizeof text);
    const std::size_t length = std::strlen(text);
    std::strncpy(buffer, text, size);
    if (needed != nullptr) *needed = static_cast<unsigned short>(length + 1);
    if (length + 1 > size) {
      tqz::nls::logMessage(message, tqz::rc::kBufferOverflow, tqz::nls::kError);
      return tqz::rc::kBufferOverflow;
    }
    return rc;
  });
}

}  // extern "C"
