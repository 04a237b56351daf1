// The process's fork handlers for the core library, in a library that is
// never unloaded (linked with -z nodelete).
//
// The C library calls fork handlers with none of its own locks held, and it
// takes a library's handlers off only after that library's destructor has
// run. A thread that forks while another thread unloads the library can then
// run a handler whose code the loader has just unmapped, and the C library's
// list of handlers, shrinking under a fork that is running them (glibc 2.36),
// can make that fork abort ("array index 0 not less than array length 0").
// Neither can be kept off from inside a library that is unloaded.
//
// So the handlers the C library knows are these three, registered once and
// never taken off, in code that stays. A core library attaches its own as it
// loads and detaches them at its unload. The fork holds this library's lock
// from its first prepare handler to its last parent or child handler, and
// the last thing a fork does here, the lock's release, is this library's
// code: a detach waits for a fork under way, and once it has returned no
// fork calls the core library's handlers again.
#include "tqz_fork_handlers.h"

#include <pthread.h>

namespace {

struct Attached {
  void (*prepare)(void);
  void (*parent)(void);
  void (*child)(void);
};

// Two copies of the core library in one process share this library (it is
// found by its name); room for a few.
constexpr int kMostAttached = 8;

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
Attached g_attached[kMostAttached];
pthread_once_t g_registered = PTHREAD_ONCE_INIT;

void prepare() {
  pthread_mutex_lock(&g_lock);
  for (int i = kMostAttached; i > 0; --i) {
    if (g_attached[i - 1].prepare != nullptr) g_attached[i - 1].prepare();
  }
}

void parent() {
  for (const Attached& a : g_attached) {
    if (a.parent != nullptr) a.parent();
  }
  pthread_mutex_unlock(&g_lock);
}

// The child's one thread is the one that took the lock.
void child() {
  for (const Attached& a : g_attached) {
    if (a.child != nullptr) a.child();
  }
  pthread_mutex_unlock(&g_lock);
}

void registerHandlers() { pthread_atfork(&prepare, &parent, &child); }

bool same(const Attached& a, void (*p)(void), void (*pa)(void), void (*c)(void)) {
  return a.prepare == p && a.parent == pa && a.child == c;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tqzBB_AttachForkHandlers(void (*prepare)(void),
                                                                              void (*parent)(void),
                                                                              void (*child)(void)) {
  pthread_once(&g_registered, &registerHandlers);
  pthread_mutex_lock(&g_lock);
  int result = -1;
  for (Attached& a : g_attached) {
    if (a.prepare == nullptr && a.parent == nullptr && a.child == nullptr) {
      a = {prepare, parent, child};
      result = 0;
      break;
    }
  }
  pthread_mutex_unlock(&g_lock);
  return result;
}

extern "C" __attribute__((visibility("default"))) void tqzBB_DetachForkHandlers(void (*prepare)(void),
                                                                               void (*parent)(void),
                                                                               void (*child)(void)) {
  pthread_mutex_lock(&g_lock);
  for (Attached& a : g_attached) {
    if (same(a, prepare, parent, child)) a = {nullptr, nullptr, nullptr};
  }
  pthread_mutex_unlock(&g_lock);
}
