#pragma once
// The settings key of one trace queue: "DetailTrace" or "HistoryLog" under the
// component "Service" of the current user. The library reads it once at load;
// the trace tool shows and changes it.
#include <vector>

#include "base/PiBbIdentifierBasedKeyWord.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiSvConfigKeyword : public PiBbIdentifierBasedKeyWord {
 public:
  explicit PiSvConfigKeyword(const PiNlString& name);
  PiSvConfigKeyword(const PiSvConfigKeyword& other);
  ~PiSvConfigKeyword() override;
};
