// The sockets of marked threads, and the cut that shuts them down.
#include "comm/socket_cut.hpp"
#include "platform/lasting.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

namespace tqz::comm {
namespace {

thread_local std::uint64_t t_mark = 0;

struct Registry {
  struct Enrolled {
    int fd;
    std::uint64_t mark;
  };
  std::mutex lock;
  std::vector<Enrolled> sockets;
  std::vector<std::uint64_t> cut;
  std::uint64_t lastMark = 0;
};

// Never destroyed while the process ends (a cancel's thread may close its
// socket then), and replaced whole in a child after fork: a thread of the
// parent's may have held its lock at the fork.
std::atomic<Registry*> g_registry{nullptr};
// Sockets enrolled now: closing a socket looks no further while there are
// none.
std::atomic<std::size_t> g_enrolled{0};

Registry& registry() {
  Registry* r = g_registry.load(std::memory_order_acquire);
  if (r != nullptr) return *r;
  static Registry& first = tqz::keep<Registry>();
  g_registry.compare_exchange_strong(r, &first, std::memory_order_acq_rel);
  return *g_registry.load(std::memory_order_acquire);
}

bool isCut(const Registry& r, std::uint64_t mark) {
  return std::find(r.cut.begin(), r.cut.end(), mark) != r.cut.end();
}

}  // namespace

std::uint64_t newCutMark() noexcept {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  return ++r.lastMark;
}

void cutMarked(std::uint64_t mark) noexcept {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  try {
    if (!isCut(r, mark)) r.cut.push_back(mark);
  } catch (...) {
    // Without room to remember it, the sockets open now are still shut.
  }
  // Shut down, not closed: the descriptor stays its owner's to close, so
  // its number is never reused under it.
  for (const Registry::Enrolled& e : r.sockets) {
    if (e.mark == mark) ::shutdown(e.fd, SHUT_RDWR);
  }
}

void forgetCutMark(std::uint64_t mark) noexcept {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.cut.erase(std::remove(r.cut.begin(), r.cut.end(), mark), r.cut.end());
  const auto gone = std::remove_if(r.sockets.begin(), r.sockets.end(),
                                   [mark](const Registry::Enrolled& e) { return e.mark == mark; });
  g_enrolled.fetch_sub(static_cast<std::size_t>(r.sockets.end() - gone), std::memory_order_acq_rel);
  r.sockets.erase(gone, r.sockets.end());
}

void forgetCutMarksAfterFork() noexcept {
  t_mark = 0;
  g_enrolled.store(0, std::memory_order_release);
  try {
    g_registry.store(&tqz::keep<Registry>(), std::memory_order_release);
  } catch (...) {
    // Out of memory in the child: the parent's list stays.
  }
}

CutScope::CutScope(std::uint64_t mark) noexcept : outer_(t_mark) { t_mark = mark; }

CutScope::~CutScope() { t_mark = outer_; }

bool enrolSocket(int fd) noexcept {
  const std::uint64_t mark = t_mark;
  if (mark == 0) return true;
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  if (isCut(r, mark)) return false;
  try {
    r.sockets.push_back({fd, mark});
  } catch (...) {
    return true;  // not enrolled: it is only never cut
  }
  g_enrolled.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

void leaveSocket(int fd) noexcept {
  if (g_enrolled.load(std::memory_order_acquire) == 0) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  const auto gone =
      std::remove_if(r.sockets.begin(), r.sockets.end(), [fd](const Registry::Enrolled& e) { return e.fd == fd; });
  g_enrolled.fetch_sub(static_cast<std::size_t>(r.sockets.end() - gone), std::memory_order_acq_rel);
  r.sockets.erase(gone, r.sockets.end());
}

}  // namespace tqz::comm
