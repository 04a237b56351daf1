#pragma once
// Reading the trace queues' settings from the settings store and switching
// the queues on.
#include <cstdint>

#include "base/trace/PiSvRuntimeConfig.hpp"

class PiSvConfigKeyword;

namespace tqz::settings {

// Reads the settings of the detail trace, then of the history log, and
// switches on each queue whose "Active" setting is on. The library runs it
// once at load; settings changed later take effect in the next process.
void readTraceSettings();

// Reads one queue's settings (queue is an entry of PiSvRuntimeConfig::cfg_)
// and, when its "Active" value is not 0, opens its file "<Path>/<baseName>-
// <program>-<pid in hex>.csv" and switches it on. Returns the "Active" value;
// with 0 nothing else is read and the queue keeps no file.
std::uint32_t queryTraceQueue(PiSvRuntimeConfig::TRC_CFG& queue, const PiSvConfigKeyword& keyword,
                              const char* baseName);

}  // namespace tqz::settings
