// Configured and connected systems and the environments through the C
// interface: system lists (a snapshot of one environment's system names,
// read one name at a time), the default and connected systems, the user ID
// a system would use, and the environments.
#include <cctype>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "base/service/PiBbHandleManager.hpp"
#include "base/service/PiSvLogMessage.hpp"
#include "base/util/PiNlString.hpp"
#include "base/util/winapi.hpp"
#include "capi/tqzco_frame.hpp"
#include "capi/tqzco_syslist.hpp"
#include "capi/tqzco_syslist_forms.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "platform/export.hpp"
#include "tqzco.h"
#include "platform/lasting.hpp"

// Serves the narrow C functions for system lists, single systems and environments, mostly by
// widening names and handing the work to code shared with the W forms. A list is created under a
// handle held by this manager, sized and read through that handle, and finally retired; the read
// position lives in the list, so all readers of one handle advance the same position. Functions
// that return a code run inside traced, while most yes-or-no questions run inside answer, where a
// failure reads as 0. Names go out under a length check that reports the size needed, terminator
// included.
TQZ_EXPORT PiBbHandleManager<_SYSTEM_SET>& systemSetHndlManager = tqz::keep<PiBbHandleManager<_SYSTEM_SET>>();

using tqz::capi::badArgument;
using tqz::capi::traced;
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
using tqz::capi::syslist::nullArguments;

namespace {

// Null and empty text both become an empty string, so a caller for whom null has its own meaning
// must test the pointer itself.
PiNlWString widen(const char* text) { return PiNlString::other(text != nullptr ? text : ""); }

// The shared body of the narrow list-handle creations: the W form's, with
// the environment widened.
unsigned int createSysListHandle(unsigned long* listHandle, unsigned long errorHandle, const char* environment,
                                 const char* functionName) {
  tqz::service::ErrorHandleFrame frame(errorHandle);
  const PiNlWString wideEnvironment = widen(environment);
  // Null is passed on as null because it selects the active environment, which an empty wide
  // string would not convey. The widened text is a named local so that its pointer stays valid
  // during the call.
  return createSysListHandleW(listHandle, environment != nullptr ? wideEnvironment.c_str() : nullptr, frame,
                              functionName);
}

}  // namespace

extern "C" {

TQZ_EXPORT unsigned int tqzCO_CreateSysListHandle(unsigned long* listHandle, unsigned long errorHandle) {
  static constexpr char kName[] = "tqzCO_CreateSysListHandle";
  return traced(kName, [&] { return createSysListHandle(listHandle, errorHandle, nullptr, kName); });
}

TQZ_EXPORT unsigned int tqzCO_CreateSysListHandleEnv(unsigned long* listHandle, unsigned long errorHandle,
                                                     const char* environment) {
  static constexpr char kName[] = "tqzCO_CreateSysListHandleEnv";
  return traced(kName, [&]() -> unsigned int {
    // An empty environment name counts as none given, so the list is taken from the active
    // environment and the existence check is skipped.
    if (environment == nullptr || environment[0] == '\0')
      return createSysListHandle(listHandle, errorHandle, nullptr, kName);
    {
      // The enclosing braces end this frame before createSysListHandle opens its own on the same
      // error handle.
      tqz::service::ErrorHandleFrame frame(errorHandle);
      if (listHandle == nullptr) {
        badArgument(frame.message(), 1, kName);
        return frame.finish(tqz::rc::kNullPointer);
      }
      PiCoSystemConfig config;
      unsigned long found = 0;
      const PiNlWString wide = widen(environment);
      // A failed look-up and an unknown environment are kept apart: a nonzero rc is returned as it
      // is, while success with found still 0 becomes kEnvironmentUnknown.
      const unsigned int rc = config.environmentExistsW(wide.c_str(), found);
      if (rc != 0) return frame.finish(rc);
      if (found == 0) return frame.finish(tqz::rc::kEnvironmentUnknown);
    }
    return createSysListHandle(listHandle, errorHandle, environment, kName);
  });
}

TQZ_EXPORT unsigned int tqzCO_DeleteSysListHandle(unsigned long listHandle) {
  static constexpr char kName[] = "tqzCO_DeleteSysListHandle";
  return traced(kName, [&]() -> unsigned int {
    if (systemSetHndlManager.retire(listHandle)) return 0;
    badArgument(nullptr, 1, kName);
    return tqz::rc::kBadHandle;
  });
}

// Gives the full number of names in the snapshot, not those left to read: after two of five names
// have been read it still gives 5.
TQZ_EXPORT unsigned int tqzCO_GetSysListSize(unsigned long listHandle, unsigned long* size) {
  static constexpr char kName[] = "tqzCO_GetSysListSize";
  return traced(kName, [&]() -> unsigned int {
    if (size == nullptr) {
      badArgument(nullptr, 2, kName);
      return tqz::rc::kNullPointer;
    }
    auto held = systemSetHndlManager.hold(listHandle);
    if (!held) {
      badArgument(nullptr, 1, kName);
      return tqz::rc::kBadHandle;
    }
    *size = static_cast<unsigned long>(held->systems.size());
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetNextSysName(unsigned long listHandle, char* buffer, unsigned long bufferLength,
                                             unsigned long* neededLength) {
  static constexpr char kName[] = "tqzCO_GetNextSysName";
  return traced(kName, [&]() -> unsigned int {
    if (unsigned int rc = nullArguments(nullptr, kName, {{buffer, 2}, {neededLength, 4}})) return rc;
    auto held = systemSetHndlManager.hold(listHandle);
    if (!held) {
      badArgument(nullptr, 1, kName);
      return tqz::rc::kBadHandle;
    }
    _SYSTEM_SET& set = *held;
    // The end is reported before neededLength is written, so the caller's value stays as it was.
    if (set.next >= set.systems.size()) return tqz::rc::kEndOfList;
    // Converted before measuring, because the lengths count narrow characters and a wide name may
    // have a different count.
    const PiNlString name = PiNlWString::other(set.systems[set.next].c_str());
    *neededLength = static_cast<unsigned long>(name.size()) + 1;
    // Returning before the position moves lets the caller retry the same name. For SYS1, a buffer
    // of 4 gives kBufferOverflow with neededLength 5, and a second call with 5 delivers it.
    if (name.size() + 1 > bufferLength) return tqz::rc::kBufferOverflow;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    ++set.next;
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetDefaultSysName(char* buffer, unsigned long bufferLength, unsigned long* neededLength,
                                                unsigned long errorHandle) {
  static constexpr char kName[] = "tqzCO_GetDefaultSysName";
  return traced(kName, [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    if (unsigned int rc = nullArguments(frame.message(), kName, {{buffer, 1}, {neededLength, 3}}))
      return frame.finish(rc);
    PiCoSystemConfig config;
    PiNlWString wide;
    config.getDefaultSystemNameW(wide, nullptr);
    const PiNlString name = PiNlWString::other(wide.c_str());
    // An empty name is the sign that there is no default system; here the needed length is 0
    // rather than 1 for a lone terminator.
    if (name.empty()) {
      *neededLength = 0;
      if (bufferLength != 0) buffer[0] = '\0';
      return frame.finish(tqz::rc::kNoDefaultSystem);
    }
    *neededLength = static_cast<unsigned long>(name.size()) + 1;
    if (name.size() >= bufferLength) {
      // Unlike tqzCO_GetNextSysName, an overflow leaves an empty string in the buffer, provided
      // there is room for the terminator.
      if (bufferLength >= 1) buffer[0] = '\0';
      return frame.finish(tqz::rc::kBufferOverflow);
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 0;
  });
}

// Leaves all its arguments untouched, output pointers included.
TQZ_EXPORT unsigned int tqzCO_GetProgramMode(char*, char*, unsigned long, unsigned long*) {
  return tqz::rc::kNotSupported;
}

// The char buffer selects the narrow TextEdge, so length counts characters. Index 0 asks for the
// first connected object, which getObject numbers 1.
TQZ_EXPORT unsigned int tqzCO_GetConnectedSysName(char* buffer, unsigned long* length, unsigned long index) {
  return connectedSystemName("tqzCO_GetConnectedSysName", buffer, length, index);
}

TQZ_EXPORT unsigned int tqzCO_IsSystemConfigured(const char* systemName) {
  return answer("tqzCO_IsSystemConfigured", [&]() -> unsigned int {
    if (systemName == nullptr || systemName[0] == '\0') return 0;
    // The temporary from widen lives until the end of the full expression, so its pointer is valid
    // throughout the call.
    return isConfiguredW(widen(systemName).c_str(), nullptr) ? 1 : 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_IsSystemConfiguredEnv(const char* systemName, const char* environment) {
  return answer("tqzCO_IsSystemConfiguredEnv", [&]() -> unsigned int {
    // The environment is tested first, so without one the answer, including that for a missing
    // system name, comes from the plain form.
    if (environment == nullptr || environment[0] == '\0') return tqzCO_IsSystemConfigured(systemName);
    if (systemName == nullptr || systemName[0] == '\0') return 0;
    return isConfiguredW(widen(systemName).c_str(), widen(environment).c_str()) ? 1 : 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_IsSystemConnected(const char* systemName) {
  return isSystemConnected("tqzCO_IsSystemConnected", systemName);
}

// Type 1 takes the user ID of the first validated system object of that name; type 0 takes the one
// the configuration's default user mode leads to. Both end in the same length check and copy.
TQZ_EXPORT unsigned int tqzCO_GetUserID(const char* systemName, char* userID, unsigned int type,
                                        unsigned long* length) {
  static constexpr char kName[] = "tqzCO_GetUserID";
  return traced(kName, [&]() -> unsigned int {
    unsigned int rc = nullArguments(nullptr, kName, {{systemName, 1}, {userID, 2}});
    // The checks go on after a failure so that each bad argument is reported, and the last failing
    // check sets the code. A null systemName with type 5 gives kInvalidParameter; a null length as
    // well makes it the null-pointer code again.
    if (type >= 2) {
      badArgument(nullptr, 3, kName);
      rc = tqz::rc::kInvalidParameter;
    }
    if (unsigned int missing = nullArguments(nullptr, kName, {{length, 4}})) rc = missing;
    if (rc != 0) return rc;

    std::string user;
    if (type == 1) {
      bool found = false;
      // Walks the objects of that name from index 1 until one is validated; when getObject has no
      // more to give, the answer is kValueNotKnown. Each object is released before the next is
      // fetched, and the ID is copied into user before that release.
      for (unsigned long index = 1; !found; ++index) {
        PiCoSystem* object = nullptr;
        if (PiCoSystem::getObject(systemName, &object, 0, index) != 0) return tqz::rc::kValueNotKnown;
        if (object->isValidated()) {
          char id[TQZCO_USERID_SIZE] = {};
          object->getUserID(id);
          user = id;
          found = true;
        }
        PiCoSystem::releaseObject(object);
      }
    } else {
      if (tqzCO_IsSystemConfigured(systemName) == 0) return tqz::rc::kNotConfigured;
      PiCoSystemConfig config;
      // Modes other than 1 and 3, or a failed GetUserName in mode 3, leave user empty, and the
      // call then succeeds with an empty string.
      unsigned long mode = 0;
      config.getDefaultUserMode(systemName, mode);
      if (mode == 1) {
        PiNlString configured;
        if (unsigned int got = config.getUserID(systemName, configured, PiCoScfg_DefaultUserID, nullptr))
          return got;
        user = configured;
      } else if (mode == 3) {
        char name[257] = {};
        unsigned int size = sizeof name;
        if (tqz::winapi::GetUserName(name, &size) != 0) {
          user = name;
          for (char& c : user) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
      }
    }
    // The length must exceed the text to leave room for the terminator. For QUSER, a length of 5
    // is rewritten to 6 with kBufferOverflow, while 6 succeeds and is left unchanged.
    if (*length <= user.size()) {
      *length = static_cast<unsigned long>(user.size()) + 1;
      return tqz::rc::kBufferOverflow;
    }
    std::memcpy(userID, user.c_str(), user.size() + 1);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetActiveConversations(const char* systemName) {
  return activeConversationsOf("tqzCO_GetActiveConversations", systemName);
}

TQZ_EXPORT unsigned int tqzCO_GetNumberOfEnvironments(unsigned long* count) {
  static constexpr char kName[] = "tqzCO_GetNumberOfEnvironments";
  return traced(kName, [&]() -> unsigned int {
    if (count == nullptr) {
      badArgument(nullptr, 1, kName);
      return tqz::rc::kNullPointer;
    }
    PiCoSystemConfig config;
    // Whatever code the configuration fails with, the caller sees kEnvironmentCountUnknown.
    return config.getNumEnvironments(count) != 0 ? tqz::rc::kEnvironmentCountUnknown : 0u;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetEnvironmentName(char* buffer, unsigned long* length, unsigned long index) {
  return environmentName("tqzCO_GetEnvironmentName", buffer, length, index);
}

TQZ_EXPORT unsigned int tqzCO_GetActiveEnvironment(char* buffer, unsigned long* length) {
  return activeEnvironment("tqzCO_GetActiveEnvironment", buffer, length);
}

// The system must be configured, or the result is kNotConfigured. The version comes from a system
// object created for this call and deleted before it returns.
TQZ_EXPORT unsigned int tqzCO_GetHostVersion(const char* systemName, unsigned int* version, unsigned int* release) {
  return hostVersion("tqzCO_GetHostVersion", systemName, version, release);
}

// These three answers are fixed and consult no configuration.
TQZ_EXPORT unsigned int tqzCO_CanConnectNewSystem(void) { return 1; }
TQZ_EXPORT unsigned int tqzCO_CanSetActiveEnvironment(void) { return 1; }
TQZ_EXPORT unsigned int tqzCO_CanModifyEnvironmentList(void) { return 1; }

TQZ_EXPORT unsigned int tqzCO_CanModifySystemListEnv(const char* environment) {
  return canModifySystemList("tqzCO_CanModifySystemListEnv", environment);
}

TQZ_EXPORT unsigned int tqzCO_CanModifySystemList(void) {
  // Goes through the Env form because its parameter type gives the null a character type; the
  // shared template could not deduce one from a bare nullptr.
  return answer("tqzCO_CanModifySystemList", [] { return tqzCO_CanModifySystemListEnv(nullptr); });
}

}  // extern "C"
