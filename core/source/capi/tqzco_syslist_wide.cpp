// The W forms of the configured and connected systems, the environments and
// the persistent configuration: wide names in, wide text out by the wide
// output rule (lengths in bytes). They ask the configuration and the system
// registry themselves, never through their plain twins.
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "base/service/PiBbHandleManager.hpp"
#include "base/service/PiSvLogMessage.hpp"
#include "base/util/PiNlString.hpp"
#include "base/util/winapi.hpp"
#include "capi/tqzco_frame.hpp"
#include "capi/tqzco_syslist.hpp"
#include "capi/tqzco_syslist_forms.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "platform/export.hpp"
#include "signon/PiSySecurity.hpp"
#include "tqzco.h"

using tqz::capi::badArgument;
using tqz::capi::Held;
using tqz::capi::traced;
using tqz::capi::tryCopyW;
using tqz::capi::syslist::activeConversationsOf;
using tqz::capi::syslist::activeEnvironment;
using tqz::capi::syslist::answer;
using tqz::capi::syslist::canModifySystemList;
using tqz::capi::syslist::connectedSystemName;
using tqz::capi::syslist::createSysListHandleW;
using tqz::capi::syslist::environmentName;
using tqz::capi::syslist::hostVersion;
using tqz::capi::syslist::isConfiguredW;
using tqz::capi::syslist::isSystemConnected;
using tqz::capi::syslist::needBufferAndLength;
using tqz::capi::syslist::nullArguments;

namespace {

// Serves the wide system-list, environment and configuration calls in three ways. Some exports
// only pass their name and arguments to shared helpers such as connectedSystemName or hostVersion,
// others ask a PiCoSystemConfig made for that one call, and the list calls keep state between
// calls in a _SYSTEM_SET behind a handle. Creating a list takes a snapshot of the configured
// names, and the next-name call walks it through the set's own cursor, so a list handle must exist
// before names can be fetched. A null and an empty environment name mean the same, and both reach
// the configuration as null.
bool isEmpty(const wchar_t* text) { return text == nullptr || text[0] == L'\0'; }

// 0 when the named environment exists, 6008 when it does not, or the
// configuration's own code.
unsigned int environmentMustExist(PiCoSystemConfig& config, const wchar_t* environment) {
  unsigned long found = 0;
  // A failing look-up and a missing environment stay apart: the configuration's own code comes
  // back first, and found counts only after a return of 0.
  if (unsigned int rc = config.environmentExistsW(environment, found)) return rc;
  return found != 0 ? 0u : tqz::rc::kEnvironmentUnknown;
}

// The user ID a new connection to a configured system would use, by its
// default-user mode.
unsigned int configuredUserW(const wchar_t* systemName, PiNlWString& user) {
  // Configured is judged without an environment here, so the look-up gets null and not an
  // environment chosen by the caller.
  if (!isConfiguredW(systemName, nullptr)) return tqz::rc::kNotConfigured;
  PiCoSystemConfig config;
  // Starts at 0, which matches neither test below, so a mode that is never filled in ends with an
  // empty user and return code 0.
  unsigned long mode = 0;
  config.getDefaultUserModeW(systemName, mode);
  if (mode == 1) return config.getUserIDW(systemName, user, PiCoScfg_DefaultUserID, nullptr);
  if (mode == 3) {
    // Mode 3 takes the name of the user logged on to the operating system. The buffer is zeroed,
    // so the loop below finds a terminator.
    char name[257] = {};
    unsigned int size = sizeof name;
    if (tqz::winapi::GetUserName(name, &size) != 0) {
      // The cast to unsigned char is needed because toupper is undefined for negative values,
      // which a plain char above 127 can be.
      for (char* c = name; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
      user = PiNlString::other(name);
    }
  }
  // Other modes, and a failed GetUserName, also come here with user untouched. The caller then
  // copies out an empty text and reports success, not an error.
  return 0;
}

// The user ID of the first signed-on system object of that name.
unsigned int signedOnUserW(const wchar_t* systemName, PiNlWString& user) {
  // Indexes start at 1 and the loop has no bound of its own; it ends when getObjectW finds no
  // further object or when a signed-on one turns up. If the first object is not validated and the
  // second is, index 1 is released and index 2 supplies the ID.
  for (unsigned long index = 1;; ++index) {
    PiCoSystem* object = nullptr;
    if (PiCoSystem::getObjectW(systemName, &object, 0, index) != 0) return tqz::rc::kValueNotKnown;
    // Read into a local because the object may not be touched after its release, yet the answer is
    // needed once more to leave the loop.
    const bool validated = object->isValidated();
    if (validated) {
      wchar_t id[PiSySecurity::kMaxUserID + 1] = {};
      object->getUserIDW(id);
      // Copies the text into the caller's string while the object is still held; the array id ends
      // with this block.
      user = id;
    }
    // Each object obtained is released once, on the way to the next index as well as before the
    // return.
    PiCoSystem::releaseObject(object);
    if (validated) return 0;
  }
}

}  // namespace

namespace tqz::capi::syslist {

bool isConfiguredW(const wchar_t* systemName, const wchar_t* environment) {
  // A null or empty name is answered as not configured, without asking the configuration.
  if (isEmpty(systemName)) return false;
  PiCoSystemConfig config;
  unsigned long found = 0;
  // Both halves are needed: a failed status query counts as not configured, whatever it left in
  // found.
  return config.getSystemStatusW(systemName, PiCoScfg_Configured, found, environment) == 0 && found != 0;
}

unsigned int createSysListHandleW(unsigned long* listHandle, const wchar_t* environment,
                                  tqz::service::ErrorHandleFrame& frame, const char* functionName) {
  // The complaint goes to the message of the caller's error handle, and frame.finish turns the
  // code into this function's result.
  if (listHandle == nullptr) {
    badArgument(frame.message(), 1, functionName);
    return frame.finish(tqz::rc::kNullPointer);
  }
  // The set belongs to the unique_ptr until the handle exists, so a failed configuration query
  // frees it and leaves *listHandle unwritten.
  auto set = std::make_unique<_SYSTEM_SET>();
  PiCoSystemConfig config;
  const unsigned int rc = static_cast<unsigned int>(config.getConfigSystemListW(set->systems, environment));
  if (rc != 0) return frame.finish(rc);
  set->next = 0;
  *listHandle = systemSetHndlManager.getHandle(set.get());
  // Must follow getHandle: only when the handle manager has the pointer may this scope give up
  // ownership. Released earlier, the set would leak if getHandle threw.
  set.release();
  return 0;
}

unsigned int nullArguments(PiSvMessage* message, const char* function,
                           std::initializer_list<std::pair<const void*, unsigned int>> arguments) {
  unsigned int rc = 0;
  // Goes through the whole list instead of stopping at the first null, so two null arguments give
  // two messages but one return code. The number in each pair is the argument's position in the
  // exported function.
  for (const auto& [pointer, position] : arguments) {
    if (pointer != nullptr) continue;
    badArgument(message, position, function);
    rc = tqz::rc::kNullPointer;
  }
  return rc;
}

unsigned int needBufferAndLength(const void* buffer, const void* length, const char* function) {
  // Stops at the first null, unlike nullArguments: with both pointers null only position 1 is
  // reported.
  if (buffer == nullptr) {
    badArgument(nullptr, 1, function);
    return tqz::rc::kNullPointer;
  }
  if (length == nullptr) {
    badArgument(nullptr, 2, function);
    return tqz::rc::kNullPointer;
  }
  return 0;
}

}  // namespace tqz::capi::syslist

extern "C" {

TQZ_EXPORT unsigned int tqzCO_CreateSysListHandleEnvW(unsigned long* listHandle, unsigned long errorHandle,
                                                      const wchar_t* environment) {
  static constexpr char kName[] = "tqzCO_CreateSysListHandleEnvW";
  return traced(kName, [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    if (isEmpty(environment)) return createSysListHandleW(listHandle, nullptr, frame, kName);
    // Comes before the environment check, so a null listHandle is reported as such even when the
    // environment is unknown too.
    if (listHandle == nullptr) return createSysListHandleW(listHandle, nullptr, frame, kName);
    PiCoSystemConfig config;
    if (unsigned int rc = environmentMustExist(config, environment)) return frame.finish(rc);
    return createSysListHandleW(listHandle, environment, frame, kName);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetNextSysNameW(unsigned long listHandle, wchar_t* buffer, unsigned long* length) {
  static constexpr char kName[] = "tqzCO_GetNextSysNameW";
  return traced(kName, [&]() -> unsigned int {
    // Pointers are checked before the handle, so a call with a null buffer and a bad handle
    // reports the null pointer.
    unsigned int rc = nullArguments(nullptr, kName, {{buffer, 2}, {length, 3}});
    if (rc != 0) return rc;
    // held stays in scope to the end of the call, because the set's name and cursor are used up to
    // the last step.
    auto held = systemSetHndlManager.hold(listHandle);
    if (!held) {
      badArgument(nullptr, 1, kName);
      return tqz::rc::kBadHandle;
    }
    _SYSTEM_SET& set = *held;
    // With two systems, next runs 0, 1, 2: the third call finds 2 >= 2 and reports the end, and so
    // does each later call, since nothing sets the cursor back.
    if (set.next >= set.systems.size()) return tqz::rc::kEndOfList;
    // Too small: the same name comes again on the next call.
    rc = tryCopyW(set.systems[set.next].c_str(), buffer, length);
    if (rc == 0) ++set.next;
    return rc;
  });
}

// Without a default system: 6002, and the buffer made empty when it holds
// a terminator, as the plain twin does.
TQZ_EXPORT unsigned int tqzCO_GetDefaultSysNameW(wchar_t* buffer, unsigned long* length, unsigned long errorHandle) {
  static constexpr char kName[] = "tqzCO_GetDefaultSysNameW";
  return traced(kName, [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    if (unsigned int rc = nullArguments(frame.message(), kName, {{buffer, 1}, {length, 2}})) return frame.finish(rc);
    PiCoSystemConfig config;
    PiNlWString name;
    // The return code is not used; an empty name is what decides that there is no default system.
    config.getDefaultSystemNameW(name, nullptr);
    if (name.empty()) {
      // The length is in bytes, so with a 4-byte wchar_t a *length of 3 leaves the buffer
      // untouched and 4 is enough for the terminator.
      if (*length >= sizeof(wchar_t)) buffer[0] = L'\0';
      return frame.finish(tqz::rc::kNoDefaultSystem);
    }
    return frame.finish(tryCopyW(name.c_str(), buffer, length));
  });
}

TQZ_EXPORT unsigned int tqzCO_GetConnectedSysNameW(wchar_t* buffer, unsigned long* length, unsigned long index) {
  return connectedSystemName("tqzCO_GetConnectedSysNameW", buffer, length, index);
}

TQZ_EXPORT unsigned int tqzCO_IsSystemConfiguredW(const wchar_t* systemName) {
  // The lambda yields 1 or 0, so a failed look-up gives the same answer as an unconfigured system.
  return answer("tqzCO_IsSystemConfiguredW", [&] { return isConfiguredW(systemName, nullptr) ? 1u : 0u; });
}

TQZ_EXPORT unsigned int tqzCO_IsSystemConfiguredEnvW(const wchar_t* systemName, const wchar_t* environment) {
  return answer("tqzCO_IsSystemConfiguredEnvW", [&] {
    return isConfiguredW(systemName, isEmpty(environment) ? nullptr : environment) ? 1u : 0u;
  });
}

TQZ_EXPORT unsigned int tqzCO_IsSystemConnectedW(const wchar_t* systemName) {
  return isSystemConnected("tqzCO_IsSystemConnectedW", systemName);
}

TQZ_EXPORT unsigned int tqzCO_GetUserIDW(const wchar_t* systemName, wchar_t* userID, unsigned int type,
                                         unsigned long* length) {
  static constexpr char kName[] = "tqzCO_GetUserIDW";
  return traced(kName, [&]() -> unsigned int {
    unsigned int rc = nullArguments(nullptr, kName, {{systemName, 1}, {userID, 2}, {length, 4}});
    // Tested even after a null pointer was found, so both are reported; kInvalidParameter then
    // replaces kNullPointer as the result. Only 0 and 1 pass.
    if (type >= 2) {
      badArgument(nullptr, 3, kName);
      rc = tqz::rc::kInvalidParameter;
    }
    if (rc != 0) return rc;
    PiNlWString user;
    // Type 1 reads the ID from a live signed-on object, type 0 works it out from the stored
    // configuration. Both fill user first, so the caller's buffer is written only through
    // tryCopyW.
    rc = type == 1 ? signedOnUserW(systemName, user) : configuredUserW(systemName, user);
    if (rc != 0) return rc;
    return tryCopyW(user.c_str(), userID, length);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetActiveConversationsW(const wchar_t* systemName) {
  return activeConversationsOf("tqzCO_GetActiveConversationsW", systemName);
}

TQZ_EXPORT unsigned int tqzCO_GetHostVersionW(const wchar_t* systemName, unsigned int* version,
                                              unsigned int* release) {
  return hostVersion("tqzCO_GetHostVersionW", systemName, version, release);
}

TQZ_EXPORT unsigned int tqzCO_GetEnvironmentNameW(wchar_t* buffer, unsigned long* length, unsigned long index) {
  return environmentName("tqzCO_GetEnvironmentNameW", buffer, length, index);
}

TQZ_EXPORT unsigned int tqzCO_GetActiveEnvironmentW(wchar_t* buffer, unsigned long* length) {
  return activeEnvironment("tqzCO_GetActiveEnvironmentW", buffer, length);
}

TQZ_EXPORT unsigned int tqzCO_CanModifySystemListEnvW(const wchar_t* environment) {
  return canModifySystemList("tqzCO_CanModifySystemListEnvW", environment);
}

TQZ_EXPORT unsigned int tqzCO_LoadPersistentConfigW(const wchar_t* environment, unsigned long* systemHandle,
                                                    const wchar_t* systemName) {
  static constexpr char kName[] = "tqzCO_LoadPersistentConfigW";
  return traced(kName, [&]() -> unsigned int {
    // A null output pointer answers kBadHandle here, not the kNullPointer used for list handles.
    if (systemHandle == nullptr) {
      badArgument(nullptr, 2, kName);
      return tqz::rc::kBadHandle;
    }
    *systemHandle = 0;
    const wchar_t* where = isEmpty(environment) ? nullptr : environment;
    if (where != nullptr) {
      PiCoSystemConfig config;
      // Checked before createW, so an unknown environment ends the call with no object made and
      // *systemHandle at 0.
      if (unsigned int rc = environmentMustExist(config, where)) return rc;
    }
    PiCoSystem* object = nullptr;
    // A null name goes on as an empty one. The object gets its handle only in publish, after
    // creation has succeeded.
    if (unsigned int rc = PiCoSystem::createW(&object, systemName != nullptr ? systemName : L"", where)) return rc;
    return PiCoSystem::publish(object, systemHandle);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetAppAdminInfoW(unsigned long systemHandle, tqz_AppAdminInfoW* info) {
  return traced("tqzCO_GetAppAdminInfoW", [&]() -> unsigned int {
    // The look-up's code comes first; info reaches the object only when the handle was good.
    Held held(systemHandle);
    return held.rc() != 0 ? held.rc() : held->getAppAdminInfoW(info);
  });
}

}  // extern "C"
