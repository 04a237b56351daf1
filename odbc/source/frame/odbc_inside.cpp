#include "frame/odbc_inside.hpp"

#include <sched.h>

namespace odbcinside {

__thread unsigned t_calls __attribute__((tls_model("initial-exec"))) = 0;

namespace {
std::atomic<unsigned> g_handlerReads{0};
std::atomic<bool> g_ending{false};
std::atomic<unsigned> g_generation{0};
}  // namespace

HandlerReads::HandlerReads() noexcept { g_handlerReads.fetch_add(1, std::memory_order_seq_cst); }
HandlerReads::~HandlerReads() { g_handlerReads.fetch_sub(1, std::memory_order_seq_cst); }

// Whoever asks has made the object (or storage) unreachable first: a
// handler that comes after this look cannot find it any more, and one that
// found it is counted.
void awaitHandlerReads() noexcept {
  while (g_handlerReads.load(std::memory_order_seq_cst) != 0) sched_yield();
}

void processEnds() noexcept { g_ending.store(true, std::memory_order_seq_cst); }
bool ending() noexcept { return g_ending.load(std::memory_order_seq_cst); }

unsigned generation() noexcept { return g_generation.load(std::memory_order_acquire); }

// Only the thread that forked runs in the child, and it was reading no
// handle: what the parent's other threads counted goes.
void afterForkInChild() noexcept {
  g_handlerReads.store(0, std::memory_order_seq_cst);
  g_generation.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace odbcinside
