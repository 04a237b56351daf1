#include "base/settings/PiBbProduct.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "base/util/home_directory.hpp"

bool PiBbProduct::did_mkdir = false;

PiBbProduct::PiBbProduct()
    : PiBbIdentifierBasedKeyWord(PiNlString(""), PiNlString(""), PiNlString(">>ALLUSERS"), TQZCF_SCOPE_ROOT, 0) {}

PiBbProduct::~PiBbProduct() = default;

PiNlString PiBbProduct::getUserProductPath() {
  // Without HOME (a service, a cron job), the user's own home directory; never
  // the root folder, which would mix every such user's settings.
  const char* home = ::getenv("HOME");
  std::string folder = home != nullptr && *home != '\0' ? std::string(home) : tqz::winapi::homeDirectoryOfUser();
  // A user the database gives no home has none: the folder cannot be made and
  // every settings file fails to open, as the database's own convention means.
  if (folder.empty()) folder = "/nonexistent";
  PiNlString path(folder + "/.TalvexAccess");
  if (!did_mkdir) {
    ::mkdir(path.c_str(), 0700);  // exists already, or fails and shows as a settings-file error later
    did_mkdir = true;
  }
  return path;
}
