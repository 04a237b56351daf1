#pragma once
// The banner the command-line tools print first: product, version, the tool's
// own line and the notices of the core message file.
#include "base/util/PiNlString.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiBbBanner {
 public:
  // programName names the component the banner's message is written for
  // (the tools pass "Communication"); null is taken as empty.
  explicit PiBbBanner(const char* programName);
  virtual ~PiBbBanner();

  // The tool's own line of the banner, text in the process code page.
  void setProgramTitle(const char* title);

  // Writes the banner to standard output; the version and the tool's line
  // also go to the history log.
  void display();

 private:
  PiNlWString description_;
  PiNlString programName_;
};
