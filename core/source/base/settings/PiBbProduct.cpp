#include "base/settings/PiBbProduct.hpp"

#include <stdlib.h>
#include <sys/stat.h>

bool PiBbProduct::did_mkdir = false;

PiBbProduct::PiBbProduct()
    : PiBbIdentifierBasedKeyWord(PiNlString(""), PiNlString(""), PiNlString(">>ALLUSERS"), TQZCF_SCOPE_ROOT, 0) {}

PiBbProduct::~PiBbProduct() = default;

PiNlString PiBbProduct::getUserProductPath() {
  const char* home = ::getenv("HOME");
  PiNlString path(std::string(home ? home : "") + "/.TalvexAccess");
  if (!did_mkdir) {
    ::mkdir(path.c_str(), 0700);  // exists already, or fails and shows as a settings-file error later
    did_mkdir = true;
  }
  return path;
}
