// Feeds arbitrary bytes as a system record (cut or zero-padded to the
// record's size, in a buffer of exactly that size): extractLike refuses it or
// makes an object whose texts fit their fields, and nothing reads past the
// record.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <string>

#include "shared/startup.hpp"
#include "system/PiCoSystem.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/tqzfuzz.XXXXXX";
  const char* root = mkdtemp(pattern);
  if (root == nullptr) std::abort();
  setenv("HOME", root, 1);
  tqz::platform::initializeLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto record = std::make_unique<unsigned char[]>(PiCoSystem::kRecordSize);
  std::memset(record.get(), 0, PiCoSystem::kRecordSize);
  std::memcpy(record.get(), data, size < PiCoSystem::kRecordSize ? size : PiCoSystem::kRecordSize);
  PiCoSystem* made = nullptr;
  unsigned int rc = PiCoSystem::extractLike(record.get(), &made);
  if ((rc == 0 || rc == 8408) != (made != nullptr)) std::abort();
  if (made == nullptr) return 0;
  if (std::strlen(made->getSystemName()) > 1020 || std::wcslen(made->getSystemNameW()) > 255) std::abort();
  if (made->getDescriptionW() != nullptr && std::wcslen(made->getDescriptionW()) > 256) std::abort();
  wchar_t user[11];
  made->getUserIDW(user);
  wchar_t password[257 + 1];
  made->getPasswordW(password);
  if (std::wcslen(password) > 256) std::abort();
  unsigned long again = PiCoSystem::kRecordSize;
  rc = made->storeMe(record.get(), &again);
  if (rc != 0) std::abort();
  PiCoSystem::releaseObject(made);
  return 0;
}
