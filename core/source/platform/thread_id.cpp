/*
 * Asks the kernel for the calling thread's tid and the C library for the program's short name.
 */
#include "platform/thread_id.hpp"

#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tqz::platform {

std::uint64_t currentThreadId() {
  return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

const char* programName() {
  return program_invocation_short_name;
}

}  // namespace tqz::platform
