#pragma once
// What a benchmark of the driver against the simulated host does first: a
// HOME of its own, so that no settings of the user's are read or written;
// the locale its narrow text is read in; the libraries started with the
// build's message files.
#include <stdlib.h>

#include <clocale>
#include <string>

#include "odbc_load.hpp"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"

namespace tqzbench {

inline void start(const char* locale, const char* messages) {
  char pattern[] = "/tmp/tqzbench.XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  ::setenv("HOME", root.c_str(), 1);
  std::setlocale(LC_ALL, locale);
  tqz::platform::setInstallDirForTesting(messages);
  tqz::platform::initializeLibrary();
  odbcload::initializeDriver();
}

}  // namespace tqzbench
