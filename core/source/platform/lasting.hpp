#pragma once
// A process-wide object that is never destroyed. A program may end (exit,
// a return from main) while another thread is still inside a call of the
// library, or a signal handler may call in while the libraries' objects are
// being torn down: whatever a call can reach stays whole until the process
// is gone, and its memory goes with the process.
//
// Function-local statics are written `static T& name = *new T(...)`; a
// global that must stay constant-initialised (code running before start-up
// names it) is a Lasting<T>, declared in its header with an inline constexpr
// reference to its value under the name the rest of the code uses: that
// reference folds to the object's address, so naming it costs no load.
#include <utility>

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
// be.
#if defined(__clang__)
#define TQZ_THREAD_OWN_BEGIN \
  _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Wexit-time-destructors\"")
#define TQZ_THREAD_OWN_END _Pragma("clang diagnostic pop")
#else
#define TQZ_THREAD_OWN_BEGIN
#define TQZ_THREAD_OWN_END
#endif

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

 private:
  union {
    T value_;
  };
};

}  // namespace tqz
