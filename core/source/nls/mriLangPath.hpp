#pragma once
// Where the message files of the national language in use lie: the language
// folder, ending in "/", so that folder + file name names the file.
//
// Stand-in for tqzNL_LangPathGet until language selection is built: it always
// answers the default language folder "mri2924" below the install folder.
// Replace the body of messageFolderPath with a call of tqzNL_LangPathGet
// (null product) when that function exists; nothing else depends on it.
#include <cstring>
#include <string>

#include "platform/build_config.hpp"

namespace tqz::nls {

inline void messageFolderPath(char* buffer, unsigned int size) {
  if (buffer == nullptr || size == 0) return;
  std::string path = tqz::platform::installDir();
  if (!path.empty() && path.back() != '/' && path.back() != ':') path += '/';
  path += "mri2924/";
  std::size_t length = path.size() < size ? path.size() : size - 1;
  std::memcpy(buffer, path.data(), length);
  buffer[length] = '\0';
}

}  // namespace tqz::nls
