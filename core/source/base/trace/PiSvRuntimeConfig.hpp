#pragma once
// The two output queues of the process: 0 the history log, 1 the detail
// trace. Each is a ring file of one record per line, written under the
// queue's own lock.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/util/PiNlString.hpp"
#include "platform/export.hpp"
#include "platform/lasting.hpp"

class TQZ_EXPORT PiSvRuntimeConfig {
 public:
  enum QueueType { HistoryLog = 0, DetailTrace = 1 };

  // Everything of one queue. Constant-initialised, so it is usable before any
  // start-up code runs and until the process ends (it is never destroyed;
  // the library's unload closes its file, closeQueuesAtUnload).
  struct TRC_CFG {
    std::uint32_t active = 0;
    std::uint32_t UseTicks = 0;
    std::uint32_t UseFilter = 0;
    std::uint32_t ShowSSL = 0;
    std::uint32_t Format = 0;
    // MaxFileSize x 1,024,000 in 64 bits, so no setting can wrap it.
    std::uint64_t maxFileSize = 0;
    std::uint64_t writePosition = 0;
    int fd = -1;
    // Upper-cased component names; owned, kept until the process ends or the unload.
    std::vector<PiNlString>* components = nullptr;
    std::recursive_mutex mutex;
  };

  // The two queues, exported by this name. The library's own code reaches
  // them through queues(): the same storage, or the copy of it that a
  // program naming cfg_ holds (platform/program_copy.hpp).
  static TRC_CFG cfg_[2];
  static TRC_CFG* queues() noexcept { return queuesInUse_; }
  // As the library loads, before anything of it traces.
  static void chooseQueuesInUse() noexcept;

  // The queues' settings live in the settings store, above this area: the
  // library reads them at load through tqz::settings::readTraceSettings
  // (base/settings/trace_settings.hpp), which switches the queues on.

  // Writes one record: text, a line feed and the "<EOF>" marker at the write
  // position, wrapping to the start once the position passed the maximum.
  static void write(QueueType queue, const char* text, std::size_t length);

  // True when the queue does not filter, or when the upper-cased component is
  // one of the queue's listed components.
  static bool isComponentActive(QueueType queue, const char* component);

 private:
  // Hidden in the declaration, so every trace check loads it directly
  // rather than through the global offset table.
  static TQZ_LIBRARY_OWN TRC_CFG* queuesInUse_;
};

namespace tqz::trace {

// The settings a queue runs with; the trace settings reader fills them from
// the configuration, tests set them directly.
struct QueueSettings {
  std::uint32_t active = 1;
  std::uint32_t UseTicks = 0;
  std::uint32_t UseFilter = 0;
  std::uint32_t ShowSSL = 0;
  std::uint32_t Format = 0;
  std::uint32_t MaxFileSize = 100;  // in units of 1,024,000 bytes
  std::vector<std::string> components;
};

constexpr std::uint64_t kFileSizeUnit = 1024000;
constexpr char kEndMarker[] = "<EOF>";
constexpr char kColumnLine[] = "Date;Time;Component;ProcessID;ThreadID;";

// Switches a queue on: opens (creating or truncating) its file at path, never
// through a symbolic link and readable by the owner only, since it may hold
// communication dumps; stores the settings and writes the column line. A file
// that cannot be opened leaves the queue on with its records lost; the result
// tells whether the file was opened. Trace objects decide whether they are
// active when built (or through startup()), so this runs before them.
TQZ_EXPORT bool activateQueue(PiSvRuntimeConfig::QueueType queue, const std::string& path,
                              const QueueSettings& settings);

// Closes both queues' files and frees what they hold: as the library is
// unloaded only, never as the process ends (a call may still trace then).
void closeQueuesAtUnload() noexcept;

}  // namespace tqz::trace
