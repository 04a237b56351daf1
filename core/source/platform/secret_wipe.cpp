#include "platform/secret_wipe.hpp"

#include <openssl/crypto.h>

namespace tqz::platform {

void wipeSecret(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) OPENSSL_cleanse(data, size);
}

void wipeSecret(std::string& text) noexcept {
  // Up to the capacity: a text that shrank keeps its old characters past
  // size(). Growing to the capacity does not reallocate.
  text.resize(text.capacity());
  wipeSecret(text.data(), text.size());
  text.clear();
}

void wipeSecret(std::wstring& text) noexcept {
  text.resize(text.capacity());
  wipeSecret(text.data(), text.size() * sizeof(wchar_t));
  text.clear();
}

}  // namespace tqz::platform
