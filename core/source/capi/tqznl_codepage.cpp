// Code pages and host CCSIDs through the C interface.
#include <string>

#include "tqznl.h"
#include "base/service/PiSvLogMessage.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/nls_services.hpp"
#include "nls/workstation_codepage.hpp"
#include "platform/c_boundary.hpp"

extern "C" {

unsigned int tqzNL_CodePageGet(unsigned long* codePage) {
  return tqz::boundary::guarded("tqzNL_CodePageGet", [&] { return tqz::nls::processCodePage(codePage); });
}

unsigned int tqzNL_ANSICodePageGet(unsigned long* codePage) {
  return tqz::boundary::guarded("tqzNL_ANSICodePageGet", [&] { return tqz::nls::ansiCodePage(codePage); });
}

unsigned int tqzNL_HostCCSIDGet(const char* systemName, unsigned long* ccsid) {
  return tqz::boundary::guarded("tqzNL_HostCCSIDGet", [&] { return tqz::nls::hostCCSID(systemName, ccsid); });
}

unsigned int tqzNL_GetHostCCSID(const char* systemName, unsigned long* ccsid) {
  return tqz::boundary::guarded("tqzNL_GetHostCCSID", [&] {
    if (ccsid == nullptr) return tqz::rc::kNullPointer;
    return tqz::nls::hostCCSID(systemName ? systemName : "", ccsid);
  });
}

unsigned int tqzNL_CodePageToCCSID(long codePage, unsigned long* ccsid, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_CodePageToCCSID", [&] {
    // Held for the whole call: a delete of the error handle in another thread
    // meanwhile leaves this call's message in place.
    tqz::service::ErrorHandleFrame frame(errorHandle);
    PiSvMessage* message = frame.message();
    if (ccsid == nullptr) {
      tqz::nls::logMessage(message, tqz::rc::kNullPointer, tqz::nls::kError);
      return tqz::rc::kNullPointer;
    }
    *ccsid = static_cast<unsigned long>(PiNlCodePage::cpidToCCSID(codePage));
    if (tqz::nls::traceActive())
      tqz::nls::trace("NL CodePageToCCSID cp=" + std::to_string(codePage) + " ccsid=" + std::to_string(*ccsid));
    return tqz::rc::kOk;
  });
}

}  // extern "C"
