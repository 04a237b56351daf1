#pragma once
// The system-list and environment functions whose plain and W forms follow
// one flow and differ only at the text edge: which configuration and
// system-object calls take and give the names, and how a name is copied out
// (plain: a length in characters; W: a length in bytes, the wide output rule).
// Each flow is written once over the character type; tqzco_syslist.cpp and
// tqzco_syslist_wide.cpp give the exported C functions over it.
#include <cstring>

#include "base/util/PiNlString.hpp"
#include "capi/tqzco_frame.hpp"
#include "capi/tqzco_syslist.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "platform/return_codes.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"

namespace tqz::capi::syslist {

template <typename Char>
struct TextEdge;

template <>
struct TextEdge<char> {
  using Name = PiNlString;

  // A name in the configuration's wide form; a null name stays null.
  class Wide {
   public:
    explicit Wide(const char* text) : text_(PiNlString::other(text != nullptr ? text : "")), null_(text == nullptr) {}
    const wchar_t* get() const { return null_ ? nullptr : text_.c_str(); }

   private:
    PiNlWString text_;
    bool null_;
  };

  static unsigned int getObject(const char* systemName, PiCoSystem** object, unsigned int state,
                                unsigned long index) {
    return PiCoSystem::getObject(systemName, object, state, index);
  }
  static const char* systemName(const PiCoSystem& object) { return object.getSystemName(); }
  static unsigned int environment(PiCoSystemConfig& config, unsigned long index, Name& name) {
    return config.getEnvironment(index, name);
  }
  static unsigned int currentEnvironment(PiCoSystemConfig& config, Name& name) {
    return config.getCurrentEnvironment(name);
  }
  static unsigned int isConfigured(const char* systemName) { return tqzCO_IsSystemConfigured(systemName); }
  static unsigned int createSystem(const char* systemName, unsigned long* handle) {
    return tqzCO_CreateSystem(systemName, handle);
  }

  // Copied with its terminator when *length (in characters) holds both,
  // else 111 with the length that would.
  static unsigned int copyOut(const char* text, char* buffer, unsigned long* length) {
    const std::size_t size = text != nullptr ? std::strlen(text) : 0;
    if (*length > size) {
      std::memcpy(buffer, text != nullptr ? text : "", size + 1);
      return 0;
    }
    *length = static_cast<unsigned long>(size) + 1;
    return tqz::rc::kBufferOverflow;
  }
};

template <>
struct TextEdge<wchar_t> {
  using Name = PiNlWString;

  class Wide {
   public:
    explicit Wide(const wchar_t* text) : text_(text) {}
    const wchar_t* get() const { return text_; }

   private:
    const wchar_t* text_;
  };

  static unsigned int getObject(const wchar_t* systemName, PiCoSystem** object, unsigned int state,
                                unsigned long index) {
    return PiCoSystem::getObjectW(systemName, object, state, index);
  }
  static const wchar_t* systemName(const PiCoSystem& object) { return object.getSystemNameW(); }
  static unsigned int environment(PiCoSystemConfig& config, unsigned long index, Name& name) {
    return config.getEnvironmentW(index, name);
  }
  static unsigned int currentEnvironment(PiCoSystemConfig& config, Name& name) {
    return config.getCurrentEnvironmentW(name);
  }
  static unsigned int isConfigured(const wchar_t* systemName) { return tqzCO_IsSystemConfiguredW(systemName); }
  static unsigned int createSystem(const wchar_t* systemName, unsigned long* handle) {
    return tqzCO_CreateSystemW(systemName, handle);
  }
  static unsigned int copyOut(const wchar_t* text, wchar_t* buffer, unsigned long* length) {
    return tryCopyW(text, buffer, length);
  }
};

// The name of the index-th connected system object (index from 0).
template <typename Char>
unsigned int connectedSystemName(const char* function, Char* buffer, unsigned long* length, unsigned long index) {
  return traced(function, [&]() -> unsigned int {
    if (unsigned int rc = needBufferAndLength(buffer, length, function)) return rc;
    PiCoSystem* object = nullptr;
    if (PiCoSystem::getObject(static_cast<const char*>(nullptr), &object, 2, index + 1) != 0)
      return tqz::rc::kEndOfList;
    const unsigned int rc = TextEdge<Char>::copyOut(TextEdge<Char>::systemName(*object), buffer, length);
    PiCoSystem::releaseObject(object);
    return rc;
  });
}

// 1 when a connected system object of that name exists, else 0.
template <typename Char>
unsigned int isSystemConnected(const char* function, const Char* systemName) {
  return answer(function, [&]() -> unsigned int {
    if (systemName == nullptr) return 0;
    return anyObject([&](PiCoSystem** object) { return TextEdge<Char>::getObject(systemName, object, 2, 1); });
  });
}

// The conversations of all connected system objects of that name.
template <typename Char>
unsigned int activeConversationsOf(const char* function, const Char* systemName) {
  if (systemName == nullptr) return 0;
  return activeConversations(function, [&](unsigned long index, PiCoSystem** object) {
    return TextEdge<Char>::getObject(systemName, object, 2, index);
  });
}

// The host version and release of a configured system, through a system
// object made for the question.
template <typename Char>
unsigned int hostVersion(const char* function, const Char* systemName, unsigned int* version,
                         unsigned int* release) {
  return traced(function, [&]() -> unsigned int {
    if (systemName == nullptr) return tqz::rc::kNullPointer;
    if (TextEdge<Char>::isConfigured(systemName) == 0) return tqz::rc::kNotConfigured;
    unsigned long handle = 0;
    if (unsigned int rc = TextEdge<Char>::createSystem(systemName, &handle)) return rc;
    const unsigned int rc = tqzCO_GetHostVRM(handle, version, release, nullptr);
    tqzCO_DeleteSystem(handle);
    return rc;
  });
}

// The index-th environment's name; past the last, 6001.
template <typename Char>
unsigned int environmentName(const char* function, Char* buffer, unsigned long* length, unsigned long index) {
  return traced(function, [&]() -> unsigned int {
    if (unsigned int rc = needBufferAndLength(buffer, length, function)) return rc;
    PiCoSystemConfig config;
    typename TextEdge<Char>::Name name;
    const unsigned int rc = TextEdge<Char>::environment(config, index, name);
    if (rc == tqz::rc::kNoSuchEnvironment) return tqz::rc::kEndOfList;
    if (rc != 0) return rc;
    if (name.empty()) return tqz::rc::kEndOfList;
    return TextEdge<Char>::copyOut(name.c_str(), buffer, length);
  });
}

// The active environment's name.
template <typename Char>
unsigned int activeEnvironment(const char* function, Char* buffer, unsigned long* length) {
  return traced(function, [&]() -> unsigned int {
    if (unsigned int rc = needBufferAndLength(buffer, length, function)) return rc;
    PiCoSystemConfig config;
    typename TextEdge<Char>::Name name;
    if (unsigned int rc = TextEdge<Char>::currentEnvironment(config, name)) return rc;
    return TextEdge<Char>::copyOut(name.c_str(), buffer, length);
  });
}

// 1 unless the environment's system list is mandated (null: the active
// environment).
template <typename Char>
unsigned int canModifySystemList(const char* function, const Char* environment) {
  return answer(function, [&]() -> unsigned int {
    PiCoSystemConfig config;
    unsigned long mandated = 0;
    const typename TextEdge<Char>::Wide wide(environment);
    config.environmentIsMandatedW(wide.get(), mandated);
    return mandated == 0 ? 1 : 0;
  });
}

}  // namespace tqz::capi::syslist
