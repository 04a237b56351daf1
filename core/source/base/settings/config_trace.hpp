#pragma once
// Lines of the configuration model for the configuration trace.
#include <string>

namespace tqz::config {

// Sends one line to the configuration component's trace while it is active.
void traceLine(const std::wstring& line);

inline std::wstring num(unsigned long v) { return std::to_wstring(v); }

}  // namespace tqz::config
