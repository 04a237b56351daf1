#pragma once
// A thread's own object that a call may still use after the thread's
// thread-local objects were destroyed.
//
// exit() destroys the calling thread's thread-local objects first, and only
// then runs the atexit functions and the static objects' destructors, which
// may well call the libraries again on that same thread (a program's global
// connection object that disconnects in its destructor). A plain
// thread_local would be used after its destructor there. A ThreadOwn is
// built anew on its next use instead.
//
//   thread_local tqz::ThreadOwn<Files> t_files;   // no initialiser
//   Files& files = t_files.get();
//
// Its own storage is trivial (zero-initialised, nothing registered), so the
// thread_local costs what a plain one costs. The object is destroyed as its
// thread ends, registered the way the compiler registers a thread_local's
// destructor (so, as with one, the loader keeps the library mapped while
// that destructor is still to run). One built again after its thread's
// thread-local destructors ran is destroyed in the thread's next round of
// pthread_key destructors, where a key destructor built it (the fork guard
// library runs such late ones, tqzBB_ThreadObjectBuilt); late in exit it is
// never destroyed: it goes with the process.
#include <cxxabi.h>

#include <new>

#include "tqz_fork_handlers.h"

// The handle of the library (or program) this code is part of, as the
// compiler passes it for a thread_local's destructor.
extern "C" __attribute__((visibility("hidden"))) void* __dso_handle;

namespace tqz {

template <class T>
class ThreadOwn {
 public:
  T& get() {
    if (!live_) build();
    return *object();
  }

 private:
  void build() {
    ::new (static_cast<void*>(storage_)) T();
    live_ = true;
    // Out of memory for the registration: the object stays for the thread's
    // life and is not freed at its end.
    (void)__cxxabiv1::__cxa_thread_atexit(&destroy, this, &__dso_handle);
    tqzBB_ThreadObjectBuilt();
  }

  static void destroy(void* self) noexcept {
    auto* own = static_cast<ThreadOwn*>(self);
    own->object()->~T();
    own->live_ = false;
  }

  T* object() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }

  alignas(T) unsigned char storage_[sizeof(T)];
  bool live_;
};

}  // namespace tqz
