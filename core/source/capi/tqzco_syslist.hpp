#pragma once
// The object behind a system-list handle: the names of the systems
// configured in one environment when the handle was made, and the position
// of the next name to hand out.
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/service/PiBbHandleManager.hpp"
#include "base/service/PiSvLogMessage.hpp"
#include "base/trace/PiSvDTrace.hpp"
#include "base/util/PiNlString.hpp"
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "system/PiCoSystem.hpp"

struct _SYSTEM_SET {
  std::vector<PiNlWString> systems;
  std::size_t next = 0;
};

// The handles of system lists; a handle owns its list.
extern TQZ_EXPORT PiBbHandleManager<_SYSTEM_SET>& systemSetHndlManager;

// What the plain and W forms of the system-list functions share.
namespace tqz::capi::syslist {

// A snapshot of the systems of one environment (null: the active one)
// under a new list handle; a failure goes through the frame.
unsigned int createSysListHandleW(unsigned long* listHandle, const wchar_t* environment,
                                  tqz::service::ErrorHandleFrame& frame, const char* functionName);

// Whether the system is configured in the environment (null: the active
// one); false for a null or empty name.
bool isConfiguredW(const wchar_t* systemName, const wchar_t* environment);

// 1 when find(&object) hands out a system object (released at once), else 0.
template <typename Find>
unsigned int anyObject(Find&& find) {
  PiCoSystem* object = nullptr;
  if (find(&object) != 0) return 0;
  PiCoSystem::releaseObject(object);
  return 1;
}

// 4011 and 4014 (into message, when given) for every null pointer among
// the arguments, each at its position; 4014 when any was null, else 0.
unsigned int nullArguments(PiSvMessage* message, const char* function,
                           std::initializer_list<std::pair<const void*, unsigned int>> arguments);

// 4011 and 4014 for a null buffer (position 1) or length (position 2); the
// checks stop at the first.
unsigned int needBufferAndLength(const void* buffer, const void* length, const char* function);

// The frame of the functions that answer true or false: a failure inside
// is false, never a code that reads as true.
template <typename Body>
unsigned int answer(const char* function, Body&& body) noexcept {
  return tqz::boundary::guardedOr<unsigned int>(function, 0, 0, [&]() -> unsigned int {
    unsigned int result = 0;
    PiSvDTrace scope(dTraceCO1, PiSvDTrace::UInt, &result, function);
    result = body();
    return result;
  });
}

// The conversations of every connected system object that find(index,
// &object) hands out, from index 1 until it fails.
template <typename Find>
unsigned int activeConversations(const char* function, Find&& find) noexcept {
  return tqz::boundary::guardedOr<unsigned int>(function, 0, 0, [&]() -> unsigned int {
    unsigned int total = 0;
    PiCoSystem* object = nullptr;
    for (unsigned long index = 1; find(index, &object) == 0; ++index) {
      unsigned long count = 0;
      object->isConnected(PiCoSystem::kAllServices, &count);
      total += static_cast<unsigned int>(count);
      PiCoSystem::releaseObject(object);
    }
    return total;
  });
}

}  // namespace tqz::capi::syslist
