#pragma once
// Where the message files of the national language in use lie: the language
// folder, ending in "/", so that folder + file name names the file.
#include "nls/language.hpp"

namespace tqz::nls {

// Empty while no language folder exists below the install folder: the reader
// then settles nothing and asks again on its next request, rather than
// looking for message files outside every language folder.
inline void messageFolderPath(char* buffer, unsigned int size) {
  if (buffer == nullptr || size == 0) return;
  buffer[0] = '\0';
  char nlv[16];
  langGet(nullptr, nlv, sizeof nlv);
  if (nlv[0] == '\0') return;
  langPathGet(nullptr, buffer, size);
}

}  // namespace tqz::nls
