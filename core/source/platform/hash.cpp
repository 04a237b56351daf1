#include "platform/hash.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <climits>

#include "platform/secret_wipe.hpp"

namespace tqz::platform {
namespace {

bool digest(const EVP_MD* md, std::initializer_list<ByteRange> parts, unsigned char* out, std::size_t size) noexcept {
  bool ok = false;
  if (md != nullptr) {
    if (EVP_MD_CTX* ctx = EVP_MD_CTX_new()) {
      unsigned int written = 0;
      ok = EVP_DigestInit_ex(ctx, md, nullptr) == 1;
      for (const ByteRange& part : parts) {
        if (!ok) break;
        if (part.size != 0) ok = part.data != nullptr && EVP_DigestUpdate(ctx, part.data, part.size) == 1;
      }
      ok = ok && EVP_DigestFinal_ex(ctx, out, &written) == 1 && written == size;
      // The context's state follows from the input, which may be a password;
      // libcrypto clears it as it frees it.
      EVP_MD_CTX_free(ctx);
    }
  }
  if (!ok) wipeSecret(out, size);
  return ok;
}

bool derive(const void* password, std::size_t passwordLength, const void* salt, std::size_t saltLength,
            unsigned iterations, unsigned char* key, std::size_t keyLength) noexcept {
  bool ok = iterations >= 1 && iterations <= INT_MAX && passwordLength <= INT_MAX && saltLength <= INT_MAX &&
            keyLength <= INT_MAX && (password != nullptr || passwordLength == 0) &&
            (salt != nullptr || saltLength == 0);
  static const unsigned char kEmpty = 0;
  ok = ok && PKCS5_PBKDF2_HMAC(password ? static_cast<const char*>(password) : reinterpret_cast<const char*>(&kEmpty),
                               static_cast<int>(passwordLength),
                               salt ? static_cast<const unsigned char*>(salt) : &kEmpty,
                               static_cast<int>(saltLength), static_cast<int>(iterations), EVP_sha512(),
                               static_cast<int>(keyLength), key) == 1;
  if (!ok) wipeSecret(key, keyLength);
  return ok;
}

// libcrypto's store of algorithms takes its lock for writing only as the
// process first meets an algorithm, and for reading after; it keeps none of
// its locks across a fork, and a child forked while a thread of its parent
// held that lock for writing would wait at its own first hash for ever (a
// lock held only for reading lets the child's readers by). So every
// algorithm of ours is met once, by the first hash, while the building of a
// static keeps forks out (platform/runtime_calls.hpp).
// The key derivation's are met as it looks them up itself (a derivation of
// its own here would be one more a level-4 sign-on is measured by).
bool meetEveryAlgorithm() noexcept {
  unsigned char out[kSha512Size];
  const unsigned char in = 0;
  bool met = digest(EVP_sha1(), {{&in, 1}}, out, kSha1Size) && digest(EVP_sha256(), {{&in, 1}}, out, kSha256Size) &&
             digest(EVP_sha512(), {{&in, 1}}, out, kSha512Size);
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA512", nullptr);
  met = met && kdf != nullptr && mac != nullptr && md != nullptr;
  EVP_MD_free(md);
  EVP_MAC_free(mac);
  EVP_KDF_free(kdf);
  return met;
}

void algorithmsMet() noexcept {
  static const bool met = meetEveryAlgorithm();
  (void)met;
}

}  // namespace

void keepCryptoToTheEnd() noexcept { (void)OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

bool sha1(std::initializer_list<ByteRange> parts, unsigned char out[kSha1Size]) noexcept {
  algorithmsMet();
  return digest(EVP_sha1(), parts, out, kSha1Size);
}

bool sha256(std::initializer_list<ByteRange> parts, unsigned char out[kSha256Size]) noexcept {
  algorithmsMet();
  return digest(EVP_sha256(), parts, out, kSha256Size);
}

bool sha512(std::initializer_list<ByteRange> parts, unsigned char out[kSha512Size]) noexcept {
  algorithmsMet();
  return digest(EVP_sha512(), parts, out, kSha512Size);
}

bool pbkdf2HmacSha512(const void* password, std::size_t passwordLength, const void* salt, std::size_t saltLength,
                      unsigned iterations, unsigned char* key, std::size_t keyLength) noexcept {
  algorithmsMet();
  return derive(password, passwordLength, salt, saltLength, iterations, key, keyLength);
}

}  // namespace tqz::platform
