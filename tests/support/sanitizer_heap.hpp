#pragma once
// Whether a thread of a process waits for a lock of the thread sanitizer's
// own heap. The runtime we build with locks its internal heap around fork
// but not the program's: a child forked while another thread of the parent
// held one of those locks waits for it at its first allocation of that
// size, forever. Such a child is the runtime's fault, not ours, and is told
// apart by its stacks (gdb; without it, a hung child stays a hung child).
// Header only, for programs that link none of our code too.
#include <sys/types.h>

#include <cstdio>
#include <string>

namespace tqztest {

// The stacks of every thread of a process, FRAMES deep, as gdb shows them;
// empty without gdb.
inline std::string threadStacks(pid_t pid, int frames = 8) {
  const std::string command = "gdb -batch -nx -p " + std::to_string(pid) + " -ex 'thread apply all bt " +
                              std::to_string(frames) + "' 2>/dev/null";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return {};
  std::string stacks;
  char line[1024];
  while (std::fgets(line, sizeof line, out) != nullptr) stacks += line;
  pclose(out);
  return stacks;
}

inline bool waitsForTheSanitizersHeap(const std::string& stacks) {
  const std::size_t wait = stacks.find("__sanitizer::Semaphore::Wait");
  return wait != std::string::npos && stacks.find("SizeClassAllocator64", wait) != std::string::npos &&
         stacks.find("GetFromAllocator", wait) != std::string::npos;
}

inline bool waitsForTheSanitizersHeap(pid_t pid) { return waitsForTheSanitizersHeap(threadStacks(pid)); }

// The same, or another state of the thread sanitizer's own that its fork
// leaves as a thread of the parent's held it: its record of loaded
// libraries, which its dlopen takes (a child's own dlopen, a probe with
// RTLD_NOLOAD too, waits there for ever), and its pthread_once, which
// unlike the C library's knows nothing of a fork (a once another thread was
// running, such as the unwinder's first set-up, never ends in the child),
// and the slabs its record of heap blocks comes from, which a new thread's
// first allocation takes (spinning for ever while its parent waits for that
// thread to start).
inline bool waitsForTheSanitizersRuntime(const std::string& stacks) {
  const std::size_t wait = stacks.find("__sanitizer::Semaphore::Wait");
  const std::size_t futex = stacks.find("__sanitizer::FutexWait");
  const std::size_t spin = stacks.find("__sanitizer::StaticSpinMutex::LockSlow");
  return waitsForTheSanitizersHeap(stacks) ||
         (spin != std::string::npos && stacks.find("DenseSlabAlloc", spin) != std::string::npos &&
          stacks.find("DenseSlabAlloc", spin) < stacks.find("#3 ", spin)) ||
         (wait != std::string::npos && stacks.find("LibIgnore::OnLibraryLoaded", wait) != std::string::npos) ||
         (futex != std::string::npos && stacks.find(" in pthread_once ", futex) != std::string::npos &&
          stacks.find(" in pthread_once ", futex) < stacks.find("#2 ", futex));
}

}  // namespace tqztest
