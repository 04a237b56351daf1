#pragma once
// Connections a thread opens for work that another thread may call off at
// once: a cancel's own connection to the host, given up when the library
// stops the threads that make cancels. A thread working under a mark
// (CutScope) enrols every socket it opens under that mark until the socket
// is closed; cutting the mark shuts each of them down, so a connect, a send
// or a read in progress ends at once with an error, and refuses any socket
// opened under the mark afterwards. Sockets of threads without a mark are
// never enrolled, and their opening and closing pay one look at a counter.
#include <cstdint>

#include "platform/export.hpp"

namespace tqz::comm {

// A new mark, not cut.
TQZ_EXPORT std::uint64_t newCutMark() noexcept;
// Shuts down every socket open under the mark, from any thread; sockets
// opened under it later are refused.
TQZ_EXPORT void cutMarked(std::uint64_t mark) noexcept;
// The mark is done with: no thread works under it any more.
TQZ_EXPORT void forgetCutMark(std::uint64_t mark) noexcept;
// In a child after fork: no thread of the child works under a mark, and the
// sockets the parent's threads enrolled are the parent's to close.
TQZ_EXPORT void forgetCutMarksAfterFork() noexcept;

// The calling thread's sockets go under the mark for the scope's life.
class TQZ_EXPORT CutScope {
 public:
  explicit CutScope(std::uint64_t mark) noexcept;
  ~CutScope();
  CutScope(const CutScope&) = delete;
  CutScope& operator=(const CutScope&) = delete;

 private:
  std::uint64_t outer_;
};

// The socket layer's side (SocketSystem): a socket just opened is enrolled
// under the calling thread's mark, if it has one (false: the mark is cut,
// and the socket must be closed unused); one about to be closed leaves.
bool enrolSocket(int fd) noexcept;
void leaveSocket(int fd) noexcept;

}  // namespace tqz::comm
