#pragma once
// Whether a library's destructor runs because the library is unloaded (a
// dlclose, a driver manager's unload) or because the process ends; and
// whether a call is made from inside exit.
//
// The loader runs the same destructor for both, and the two must not do the
// same thing. An unload frees what the load made: the library's code goes
// right after, so no call of it can still run. At the end, another thread
// may still be inside a call, an atexit function or a static object's
// destructor may call in afterwards, and a library may even be loaded while
// exit runs: nothing a call can reach may go then.
//
// The order of atexit registrations cannot tell them apart (a library the
// program links registers before exit's own handler that runs the
// destructors does, so its mark would come too late; one loaded while exit
// runs may register after the handlers ran). Who called can: an unload runs
// the destructors from inside the C library's dlclose, the end from inside
// its exit. The destructor walks its own stack, innermost frame first, to the
// first of the two it meets (an atexit function that unloads a library is an
// unload, though exit is further out). Where neither is found (a frame
// without unwind information on the way), it counts as the end: leaving
// something unfreed at an unload costs memory, freeing it at the end could
// pull it from under a call.
//
// Header only, hidden: each library keeps its own copy and notes the two
// functions' places as it loads (noteUnloadCallers), before its destructor
// can need them.
#include <dlfcn.h>
#include <link.h>
#include <unwind.h>

#include <cstdint>
#include <utility>

#include "platform/lasting.hpp"

namespace tqz::ending {

struct CodeRange {
  std::uintptr_t first = 0;
  std::uintptr_t end = 0;
  bool holds(std::uintptr_t pc) const noexcept { return pc >= first && pc < end; }
};

inline TQZ_LIBRARY_OWN CodeRange exitCode;
inline TQZ_LIBRARY_OWN CodeRange dlcloseCode;

// The code of the function `name` of the library behind `handle`, by its
// symbol's address and size; empty where the library has no such function.
inline TQZ_LIBRARY_OWN CodeRange codeOf(void* handle, const char* name) noexcept {
  CodeRange range;
  void* address = handle != nullptr ? dlsym(handle, name) : nullptr;
  Dl_info info{};
  void* entry = nullptr;
  if (address == nullptr || dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || entry == nullptr) return range;
  range.first = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
  range.end = range.first + static_cast<const ElfW(Sym)*>(entry)->st_size;
  return range;
}

// As the library loads. Looked up in the C library itself, never through
// the global scope, where a program may bring a function of the same name
// (a sanitizer's dlclose, a non-PIE program's canonical exit). The C
// library's dlclose came from libdl before glibc 2.34.
inline TQZ_LIBRARY_OWN void noteUnloadCallers() noexcept {
  void* libc = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
  exitCode = codeOf(libc, "exit");
  dlcloseCode = codeOf(libc, "dlclose");
  if (libc != nullptr) dlclose(libc);
  if (dlcloseCode.first == 0) {
    void* libdl = dlopen("libdl.so.2", RTLD_LAZY | RTLD_NOLOAD);
    dlcloseCode = codeOf(libdl, "dlclose");
    if (libdl != nullptr) dlclose(libdl);
  }
}

enum class Caller { kNeither, kExit, kDlclose };

inline TQZ_LIBRARY_OWN _Unwind_Reason_Code lookAtFrame(_Unwind_Context* context, void* found) {
  constexpr int kMostFrames = 128;
  auto* walk = static_cast<std::pair<Caller, int>*>(found);
  const std::uintptr_t pc = _Unwind_GetIP(context);
  if (pc == 0 || ++walk->second > kMostFrames) return _URC_END_OF_STACK;
  // A return address lies just past its call: the call is the byte before.
  if (dlcloseCode.holds(pc - 1)) {
    walk->first = Caller::kDlclose;
    return _URC_END_OF_STACK;
  }
  if (exitCode.holds(pc - 1)) {
    walk->first = Caller::kExit;
    return _URC_END_OF_STACK;
  }
  return _URC_NO_REASON;
}

inline TQZ_LIBRARY_OWN Caller outerCaller() noexcept {
  std::pair<Caller, int> walk{Caller::kNeither, 0};
  _Unwind_Backtrace(&lookAtFrame, &walk);
  return walk.first;
}

// From the library's destructor: true where it runs as part of an unload,
// false where the process ends (or nobody can tell).
inline TQZ_LIBRARY_OWN bool unloadInProgress() noexcept { return outerCaller() == Caller::kDlclose; }

// Whether the calling thread is inside exit (an atexit function, a static
// object's destructor, a library's destructor at the end, or a call made
// from one); false where nobody can tell.
inline TQZ_LIBRARY_OWN bool exitRunsHere() noexcept { return outerCaller() == Caller::kExit; }

}  // namespace tqz::ending
