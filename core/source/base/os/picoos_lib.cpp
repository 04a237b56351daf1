// Dynamic libraries.
#include <dlfcn.h>

#include <ostream>

#include "base/util/PiNlString.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/os/picoos.hpp"

// Holds at most one dynamic library per object and looks symbols up in it, tracing each failure
// and answering it with 4024, success with 0. The wide-character variants convert their text and
// then take the same path. A load first drops the library already held, so a failed one leaves the
// object empty, and addresses obtained earlier must not be relied on afterwards.
unsigned int PiCoLib::loadLib(const char* name) {
  unloadLib();
  if (name == nullptr || *name == '\0') {
    dTraceCO3 << "picoos:LoadLibrary:" << " rc=no library name" << std::endl;
    return kFailure;
  }
  handle_ = ::dlopen(name, RTLD_LAZY);
  if (handle_ == nullptr) {
    const char* error = ::dlerror();
    dTraceCO3 << "picoos:LoadLibrary:" << name << " rc=" << (error ? error : "") << std::endl;
    return kFailure;
  }
  return 0;
}

unsigned int PiCoLib::loadLibW(const wchar_t* name) {
  PiNlString narrow = PiNlWString::other(name);
  return loadLib(narrow.c_str());
}

unsigned int PiCoLib::getProcAddr(const char* symbol, void** address) {
  if (address != nullptr) *address = nullptr;
  // Without a handle dlsym would search the whole process.
  if (handle_ == nullptr || symbol == nullptr || address == nullptr) {
    dTraceCO3 << "picoos:GetProcAddress: rc=" << (handle_ ? "no symbol name" : "library not loaded") << std::endl;
    return kFailure;
  }
  ::dlerror();
  // The dlerror call before this clears any older error, so text read after a null result belongs
  // to this lookup.
  void* found = ::dlsym(handle_, symbol);
  if (found == nullptr) {
    const char* error = ::dlerror();
    dTraceCO3 << "picoos:GetProcAddress: rc=" << (error ? error : "symbol has no address") << std::endl;
    return kFailure;
  }
  *address = found;
  return 0;
}

unsigned int PiCoLib::getProcAddrW(const wchar_t* symbol, void** address) {
  PiNlString narrow = PiNlWString::other(symbol);
  return getProcAddr(narrow.c_str(), address);
}

void PiCoLib::unloadLib() {
  if (handle_ == nullptr) return;
  ::dlclose(handle_);
  handle_ = nullptr;
}
