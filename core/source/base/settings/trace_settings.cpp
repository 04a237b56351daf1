// The trace settings of the current user, read once per process when the
// library is loaded: which queues are on, where their files go and how they
// are written.
#include "base/settings/trace_settings.hpp"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/settings/PiBbProduct.hpp"
#include "base/settings/PiSvConfigKeyword.hpp"

namespace {

// "%s/%s-%s-%x%s": folder, base name, program, process ID in hex, ".csv".
std::string traceFileName(const PiNlString& folder, const char* baseName) {
  char pid[32];
  std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned int>(::getpid()));
  return std::string(folder) + "/" + baseName + "-" + program_invocation_short_name + "-" + pid + ".csv";
}

std::uint32_t readNumber(PiSvConfigKeyword& key, const char* name, long defaultValue) {
  return static_cast<std::uint32_t>(key.getIntAttribute(name, defaultValue, TQZCF_LOOKUP_CONFIGURED));
}

}  // namespace

namespace tqz::settings {

void readTraceSettings() {
  queryTraceQueue(PiSvRuntimeConfig::queues()[PiSvRuntimeConfig::DetailTrace], PiSvConfigKeyword("DetailTrace"),
                  "tqzdetail64");
  queryTraceQueue(PiSvRuntimeConfig::queues()[PiSvRuntimeConfig::HistoryLog], PiSvConfigKeyword("HistoryLog"),
                  "tqzhistory64");
}

std::uint32_t queryTraceQueue(PiSvRuntimeConfig::TRC_CFG& queue, const PiSvConfigKeyword& keyword,
                              const char* baseName) {
  const auto index = &queue - PiSvRuntimeConfig::queues();
  if (index != PiSvRuntimeConfig::HistoryLog && index != PiSvRuntimeConfig::DetailTrace) return 0;
  PiSvConfigKeyword key(keyword);  // reading goes through the key's own (non-const) lookups

  tqz::trace::QueueSettings settings;
  settings.active = readNumber(key, "Active", 0);
  if (settings.active == 0) return 0;

  const PiNlString folder =
      key.getAttribute("Path", PiBbProduct::getUserProductPath().c_str(), TQZCF_LOOKUP_CONFIGURED);
  ::mkdir(folder.c_str(), 0700);  // an existing folder is fine; a failure shows as a file that cannot be opened

  settings.MaxFileSize = readNumber(key, "MaxFileSize", 100);
  settings.UseTicks = readNumber(key, "UseTicks", 0);
  settings.ShowSSL = readNumber(key, "ShowSSL", 0);
  settings.Format = readNumber(key, "Format", 0);
  settings.UseFilter = readNumber(key, "UseFilter", 0);
  if (settings.UseFilter != 0) {
    std::vector<PiNlString> components;
    key.getAttributeList("Components", components);
    settings.components.assign(components.begin(), components.end());
  }
  // Opens the file (owner-only, never through a link), stores the settings
  // and writes the column line.
  tqz::trace::activateQueue(static_cast<PiSvRuntimeConfig::QueueType>(index), traceFileName(folder, baseName),
                            settings);
  return settings.active;
}

}  // namespace tqz::settings
