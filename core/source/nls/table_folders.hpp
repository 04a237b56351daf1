#pragma once
// Where conversion-table files are read from and written to. A table decides
// what the converters index, so it is only taken from a folder no other user
// can write to: the install folder's "conv_tables" when neither it nor the
// install folder is writable by group or others, else the per-user cache
// folder "conv_tables" of the per-user product folder.
#include <sys/stat.h>

#include <string>
#include <vector>

namespace tqz::nls {

// Owned by root or by this process's user, and not writable by group or others.
bool ownedSafely(const struct stat& st);
// A folder (followed through links) that is ownedSafely.
bool trustedFolder(const std::string& path);

// The install folder's table folder and the per-user one.
std::string sharedTableFolder();
std::string userTableFolder();

// The folders to read from, most trusted first; each one exists and is trusted.
std::vector<std::string> tableReadFolders();
// The folder a new table goes to: the shared one when it is trusted and this
// process may write there (made when the install folder allows it), else the
// per-user one (made 0700 when missing). Empty when neither can be had.
std::string tableWriteFolder();

// A regular file (not a link) that is ownedSafely.
bool trustedTableFile(const std::string& path, struct stat* st = nullptr);

// Reads a table file whole, refusing links and files another user could have
// written. 0 or the errno of the failed step.
int readTableFile(const std::string& path, std::size_t limit, std::string& out);

}  // namespace tqz::nls
