#pragma once
// Wiping driver memory that held a password before it is freed or reused.
// explicit_bzero is a store the compiler may not drop as dead, as it may a
// memset before a free. (The core library's own wiping is not among its
// exports.)
#include <string.h>

#include <cstddef>
#include <string>

namespace odbcwipe {

inline void wipe(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) ::explicit_bzero(data, size);
}

// A text's characters up to its capacity; the text is left empty and its
// buffer released.
inline void wipe(std::string& text) noexcept {
  text.resize(text.capacity());
  wipe(text.data(), text.size());
  std::string().swap(text);
}

// A fixed buffer on the stack that is wiped when it goes out of scope.
template <std::size_t N>
struct SecretBuffer {
  char bytes[N] = {};
  SecretBuffer() = default;
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  ~SecretBuffer() { wipe(bytes, N); }
};

}  // namespace odbcwipe
