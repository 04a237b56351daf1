#pragma once
// Whether the thread is inside a call of the driver, for a signal handler
// that calls back into it (SQLCancel on Ctrl-C). A handler that interrupted
// the driver may find any of its locks, the allocator's or iconv's held by
// the very thread it runs on, so what it does there must take none of them:
// it only notes and wakes a thread of the driver's own (odbcapi_cancel_noted).
//
// The count lives in the thread's static TLS block (initial-exec), so reading
// it from a handler never calls into the dynamic loader's allocator, as the
// lazily allocated TLS of a dlopen'ed library would on a thread's first touch.
// Every exported entry point and the call boundary count themselves in; the
// signal fences keep the compiler from moving the count past what it guards.
#include <atomic>

namespace odbcinside {

extern __thread unsigned t_calls __attribute__((tls_model("initial-exec")));

class Mark {
 public:
  Mark() noexcept {
    ++t_calls;
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~Mark() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    --t_calls;
  }
  Mark(const Mark&) = delete;
  Mark& operator=(const Mark&) = delete;
};

inline bool here() noexcept {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return t_calls != 0;
}

// A handler reads handle objects without the table's lock: an object is
// deleted, and a table's old storage given back, only once no handler reads.
// A handler's reading is a few loads and stores, over by the time its
// thread runs again; the deleting side waits it out.
class HandlerReads {
 public:
  HandlerReads() noexcept;
  ~HandlerReads();
  HandlerReads(const HandlerReads&) = delete;
  HandlerReads& operator=(const HandlerReads&) = delete;
};
void awaitHandlerReads() noexcept;

// The process's end has begun (exit, a return from main): from then on a
// SQLCancel, whoever makes it, takes no lock and answers at once, as a
// handler's does (odbcnoted::note), and no cancel is made any more; the
// driver's objects themselves outlive every call.
void processEnds() noexcept;
bool ending() noexcept;

// Which process a statement was made in: a child after fork begins none of
// the cancels noted of statements its parent made, whose locks the parent's
// threads may have held at the fork. Moves in the child, where
// afterForkInChild also forgets the handlers the parent's other threads were
// running (they are not in the child).
unsigned generation() noexcept;
void afterForkInChild() noexcept;

}  // namespace odbcinside
