#pragma once
// Process-wide objects: never destroyed while the process ends, freed when
// their library is unloaded.
//
// A program may end (exit, a return from main) while another thread is still
// inside a call of the library, or a signal handler may call in while the
// process ends: whatever a call can reach stays whole until the process is
// gone, and its memory goes with the process. But a library that is loaded
// and unloaded again and again (a driver manager unloads a driver at every
// last disconnect) must leave nothing behind: what a load made is freed at
// the unload, when no call of the library can run any more.
//
// Function-local statics are written `static T& name = tqz::keep<T>(...)`:
// made on first use, listed with the library that made them, freed newest
// first by tqz::freeKept() from that library's unload (never from the
// process's end). A global that must stay constant-initialised (code
// running before start-up names it) is a Lasting<T>, whose storage is the
// library's own: its unload destroys it by name.
#include <atomic>
#include <utility>
#include <vector>

// On a Lasting global: clang registers nothing for the end at all (the
// exit-time check of the library build, -Wexit-time-destructors, then has
// nothing to say); elsewhere the destructor registered does nothing.
#if defined(__clang__)
#define TQZ_NO_DESTROY [[clang::no_destroy]]
#else
#define TQZ_NO_DESTROY
#endif

// Around a thread_local with a destructor: it is destroyed as its own thread
// ends, never under a call of another thread, so the exit-time check lets it
// be. Only for one no call uses again once it is gone (the driver's threads'
// hold on their library); a thread's own data is a tqz::ThreadOwn
// (platform/thread_own.hpp), which exit's early destruction of the calling
// thread's objects does not leave half gone.
#if defined(__clang__)
#define TQZ_THREAD_OWN_BEGIN \
  _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wexit-time-destructors\"")
#define TQZ_THREAD_OWN_END _Pragma("clang diagnostic pop")
#else
#define TQZ_THREAD_OWN_BEGIN
#define TQZ_THREAD_OWN_END
#endif

// Each library (and a program that links the code whole) has its own list:
// what one library made is freed by that library's unload only.
#define TQZ_LIBRARY_OWN __attribute__((visibility("hidden")))

namespace tqz {

template <typename T>
class Lasting {
 public:
  template <typename... Args>
  constexpr explicit Lasting(Args&&... args) : value_(std::forward<Args>(args)...) {}
  // Leaves the value alone: nothing of it is torn down at the end.
  ~Lasting() {}
  Lasting(const Lasting&) = delete;
  Lasting& operator=(const Lasting&) = delete;

  constexpr T& get() noexcept { return value_; }

  // At the library's unload only: what the value holds is freed; the
  // storage goes with the library's image.
  void destroyAtUnload() noexcept { value_.~T(); }

 private:
  union {
    T value_;
  };
};

namespace kept {

struct Node {
  Node* next = nullptr;
  void (*release)(Node*) noexcept = nullptr;
};

template <typename T>
struct Box final : Node {
  template <typename... Args>
  explicit Box(Args&&... args) : value(std::forward<Args>(args)...) {}
  T value;
};

// This library's objects, newest first.
inline TQZ_LIBRARY_OWN std::atomic<Node*> list{nullptr};

}  // namespace kept

// A process-wide object of this library: built here, freed by freeKept().
template <typename T, typename... Args>
TQZ_LIBRARY_OWN T& keep(Args&&... args) {
  auto* box = new kept::Box<T>(std::forward<Args>(args)...);
  box->release = [](kept::Node* node) noexcept { delete static_cast<kept::Box<T>*>(node); };
  kept::Node* head = kept::list.load(std::memory_order_relaxed);
  do {
    box->next = head;
  } while (!kept::list.compare_exchange_weak(head, box, std::memory_order_release, std::memory_order_relaxed));
  return box->value;
}

// Frees what this library kept, newest first (so an object goes before
// those it was built from), and what their destructors made meanwhile. Only
// from the library's unload, once no call of it can run.
inline TQZ_LIBRARY_OWN void freeKept() noexcept {
  while (kept::Node* node = kept::list.exchange(nullptr, std::memory_order_acquire)) {
    while (node != nullptr) {
      kept::Node* next = node->next;
      node->release(node);
      node = next;
    }
  }
}

// A cache's list of the objects it owns (handed out by pointer, valid until
// the unload): kept with keep<OwningList<T>>, it frees them with itself.
template <typename T>
struct OwningList : std::vector<T*> {
  OwningList() = default;
  OwningList(const OwningList&) = delete;
  OwningList& operator=(const OwningList&) = delete;
  ~OwningList() {
    for (T* item : *this) delete item;
  }
};

}  // namespace tqz
