#pragma once
#include <cstdint>

namespace tqz::platform {

// The calling thread's system-wide numeric ID (the kernel's tid), used in trace
// records and trace file names.
std::uint64_t currentThreadId();

// The short name of the running program.
const char* programName();

}  // namespace tqz::platform
