#include "frame/odbc_inside.hpp"

#include <sched.h>

namespace odbcinside {

__thread unsigned t_calls __attribute__((tls_model("initial-exec"))) = 0;

namespace {
std::atomic<unsigned> g_handlerReads{0};
}  // namespace

HandlerReads::HandlerReads() noexcept { g_handlerReads.fetch_add(1, std::memory_order_seq_cst); }
HandlerReads::~HandlerReads() { g_handlerReads.fetch_sub(1, std::memory_order_seq_cst); }

// Whoever asks has made the object (or storage) unreachable first: a
// handler that comes after this look cannot find it any more, and one that
// found it is counted.
void awaitHandlerReads() noexcept {
  while (g_handlerReads.load(std::memory_order_seq_cst) != 0) sched_yield();
}

}  // namespace odbcinside
