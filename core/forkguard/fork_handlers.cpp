// What the process calls back into after a library of ours may have gone, in
// a library that is never unloaded (linked with -z nodelete): the fork
// handlers of the core library, the libraries' part of the process's end, and
// the thread-local destructors a thread registered too late for the C library
// to run them.
//
// Fork handlers. The C library calls them with none of its own locks held,
// and it takes a library's handlers off only after that library's destructor
// has run. A thread that forks while another thread unloads the library can
// then run a handler whose code the loader has just unmapped, and the C
// library's list of handlers, shrinking under a fork that is running them
// (glibc 2.36), can make that fork abort ("array index 0 not less than array
// length 0"). Neither can be kept off from inside a library that is
// unloaded. So the handlers the C library knows are these three, registered
// once and never taken off, in code that stays. A core library attaches its
// own as it loads and detaches them at its unload. The fork holds this
// library's lock from its first prepare handler to its last parent or child
// handler, and the last thing a fork does here, the lock's release, is this
// library's code: a detach waits for a fork under way, and once it has
// returned no fork calls the core library's handlers again. A fork never
// waits while it holds anything: when an attached prepare handler finds
// something busy, or a library is being loaded or unloaded, it lets all go
// and tries again a moment later (a thread that holds one of those locks may
// be waiting for the loader, whose lock a loading thread holds).
//
// The end. exit takes an atexit function off its list and calls it without
// its lock, while a dlclose on another thread skips the functions exit has
// taken and unmaps their library under them. So no library that can be
// unloaded registers one: its part of the end is attached here, run by this
// library's own atexit function, and taken back (waiting for it, if exit is
// running it) before the library goes.
//
// Late thread-local destructors. The C library runs a thread's thread-local
// destructors once as the thread ends, before its pthread_key destructors;
// a key destructor that calls a library then registers destructors of the
// objects that call builds again, which nothing would run (and each keeps its
// library from ever being unmapped). A key of this library's, set whenever
// such an object is built, makes the thread run them in its next round of
// key destructors.
#include "tqz_fork_handlers.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>

namespace {

// ---- fork

struct Attached {
  int (*tryPrepare)(void);
  void (*parent)(void);
  void (*child)(void);
};

// Two copies of the core library in one process share this library (it is
// found by its name); room for a few.
constexpr int kMostAttached = 8;

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
Attached g_attached[kMostAttached];
// Loads and unloads whose own work is under way (under g_lock).
unsigned g_libraryWork = 0;
pthread_once_t g_registered = PTHREAD_ONCE_INIT;
// The thread running a fork's handlers, which holds g_lock throughout: a
// library's work it does meanwhile (a static a child handler builds first)
// is counted without the lock it holds.
std::atomic<bool> g_forking{false};
std::atomic<pthread_t> g_forker{};

bool forkingHere() {
  return g_forking.load(std::memory_order_acquire) &&
         pthread_equal(g_forker.load(std::memory_order_relaxed), pthread_self());
}

// Returns with g_lock held and every attached handler's locks taken.
void prepare() {
  for (;;) {
    pthread_mutex_lock(&g_lock);
    if (g_libraryWork == 0) {
      int i = kMostAttached;
      g_forker.store(pthread_self(), std::memory_order_relaxed);
      g_forking.store(true, std::memory_order_release);
      while (i > 0 && (g_attached[i - 1].tryPrepare == nullptr || g_attached[i - 1].tryPrepare() != 0)) --i;
      if (i == 0) return;
      g_forking.store(false, std::memory_order_release);
      // The one at i - 1 took nothing; those after it let go of what they took.
      for (int j = i; j < kMostAttached; ++j) {
        if (g_attached[j].parent != nullptr) g_attached[j].parent();
      }
    }
    pthread_mutex_unlock(&g_lock);
    const timespec pause{0, 50 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void parent() {
  for (const Attached& a : g_attached) {
    if (a.parent != nullptr) a.parent();
  }
  g_forking.store(false, std::memory_order_release);
  pthread_mutex_unlock(&g_lock);
}

// The child's one thread is the one that took the lock.
void child() {
  for (const Attached& a : g_attached) {
    if (a.child != nullptr) a.child();
  }
  g_forking.store(false, std::memory_order_release);
  pthread_mutex_unlock(&g_lock);
}

void registerHandlers() { pthread_atfork(&prepare, &parent, &child); }

bool same(const Attached& a, int (*p)(void), void (*pa)(void), void (*c)(void)) {
  return a.tryPrepare == p && a.parent == pa && a.child == c;
}

// ---- the end

enum class EndState { kFree, kAttached, kRunning };

struct End {
  void (*run)(void);
  EndState state;
};

constexpr int kMostEnds = 8;

pthread_mutex_t g_endLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_endRan = PTHREAD_COND_INITIALIZER;
End g_ends[kMostEnds];
pthread_once_t g_endRegistered = PTHREAD_ONCE_INIT;

// This library's atexit function: each end still attached, newest first, once.
void runEnds() {
  pthread_mutex_lock(&g_endLock);
  for (int i = kMostEnds; i > 0; --i) {
    End& e = g_ends[i - 1];
    if (e.state != EndState::kAttached) continue;
    e.state = EndState::kRunning;
    pthread_mutex_unlock(&g_endLock);
    e.run();
    pthread_mutex_lock(&g_endLock);
    e = {nullptr, EndState::kFree};
    pthread_cond_broadcast(&g_endRan);
  }
  pthread_mutex_unlock(&g_endLock);
}

void registerEnds() { atexit(&runEnds); }

// ---- late thread-local destructors

using RunTlsDestructors = void (*)(void);

pthread_once_t g_lateKeyMade = PTHREAD_ONCE_INIT;
pthread_key_t g_lateKey;
bool g_haveLateKey = false;
// The C library's own runner of the calling thread's thread-local destructors
// (glibc exports it for its own use); without it, late ones stay unrun, as
// before.
RunTlsDestructors g_runTlsDestructors = nullptr;

void runLate(void*) {
  if (g_runTlsDestructors != nullptr) g_runTlsDestructors();
}

void makeLateKey() {
  g_runTlsDestructors =
      reinterpret_cast<RunTlsDestructors>(dlvsym(RTLD_DEFAULT, "__call_tls_dtors", "GLIBC_PRIVATE"));
  g_haveLateKey = g_runTlsDestructors != nullptr && pthread_key_create(&g_lateKey, &runLate) == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tqzBB_AttachForkHandlers(int (*tryPrepare)(void),
                                                                              void (*parent)(void),
                                                                              void (*child)(void)) {
  pthread_once(&g_registered, &registerHandlers);
  pthread_mutex_lock(&g_lock);
  int result = -1;
  for (Attached& a : g_attached) {
    if (a.tryPrepare == nullptr && a.parent == nullptr && a.child == nullptr) {
      a = {tryPrepare, parent, child};
      result = 0;
      break;
    }
  }
  pthread_mutex_unlock(&g_lock);
  return result;
}

extern "C" __attribute__((visibility("default"))) void tqzBB_DetachForkHandlers(int (*tryPrepare)(void),
                                                                               void (*parent)(void),
                                                                               void (*child)(void)) {
  pthread_mutex_lock(&g_lock);
  for (Attached& a : g_attached) {
    if (same(a, tryPrepare, parent, child)) a = {nullptr, nullptr, nullptr};
  }
  pthread_mutex_unlock(&g_lock);
}

extern "C" __attribute__((visibility("default"))) void tqzBB_KeepForksOut(void) {
  // The first library's start-up comes before it attaches its handlers.
  pthread_once(&g_registered, &registerHandlers);
  if (forkingHere()) {
    ++g_libraryWork;
    return;
  }
  pthread_mutex_lock(&g_lock);
  ++g_libraryWork;
  pthread_mutex_unlock(&g_lock);
}

extern "C" __attribute__((visibility("default"))) void tqzBB_LetForksIn(void) {
  if (forkingHere()) {
    if (g_libraryWork > 0) --g_libraryWork;
    return;
  }
  pthread_mutex_lock(&g_lock);
  if (g_libraryWork > 0) --g_libraryWork;
  pthread_mutex_unlock(&g_lock);
}

extern "C" __attribute__((visibility("default"))) int tqzBB_AttachEnd(void (*end)(void)) {
  pthread_once(&g_endRegistered, &registerEnds);
  pthread_mutex_lock(&g_endLock);
  int result = -1;
  for (End& e : g_ends) {
    if (e.state == EndState::kFree) {
      e = {end, EndState::kAttached};
      result = 0;
      break;
    }
  }
  pthread_mutex_unlock(&g_endLock);
  return result;
}

extern "C" __attribute__((visibility("default"))) int tqzBB_ClaimEnd(void (*end)(void)) {
  pthread_mutex_lock(&g_endLock);
  int result = 0;
  for (End& e : g_ends) {
    if (e.run != end) continue;
    while (e.run == end && e.state == EndState::kRunning) pthread_cond_wait(&g_endRan, &g_endLock);
    if (e.run == end && e.state == EndState::kAttached) {
      e = {nullptr, EndState::kFree};
      result = 1;
    }
    break;
  }
  pthread_mutex_unlock(&g_endLock);
  return result;
}

extern "C" __attribute__((visibility("default"))) void tqzBB_ThreadObjectBuilt(void) {
  pthread_once(&g_lateKeyMade, &makeLateKey);
  if (g_haveLateKey && pthread_getspecific(g_lateKey) == nullptr) {
    // Any value but null: its destructor looks at nothing.
    (void)pthread_setspecific(g_lateKey, &g_lateKey);
  }
}
