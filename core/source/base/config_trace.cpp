#include "base/config_trace.hpp"

namespace tqz::config {

// The trace of the configuration component is not part of this build step
// yet; lines are dropped until it is.
void traceLine(const std::wstring&) {}

}  // namespace tqz::config
