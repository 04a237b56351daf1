#include "platform/hash.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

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

}  // namespace

void keepCryptoToTheEnd() noexcept { (void)OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

bool sha1(std::initializer_list<ByteRange> parts, unsigned char out[kSha1Size]) noexcept {
  return digest(EVP_sha1(), parts, out, kSha1Size);
}

bool sha256(std::initializer_list<ByteRange> parts, unsigned char out[kSha256Size]) noexcept {
  return digest(EVP_sha256(), parts, out, kSha256Size);
}

bool sha512(std::initializer_list<ByteRange> parts, unsigned char out[kSha512Size]) noexcept {
  return digest(EVP_sha512(), parts, out, kSha512Size);
}

bool pbkdf2HmacSha512(const void* password, std::size_t passwordLength, const void* salt, std::size_t saltLength,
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

}  // namespace tqz::platform
