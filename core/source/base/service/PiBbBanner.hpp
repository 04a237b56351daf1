#pragma once
// The banner the command-line tools print first: product, version, the tool's
// own line and the notices of the core message file.
#include "base/util/PiNlString.hpp"
#include "platform/export.hpp"

class PiNlMriFile;

class TQZ_EXPORT PiBbBanner {
 public:
  // programName names the component the banner's message is written for
  // (the tools pass "Communication"); null is taken as empty.
  explicit PiBbBanner(const char* programName);
  virtual ~PiBbBanner();

  // The tool's own line of the banner, text in the process code page.
  void setProgramTitle(const char* title);
  // The tool's own line as message id of the tool's message file, which the
  // caller keeps alive; when set it is used instead of the title. An id of 0
  // goes back to the title.
  void setProgramMessage(const PiNlMriFile& messageFile, unsigned int id);

  // Writes the banner to standard output; the version and the tool's line
  // also go to the history log.
  void display();

 private:
  PiNlWString description_;
  PiNlString programName_;
  const PiNlMriFile* messageFile_ = nullptr;
  PiNlString messageFileName_;
  unsigned int messageId_ = 0;
};
