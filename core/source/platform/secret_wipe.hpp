#pragma once
// Wiping memory that held a password, a token or a substitute. The wipe goes
// through libcrypto's cleanse, which the compiler may not drop as a dead
// store the way it may drop a memset before a free or a scope exit.
#include <cstddef>
#include <string>

namespace tqz::platform {

void wipeSecret(void* data, std::size_t size) noexcept;

// The characters of a text (its whole capacity), before the text is freed or
// reused; the text is left empty.
void wipeSecret(std::string& text) noexcept;
void wipeSecret(std::wstring& text) noexcept;

// A fixed buffer on the stack that is wiped when it goes out of scope.
template <std::size_t N>
struct SecretBytes {
  unsigned char bytes[N] = {};

  SecretBytes() = default;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { wipeSecret(bytes, N); }

  unsigned char* data() noexcept { return bytes; }
  const unsigned char* data() const noexcept { return bytes; }
  static constexpr std::size_t size() noexcept { return N; }
  unsigned char& operator[](std::size_t i) noexcept { return bytes[i]; }
  const unsigned char& operator[](std::size_t i) const noexcept { return bytes[i]; }
};

// Wipes a range it does not own when the scope ends, on every path out.
class WipeOnExit {
 public:
  WipeOnExit(void* data, std::size_t size) noexcept : data_(data), size_(size) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() { wipeSecret(data_, size_); }

 private:
  void* data_;
  std::size_t size_;
};

}  // namespace tqz::platform
