// Feeds arbitrary bytes to the settings-file parser through a file, walks
// every category and value, and checks that a rewrite is a fixed point (read
// and written again it gives the same bytes).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/settings/tqzINI.hpp"
#include "platform/file_env.hpp"

namespace {

std::string scratch() {
  static std::string path = [] {
    char dir[] = "/tmp/fuzz-ini.XXXXXX";
    return std::string(::mkdtemp(dir)) + "/f.ini";
  }();
  return path;
}

std::string slurp(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

}  // namespace

// Durability is not under test: skipping fsync keeps the runs fast.
struct NoSync : tqz::platform::FileCalls {
  int fsync(int) override { return 0; }
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  static NoSync noSync;
  tqz::platform::setFileCallsForTesting(&noSync);
  const std::string path = scratch();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
  tqzINI ini(path.c_str());
  if (ini.Open(false, false) != 0) std::abort();
  std::string cat, name, value;
  for (int rc = ini.FirstCategory(cat); rc == 0; rc = ini.NextCategory(cat))
    for (int v = ini.FirstValue(name, value); v == 0; v = ini.NextValue(name, value)) {
    }
  if (ini.Close(true) != 0) std::abort();
  const std::string once = slurp(path);
  tqzINI again(path.c_str());
  if (again.Open(false, false) != 0 || again.Close(true) != 0) std::abort();
  if (slurp(path) != once) std::abort();
  return 0;
}
