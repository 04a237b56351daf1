/*
 * Chooses the folders that conversion tables are read from and written to, and reads the files
 * themselves. Folders and files pass the same test of owner and write permission, and a folder
 * counts only when its parent passes too. Reading may use both places, the shared one first, while
 * writing settles on one.
 */
#include "nls/table_folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "base/settings/PiBbProduct.hpp"
#include "platform/build_config.hpp"
#include "platform/file_env.hpp"

namespace tqz::nls {

bool ownedSafely(const struct stat& st) {
  // A root-owned entry with mode 0755 passes; with 0775 it fails on the group write bit.
  return (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool trustedFolder(const std::string& path) {
  // A folder that is missing or cannot be examined gives false, just like one with the wrong owner
  // or mode.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ownedSafely(st);
}

std::string sharedTableFolder() { return tqz::platform::installDir() + "/conv_tables"; }

std::string userTableFolder() { return std::string(PiBbProduct::getUserProductPath()) + "/conv_tables"; }

namespace {

// Whoever may replace the install folder's entries may replace its table
// folder too: both must be safe.
bool sharedTrusted() { return trustedFolder(tqz::platform::installDir()) && trustedFolder(sharedTableFolder()); }

bool userTrusted() {
  return trustedFolder(std::string(PiBbProduct::getUserProductPath())) && trustedFolder(userTableFolder());
}

}  // namespace

std::vector<std::string> tableReadFolders() {
  std::vector<std::string> out;
  if (sharedTrusted()) out.push_back(sharedTableFolder());
  if (userTrusted()) out.push_back(userTableFolder());
  return out;
}

std::string tableWriteFolder() {
  const std::string shared = sharedTableFolder();
  if (trustedFolder(tqz::platform::installDir())) {
    (void)::mkdir(shared.c_str(), 0755);  // made when the install folder lets us; else it may exist
    if (trustedFolder(shared) && ::access(shared.c_str(), W_OK | X_OK) == 0) return shared;
  }
  // mkdir makes one level at a time, so the product folder comes before its subfolder. Both
  // results are ignored because userTrusted() below checks what is really there.
  const std::string product(PiBbProduct::getUserProductPath());
  ::mkdir(product.c_str(), 0700);
  const std::string user = userTableFolder();
  ::mkdir(user.c_str(), 0700);
  return userTrusted() ? user : std::string();
}

bool trustedTableFile(const std::string& path, struct stat* st) {
  struct stat local {};
  struct stat& s = st != nullptr ? *st : local;
  // The caller's st may be filled in even when the answer is false.
  return ::lstat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && ownedSafely(s);
}

int readTableFile(const std::string& path, std::size_t limit, std::string& out) {
  tqz::platform::ReadOptions options;
  options.noFollow = true;
  options.accept = [](const struct stat& st) { return S_ISREG(st.st_mode) && ownedSafely(st); };
  tqz::platform::FileResult r = tqz::platform::readWholeFile(path, limit, out, options);
  // EIO stands in when a read failed without an errno, so that a failure cannot come back as 0.
  return r.ok() ? 0 : (r.error != 0 ? r.error : EIO);
}

}  // namespace tqz::nls
