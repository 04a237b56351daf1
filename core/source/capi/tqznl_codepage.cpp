// Code pages and host CCSIDs through the C interface.
#include <string>

#include "tqznl.h"
#include "base/service/PiSvLogMessage.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/nls_services.hpp"
#include "nls/workstation_codepage.hpp"
#include "base/util/PiNlString.hpp"
#include "platform/c_boundary.hpp"

extern "C" {

// Answers code page and CCSID questions by handing them to the national-language services and to
// PiNlCodePage, with each call run inside a guard at the C boundary. The simple getters pass the
// service's result straight back. The forms with an error handle open a frame on it, refuse a null
// output through its message, store the value and trace it when tracing is on. The wide host form
// narrows its name and joins the narrow one.
unsigned int tqzNL_CodePageGet(unsigned long* codePage) {
  return tqz::boundary::guarded("tqzNL_CodePageGet", [&] { return tqz::nls::processCodePage(codePage); });
}

unsigned int tqzNL_ANSICodePageGet(unsigned long* codePage) {
  return tqz::boundary::guarded("tqzNL_ANSICodePageGet", [&] { return tqz::nls::ansiCodePage(codePage); });
}

// Neither pointer is checked here; both go to hostCCSID as they came.
unsigned int tqzNL_HostCCSIDGet(const char* systemName, unsigned long* ccsid) {
  return tqz::boundary::guarded("tqzNL_HostCCSIDGet", [&] { return tqz::nls::hostCCSID(systemName, ccsid); });
}

unsigned int tqzNL_GetHostCCSID(const char* systemName, unsigned long* ccsid) {
  return tqz::boundary::guarded("tqzNL_GetHostCCSID", [&] {
    if (ccsid == nullptr) return tqz::rc::kNullPointer;
    // A null system name is looked up as an empty one, so both spellings give the same answer.
    return tqz::nls::hostCCSID(systemName ? systemName : "", ccsid);
  });
}

unsigned int tqzNL_CodePageToCCSID(long codePage, unsigned long* ccsid, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_CodePageToCCSID", [&] {
    // Held for the whole call: a delete of the error handle in another thread
    // meanwhile leaves this call's message in place.
    tqz::service::ErrorHandleFrame frame(errorHandle);
    PiSvMessage* message = frame.message();
    // The null test comes before the conversion because the result is written straight through
    // ccsid.
    if (ccsid == nullptr) {
      tqz::nls::logMessage(message, tqz::rc::kNullPointer, tqz::nls::kError);
      return tqz::rc::kNullPointer;
    }
    *ccsid = static_cast<unsigned long>(PiNlCodePage::cpidToCCSID(codePage));
    // The trace text is built only when tracing is on, which spares the string work on ordinary
    // calls.
    if (tqz::nls::traceActive())
      tqz::nls::trace("NL CodePageToCCSID cp=" + std::to_string(codePage) + " ccsid=" + std::to_string(*ccsid));
    return tqz::rc::kOk;
  });
}

}  // extern "C"

namespace {

// The getters of a code page with an error handle: 4014 (logged) for null,
// else the value and, with the detail trace on, what was answered.
template <class Get>
unsigned int codePageWithHandle(unsigned long* codePage, unsigned long errorHandle, const char* traceText, Get get) {
  // Opened before the null test, since that failure is logged through the frame's message.
  tqz::service::ErrorHandleFrame frame(errorHandle);
  if (codePage == nullptr) {
    tqz::nls::logMessage(frame.message(), tqz::rc::kNullPointer, tqz::nls::kError);
    return tqz::rc::kNullPointer;
  }
  get(codePage);
  // Runs after get, because it reads the value back from the caller's variable.
  if (tqz::nls::traceActive()) tqz::nls::trace(traceText + std::to_string(*codePage));
  return tqz::rc::kOk;
}

}  // namespace

extern "C" {

// Differs from tqzNL_CodePageGet in logging a null pointer to the error handle and in tracing the
// value.
unsigned int tqzNL_GetCodePage(unsigned long* codePage, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_GetCodePage", [&] {
    return codePageWithHandle(codePage, errorHandle, "NL GetCodePage cp=",
                              [](unsigned long* out) { tqz::nls::processCodePage(out); });
  });
}

unsigned int tqzNL_GetANSICodePage(unsigned long* codePage, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_GetANSICodePage", [&] {
    return codePageWithHandle(codePage, errorHandle, "NL GetANSICodePage cp=",
                              [](unsigned long* out) { tqz::nls::ansiCodePage(out); });
  });
}

unsigned int tqzNL_GetHostCCSIDW(const wchar_t* systemName, unsigned long* ccsid) {
  return tqz::boundary::guarded("tqzNL_GetHostCCSIDW", [&] {
    // Stays empty for a null name, so the narrow form receives an empty string rather than null.
    PiNlString narrow;
    if (systemName != nullptr) narrow = PiNlWString::other(systemName);
    return tqzNL_GetHostCCSID(narrow.c_str(), ccsid);
  });
}

// The return value is the DBCS CCSID itself, not a result code, so the guard is given 0 to answer
// with in place of an error code.
unsigned int tqzNL_GetMatchingDBCS(unsigned long codePage) {
  return tqz::boundary::guardedOr<unsigned int>("tqzNL_GetMatchingDBCS", 0, 0, [&] {
    return static_cast<unsigned int>(PiNlCodePage::getCodePage(static_cast<long>(codePage)).dbcsCcsid);
  });
}

// The reverse of tqzNL_CodePageToCCSID, with the same order: frame, null test, conversion, trace.
unsigned int tqzNL_CCSIDToCodePage(unsigned long ccsid, unsigned long* codePage, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_CCSIDToCodePage", [&] {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    if (codePage == nullptr) {
      tqz::nls::logMessage(frame.message(), tqz::rc::kNullPointer, tqz::nls::kError);
      return tqz::rc::kNullPointer;
    }
    *codePage = static_cast<unsigned long>(PiNlCodePage::ccsidToCPID(static_cast<long>(ccsid)));
    if (tqz::nls::traceActive())
      tqz::nls::trace("NL CCSIDToCodePage ccsid=" + std::to_string(ccsid) + " cp=" + std::to_string(*codePage));
    return tqz::rc::kOk;
  });
}

}  // extern "C"
