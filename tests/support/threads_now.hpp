#pragma once
// The threads of this process now, as the kernel counts them: tests that
// must see the driver's own threads come and go read it from outside the
// driver. Header only, for programs that link none of our code too.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tqztest {

inline int threadsNow() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  int n = -1;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "Threads:", 8) == 0) n = std::atoi(line + 8);
  }
  std::fclose(f);
  return n;
}

}  // namespace tqztest
