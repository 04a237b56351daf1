// Converter handles and one-shot conversions through the C interface. A handle
// is the address of a shared converter, checked against the converter list.
#include <string>

#include "tqznl.h"
#include "base/service/PiSvLogMessage.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/nls_services.hpp"
#include "platform/c_boundary.hpp"
#include "platform/return_codes.hpp"

namespace {

void traceScope(unsigned long s, unsigned long t) {
  if (tqz::nls::traceActive()) tqz::nls::trace("NL scp=" + std::to_string(s) + " tcp=" + std::to_string(t));
}

unsigned fail(PiSvMessage* message, unsigned rc) {
  tqz::nls::logMessage(message, rc, tqz::nls::kError);
  return rc;
}

unsigned runConversion(const PiNlConverter& c, unsigned long sourceLength, unsigned long targetLength,
                       const unsigned char* source, unsigned char* target, unsigned long* substitutionCount,
                       unsigned long* firstSubstitution, unsigned long* neededLength, PiSvMessage* message) {
  PiNlConversionDetail d;
  d.messageList = message;
  d.measureOnOverflow = 1;
  unsigned rc = c.convert(source, target, sourceLength, targetLength, d);
  if (substitutionCount) *substitutionCount = static_cast<unsigned long>(d.substitutionCount);
  if (firstSubstitution) *firstSubstitution = static_cast<unsigned long>(d.firstSubstitutionIndex);
  if (neededLength) *neededLength = static_cast<unsigned long>(d.requiredLength);
  return rc;
}

}  // namespace

extern "C" {

unsigned int tqzNL_CreateConverterEx(unsigned long sourceCcsid, unsigned long targetCcsid, unsigned long* handle,
                                     unsigned long errorHandle, unsigned long siso, unsigned long padLength,
                                     const char* padCharacters) {
  return tqz::boundary::guarded("tqzNL_CreateConverterEx", [&]() -> unsigned int {
    traceScope(sourceCcsid, targetCcsid);
    // Held for the whole call: a delete of the error handle in another thread
    // meanwhile leaves this call's message in place.
    tqz::service::ErrorHandleFrame frame(errorHandle);
    PiSvMessage* message = frame.message();
    if (siso >= 2) return fail(message, tqz::rc::kBadShiftOption);
    if (padLength >= 3) return fail(message, tqz::rc::kBadPadLength);
    if ((padLength != 0 && padCharacters == nullptr) || handle == nullptr) return fail(message, tqz::rc::kNullPointer);
    PiNlConverter::PADINFO pad =
        PiNlConverter::padStringToPadInfo(reinterpret_cast<const unsigned char*>(padCharacters), padLength);
    // No system object of the caller's: a table the workstation lacks comes
    // through the library's own (the most recent, else the default system),
    // as for every other conversion of the library.
    PiNlConverter* c = PiNlConverter::getMeAConverter(sourceCcsid, targetCcsid, siso != 0, pad, nullptr, 0);
    *handle = reinterpret_cast<unsigned long>(c);
    return 0;
  });
}

unsigned int tqzNL_CreateConverter(unsigned long sourceCcsid, unsigned long targetCcsid, unsigned long* handle,
                                   unsigned long errorHandle, unsigned long siso, unsigned long padLength,
                                   const char* padCharacters) {
  return tqzNL_CreateConverterEx(sourceCcsid == 1200 ? 1202 : sourceCcsid, targetCcsid == 1200 ? 1202 : targetCcsid,
                                 handle, errorHandle, siso, padLength, padCharacters);
}

unsigned int tqzNL_Convert(unsigned long handle, unsigned long sourceLength, unsigned long targetLength,
                           const unsigned char* source, unsigned char* target, unsigned long* substitutionCount,
                           unsigned long* firstSubstitution, unsigned long* neededLength,
                           unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_Convert", [&]() -> unsigned int {
    // Held for the whole call: a delete of the error handle in another thread
    // meanwhile leaves this call's message in place.
    tqz::service::ErrorHandleFrame frame(errorHandle);
    PiSvMessage* message = frame.message();
    const void* address = reinterpret_cast<const void*>(handle);
    if (!PiNlConverter::isValidAddress(address)) return fail(message, tqz::rc::kInvalidHandle);
    if (source == nullptr || target == nullptr) return fail(message, tqz::rc::kNullPointer);
    const auto* c = static_cast<const PiNlConverter*>(address);
    return runConversion(*c, sourceLength, targetLength, source, target, substitutionCount, firstSubstitution,
                         neededLength, message);
  });
}

unsigned int tqzNL_DeleteConverter(unsigned long, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_DeleteConverter", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    return 0;
  });
}

unsigned int tqzNL_ConvertCodePagesEx(unsigned long sourceCcsid, unsigned long targetCcsid,
                                      unsigned long sourceLength, unsigned long targetLength,
                                      const unsigned char* source, unsigned char* target,
                                      unsigned long* substitutionCount, unsigned long* firstSubstitution,
                                      unsigned long* neededLength, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_ConvertCodePagesEx", [&]() -> unsigned int {
    traceScope(sourceCcsid, targetCcsid);
    // Held for the whole call: a delete of the error handle in another thread
    // meanwhile leaves this call's message in place.
    tqz::service::ErrorHandleFrame frame(errorHandle);
    PiSvMessage* message = frame.message();
    if (source == nullptr || target == nullptr) return fail(message, tqz::rc::kNullPointer);
    PiNlConverter* c =
        PiNlConverter::getMeAConverter(sourceCcsid, targetCcsid, true, PiNlConverter::PADINFO(), nullptr, 0);
    return runConversion(*c, sourceLength, targetLength, source, target, substitutionCount, firstSubstitution,
                         neededLength, message);
  });
}

unsigned int tqzNL_ConvertCodePages(unsigned long sourceCcsid, unsigned long targetCcsid, unsigned long sourceLength,
                                    unsigned long targetLength, const unsigned char* source, unsigned char* target,
                                    unsigned long* substitutionCount, unsigned long* firstSubstitution,
                                    unsigned long* neededLength, unsigned long errorHandle) {
  return tqzNL_ConvertCodePagesEx(sourceCcsid == 1200 ? 1202 : sourceCcsid, targetCcsid == 1200 ? 1202 : targetCcsid,
                                  sourceLength, targetLength, source, target, substitutionCount, firstSubstitution,
                                  neededLength, errorHandle);
}

}  // extern "C"
