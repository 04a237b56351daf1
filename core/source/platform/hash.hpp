#pragma once
// Message digests and key derivation over libcrypto's EVP interface, linked at
// build time so that sign-on works whether or not TLS is present. Every
// function returns false when libcrypto fails (no memory, no such algorithm in
// the loaded providers); its output is then wiped, never half written.
#include <cstddef>
#include <initializer_list>

namespace tqz::platform {

constexpr std::size_t kSha1Size = 20;
constexpr std::size_t kSha256Size = 32;
constexpr std::size_t kSha512Size = 64;

// One piece of a digest's input; the pieces are hashed in order, as if joined.
struct ByteRange {
  const void* data;
  std::size_t size;
};

bool sha1(std::initializer_list<ByteRange> parts, unsigned char digest[kSha1Size]) noexcept;
bool sha256(std::initializer_list<ByteRange> parts, unsigned char digest[kSha256Size]) noexcept;
bool sha512(std::initializer_list<ByteRange> parts, unsigned char digest[kSha512Size]) noexcept;

// PKCS #5 PBKDF2 with HMAC-SHA-512: keyLength bytes of key from the password
// and salt after the given number of iterations (at least 1).
bool pbkdf2HmacSha512(const void* password, std::size_t passwordLength, const void* salt, std::size_t saltLength,
                      unsigned iterations, unsigned char* key, std::size_t keyLength) noexcept;

// Starts libcrypto without the clean-up it would otherwise run as the
// process ends: a call still running on another thread then (a sign-on
// hashing a password) would meet its state torn down. What libcrypto holds
// goes with the process. Has no effect where the program started libcrypto
// first.
void keepCryptoToTheEnd() noexcept;

}  // namespace tqz::platform
