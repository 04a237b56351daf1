#pragma once
// The settings key of one trace queue: "DetailTrace" or "HistoryLog" under the
// component "Service" of the current user. The library reads it once at load;
// the trace tool shows and changes it.
#include <vector>

#include "base/settings/PiBbIdentifierBasedKeyWord.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiSvConfigKeyword : public PiBbIdentifierBasedKeyWord {
 public:
  explicit PiSvConfigKeyword(const PiNlString& name);
  PiSvConfigKeyword(const PiSvConfigKeyword& other);
  ~PiSvConfigKeyword() override;

  // Empties list and fills it with the component names the trace knows, in
  // their listing order.
  static void getAvailableComponentList(std::vector<PiNlString>& list);

  // A non-empty path is stored as "Path"; an empty one removes "Path", so the
  // per-user folder applies again. Returns the storage code (0: done;
  // removing a "Path" that is not stored is done too).
  unsigned long setTraceFilePath(const PiNlString& path);
};
