#pragma once
// The file-system calls the settings files are rewritten with. They sit behind
// an interface so a test can make one of them fail in the middle of a rewrite
// and check that the old file survives.
#include <sys/types.h>

#include <string>

#include "platform/export.hpp"

namespace tqz::ini {

class TQZ_EXPORT IniFileSystem {
 public:
  virtual ~IniFileSystem() = default;
  // mkstemp on the template; the descriptor or -1.
  virtual int createTemp(std::string& pathTemplate);
  virtual ssize_t write(int fd, const void* data, size_t length);
  virtual int fsync(int fd);
  virtual int rename(const char* from, const char* to);
};

// The calls in force. A test installs its own and puts back nullptr (the
// plain POSIX calls) when it is done.
TQZ_EXPORT IniFileSystem& iniFileSystem();
TQZ_EXPORT void setIniFileSystemForTesting(IniFileSystem* fs);

}  // namespace tqz::ini
