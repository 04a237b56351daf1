#pragma once
// The frame every exported function of the communication C interface runs
// in: the call boundary, a trace scope named as the function with its return
// code, argument checks that log message 4011, the system object held by its
// handle for the length of the call, and the copy rules of text results.
#include <cstring>
#include <cwchar>
#include <utility>

#include "base/service/PiSvLogMessage.hpp"
#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"
#include "system/PiCoSystem.hpp"

// Raises message messageId of the core message file for the component
// "Communication", information class, with up to five inserts; nothing is
// displayed. The message also reaches message's error handle when given.
TQZ_EXPORT void logMessage(PiSvMessage* message, unsigned int messageId, const char* insert1, const char* insert2,
                           const char* insert3, const char* insert4, const char* insert5);
// Raises message 8 (for code 8) or 111 (any other code) of the core message
// file for the component "Administration", error class; returns code.
TQZ_EXPORT unsigned int adReport_Simple_Error(unsigned int code, PiSvMessage* message);
// The same for the component "Comm-API" (the W forms).
TQZ_EXPORT unsigned int Report_Simple_Error(unsigned int code, PiSvMessage* message);
// The hash of a narrow text: 0 for an empty one; otherwise, from 0, for
// each byte c: hash = (hash << 6) ^ (hash & 0xFC000000) ^ c.
TQZ_EXPORT unsigned int hashIt(const PiNlString& text);

namespace tqz::capi {

// A system object held for the length of one call: one use taken by the
// look-up and given back on every way out, so a tqzCO_DeleteSystem in
// another thread never frees the object under the call.
class Held {
 public:
  explicit Held(unsigned long handle) { rc_ = PiCoSystem::getObject(handle, &object_); }
  ~Held() {
    if (object_ != nullptr) PiCoSystem::releaseObject(object_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  unsigned int rc() const { return rc_; }
  PiCoSystem* operator->() const { return object_; }
  PiCoSystem* get() const { return object_; }

 private:
  PiCoSystem* object_ = nullptr;
  unsigned int rc_ = 0;
};

// The frame of the functions on a system object that take an error handle:
// the handle's message is reset, held through the call and given the
// messages raised when the call fails.
template <typename Call>
unsigned int withErrorHandle(unsigned long systemHandle, unsigned long errorHandle, Call call) {
  service::ErrorHandleFrame frame(errorHandle);
  Held held(systemHandle);
  unsigned int rc = held.rc();
  if (rc == 0) rc = call(*held.get());
  return frame.finish(rc);
}

// The wide output rule: *length counts bytes; (characters + 1) x 4 are
// needed, an absent text counts as empty. 4014 for a null buffer or length;
// 111 with *length set to the need when it is smaller, nothing copied.
inline unsigned int tryCopyW(const wchar_t* text, wchar_t* buffer, unsigned long* length) {
  if (buffer == nullptr || length == nullptr) return rc::kNullPointer;
  if (text == nullptr) text = L"";
  const unsigned long needed = static_cast<unsigned long>((std::wcslen(text) + 1) * sizeof(wchar_t));
  if (*length < needed) {
    *length = needed;
    return rc::kBufferOverflow;
  }
  std::memcpy(buffer, text, needed);
  return 0;
}

// Runs body inside the call boundary and a trace scope named function.
template <typename Body>
unsigned int traced(PiSvTrcData& trace, const char* function, Body&& body) noexcept {
  return boundary::guarded(function, [&]() -> unsigned int {
    unsigned int rc = 0;
    PiSvDTrace scope(trace, PiSvDTrace::UInt, &rc, function);
    rc = std::forward<Body>(body)();
    return rc;
  });
}

template <typename Body>
unsigned int traced(const char* function, Body&& body) noexcept {
  return traced(dTraceCO1, function, std::forward<Body>(body));
}

// Message 4011 for the argument at the 1-based position of function; the
// history log always, message's error handle when given.
void badArgument(PiSvMessage* message, unsigned int position, const char* function);

// 4014 (with message 4011) when pointer is null, else 0.
inline unsigned int needPointer(const void* pointer, unsigned int position, const char* function,
                                PiSvMessage* message = nullptr) {
  if (pointer != nullptr) return 0;
  badArgument(message, position, function);
  return rc::kNullPointer;
}

// The copy rule of text results: needed = length + 1; 111 with *length set
// to needed when *length is smaller, else the text and its NUL are copied
// (*length unchanged).
inline unsigned int copyOut(const char* text, char* buffer, unsigned long* length) {
  if (text == nullptr) text = "";
  const unsigned long needed = static_cast<unsigned long>(std::strlen(text)) + 1;
  if (*length < needed) {
    *length = needed;
    return rc::kBufferOverflow;
  }
  std::memcpy(buffer, text, needed);
  return 0;
}

}  // namespace tqz::capi
