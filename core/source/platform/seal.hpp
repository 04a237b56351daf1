#pragma once
// Authenticated encryption (AES-256-GCM over libcrypto) of small secrets that
// leave the process as text another program keeps for us, such as an XA open
// string: only the holder of the key can read them, and any change to them is
// noticed.
#include <cstddef>
#include <string>

namespace tqz::platform {

constexpr std::size_t kSealKeySize = 32;
constexpr std::size_t kSealNonceSize = 12;
constexpr std::size_t kSealTagSize = 16;
constexpr std::size_t kSealOverhead = kSealNonceSize + kSealTagSize;

// Random bytes from libcrypto's generator; false when it fails.
bool randomBytes(void* out, std::size_t size) noexcept;

// out = nonce, ciphertext, tag; the associated text is bound in but not kept.
// false (out empty) when libcrypto fails.
bool seal(const unsigned char key[kSealKeySize], const std::string& associated, const std::string& plain,
          std::string& out);
// The plain text of a sealed one; false (out empty) when the key, the
// associated text or any byte differs.
bool unseal(const unsigned char key[kSealKeySize], const std::string& associated, const std::string& sealed,
            std::string& out);

}  // namespace tqz::platform
