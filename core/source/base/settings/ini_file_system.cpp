/*
 * Passes the steps of a settings file rewrite to the POSIX calls, through virtual methods a test
 * can override. iniFileSystem() picks the installed object, or the plain one while the pointer is
 * null.
 */
#include "base/settings/ini_file_system.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace tqz::ini {

// mkostemp overwrites the template's trailing XXXXXX in place, hence the writable, terminated
// copy; on failure pathTemplate keeps its old text.
int IniFileSystem::createTemp(std::string& pathTemplate) {
  std::vector<char> buf(pathTemplate.begin(), pathTemplate.end());
  buf.push_back('\0');
  int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd >= 0) pathTemplate.assign(buf.data());
  return fd;
}

ssize_t IniFileSystem::write(int fd, const void* data, size_t length) { return ::write(fd, data, length); }

int IniFileSystem::fsync(int fd) { return ::fsync(fd); }

int IniFileSystem::rename(const char* from, const char* to) { return ::rename(from, to); }

namespace {
IniFileSystem& plainFileSystem() {
  static IniFileSystem plain;
  return plain;
}
std::atomic<IniFileSystem*>& installed() {
  static std::atomic<IniFileSystem*> fs{nullptr};
  return fs;
}
}  // namespace

IniFileSystem& iniFileSystem() {
  IniFileSystem* fs = installed().load();
  return fs ? *fs : plainFileSystem();
}

void setIniFileSystemForTesting(IniFileSystem* fs) { installed().store(fs); }

}  // namespace tqz::ini
