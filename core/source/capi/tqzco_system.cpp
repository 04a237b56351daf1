// The system objects through the C interface: create, delete, user and
// password, connect and disconnect, and what the substitute functions read.
#include <cstring>
#include <string>

#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "capi/tqzco_substitute.hpp"
#include "capi/tqzco_system.hpp"
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"

namespace tqz::capi {
namespace {

// A system object held for the length of one call.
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

// The messages of a failed call go to the caller's error handle.
class ErrorFrame {
 public:
  explicit ErrorFrame(unsigned long errorHandle) : message_(PiSvMessage::convertErrorHandle(errorHandle)) {
    PiSvMessage::clearMessageList();
    if (message_ != nullptr) message_->reset();
  }
  void finish(unsigned int rc) {
    if (rc != 0 && message_ != nullptr) message_->setSnapshotList();
  }

 private:
  PiSvMessage* message_;
};

unsigned readCredentials(unsigned long systemHandle, SystemCredentials& credentials) {
  Held held(systemHandle);
  if (held.rc() != 0) return held.rc();
  char user[TQZCO_USERID_SIZE] = {};
  held->getUserID(user);
  credentials.userID = user;
  std::wstring wide(PiSySecurity::kMaxPassword + 1, L'\0');
  held->getPasswordW(&wide[0]);
  wide.resize(std::wcslen(wide.c_str()));
  credentials.passwordW = wide;
  credentials.password = PiNlWString::other(wide.c_str());
  platform::wipeSecret(wide);
  return 0;
}

template <typename Body>
unsigned int traced(const char* function, Body&& body) noexcept {
  return boundary::guarded(function, [&]() -> unsigned int {
    unsigned int rc = 0;
    PiSvDTrace scope(dTraceCO1, PiSvDTrace::UInt, &rc, function);
    rc = body();
    return rc;
  });
}

}  // namespace

void installSystemObjects() { setCredentialsReader(&readCredentials); }

}  // namespace tqz::capi

using tqz::capi::Held;

extern "C" {

TQZ_EXPORT unsigned int tqzCO_CreateSystem(const char* systemName, unsigned long* systemHandle) {
  return tqz::capi::traced("tqzCO_CreateSystem", [&]() -> unsigned int {
    if (systemHandle == nullptr || systemName == nullptr) return tqz::rc::kNullPointer;
    *systemHandle = 0;
    PiCoSystem* object = nullptr;
    unsigned int rc = PiCoSystem::create(&object, systemName, nullptr);
    if (rc != 0) return rc;
    return PiCoSystem::getHandle(object, systemHandle);
  });
}

TQZ_EXPORT unsigned int tqzCO_DeleteSystem(unsigned long systemHandle) {
  return tqz::capi::traced("tqzCO_DeleteSystem", [&]() -> unsigned int {
    PiCoSystem* object = nullptr;
    unsigned int rc = PiCoSystem::getObject(systemHandle, &object);
    if (rc != 0) return rc;
    // From here on the handle names nothing; the object goes with its last
    // user (this call's use and the creation's).
    PiCoSystem::invalidate(systemHandle);
    PiCoSystem::releaseObject(object);
    PiCoSystem::releaseObject(object);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_SetUserIDEx(unsigned long systemHandle, const char* userID) {
  return tqz::capi::traced("tqzCO_SetUserIDEx", [&]() -> unsigned int {
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    return held->setUserID(userID);
  });
}

TQZ_EXPORT unsigned int tqzCO_SetPassword(unsigned long systemHandle, const char* password) {
  return tqz::capi::traced("tqzCO_SetPassword", [&]() -> unsigned int {
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    return held->setPassword(password);
  });
}

TQZ_EXPORT unsigned int tqzCO_Connect(unsigned long systemHandle, unsigned long service, unsigned long errorHandle) {
  return tqz::capi::traced("tqzCO_Connect", [&]() -> unsigned int {
    tqz::capi::ErrorFrame frame(errorHandle);
    Held held(systemHandle);
    unsigned int rc = held.rc();
    if (rc == 0) rc = held->connect(service, nullptr);
    frame.finish(rc);
    return rc;
  });
}

TQZ_EXPORT unsigned int tqzCO_Disconnect(unsigned long systemHandle, unsigned long service,
                                         unsigned long errorHandle) {
  return tqz::capi::traced("tqzCO_Disconnect", [&]() -> unsigned int {
    tqz::capi::ErrorFrame frame(errorHandle);
    Held held(systemHandle);
    unsigned int rc = held.rc();
    if (rc == 0) rc = held->disconnect(service, service == PiCoSystem::kAllServices ? 1 : 0);
    frame.finish(rc);
    return rc;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetSystemName(unsigned long systemHandle, char* buffer, unsigned long* length) {
  return tqz::capi::traced("tqzCO_GetSystemName", [&]() -> unsigned int {
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    if (buffer == nullptr || length == nullptr) return tqz::rc::kNullPointer;
    const char* name = held->getSystemName();
    const unsigned long needed = static_cast<unsigned long>(std::strlen(name)) + 1;
    if (*length < needed) {
      *length = needed;
      return tqz::rc::kBufferOverflow;
    }
    std::memcpy(buffer, name, needed);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetUserIDPassword(unsigned long systemHandle, char* userID, char* password) {
  return tqz::capi::traced("tqzCO_GetUserIDPassword", [&]() -> unsigned int {
    if (userID == nullptr || password == nullptr) return tqz::rc::kNullPointer;
    tqz::capi::SystemCredentials credentials;
    unsigned int rc = tqz::capi::readCredentials(systemHandle, credentials);
    if (rc != 0) return rc;
    std::snprintf(userID, TQZCO_USERID_SIZE, "%s", credentials.userID.c_str());
    std::snprintf(password, TQZCO_PASSWORD_SIZE, "%s", credentials.password.c_str());
    return 0;
  });
}

}  // extern "C"
