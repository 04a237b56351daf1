/*
 * Encrypts text with AES-256-GCM and opens it again, through libcrypto's EVP interface. seal draws
 * a fresh nonce and stores nonce, ciphertext and tag in one string; unseal takes that layout apart
 * and hands out plain text only once the tag has matched. Both build their result in a local
 * string and swap it into the caller's on success, so a failure leaves out empty.
 */
#include "platform/seal.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

#include "platform/secret_wipe.hpp"

namespace tqz::platform {

bool randomBytes(void* out, std::size_t size) noexcept {
  return size <= INT_MAX && RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(size)) == 1;
}

namespace {

struct Context {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

// EVP takes lengths as int. Stopping 64 bytes below INT_MAX also covers the 28 that sealing adds,
// so the length casts below cannot overflow.
bool fits(const std::string& s) { return s.size() <= static_cast<std::size_t>(INT_MAX) - 64; }

}  // namespace

bool seal(const unsigned char key[kSealKeySize], const std::string& associated, const std::string& plain,
          std::string& out) {
  // out is emptied before the inputs are read, so it must not be the same string as plain or
  // associated.
  wipeSecret(out);
  if (!fits(plain) || !fits(associated)) return false;
  // Five bytes of plain text give 33: nonce at 0, ciphertext at 12, tag at 17.
  std::string result(kSealOverhead + plain.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(&result[0]);
  unsigned char* nonce = bytes;
  unsigned char* cipher = bytes + kSealNonceSize;
  unsigned char* tag = cipher + plain.size();
  Context c;
  int n = 0;
  // Each step runs only if those before it succeeded. The nonce length must be set before key and
  // nonce go in, and the associated text, marked by a null output, must precede the plain text.
  bool ok = c.ctx != nullptr && randomBytes(nonce, kSealNonceSize) &&
            EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kSealNonceSize), nullptr) == 1 &&
            EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key, nonce) == 1 &&
            EVP_EncryptUpdate(c.ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(associated.data()),
                              static_cast<int>(associated.size())) == 1 &&
            EVP_EncryptUpdate(c.ctx, cipher, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            static_cast<std::size_t>(n) == plain.size() && EVP_EncryptFinal_ex(c.ctx, cipher + n, &n) == 1 &&
            n == 0 && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kSealTagSize), tag) == 1;
  if (!ok) return false;
  out.swap(result);
  return true;
}

bool unseal(const unsigned char key[kSealKeySize], const std::string& associated, const std::string& sealed,
            std::string& out) {
  wipeSecret(out);
  if (sealed.size() < kSealOverhead || !fits(sealed) || !fits(associated)) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  const std::size_t length = sealed.size() - kSealOverhead;
  const unsigned char* nonce = bytes;
  const unsigned char* cipher = bytes + kSealNonceSize;
  unsigned char tag[kSealTagSize];
  for (std::size_t i = 0; i < kSealTagSize; ++i) tag[i] = cipher[length + i];
  std::string plain(length, '\0');
  auto* target = reinterpret_cast<unsigned char*>(&plain[0]);
  Context c;
  int n = 0;
  // DecryptUpdate already writes plain text, but the tag is compared only in DecryptFinal; until
  // that returns 1, the contents of plain are unverified and must not leave this function.
  bool ok = c.ctx != nullptr && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kSealNonceSize), nullptr) == 1 &&
            EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key, nonce) == 1 &&
            EVP_DecryptUpdate(c.ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(associated.data()),
                              static_cast<int>(associated.size())) == 1 &&
            EVP_DecryptUpdate(c.ctx, target, &n, cipher, static_cast<int>(length)) == 1 &&
            static_cast<std::size_t>(n) == length &&
            EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kSealTagSize), tag) == 1 &&
            EVP_DecryptFinal_ex(c.ctx, target + n, &n) == 1;
  if (!ok) {
    wipeSecret(plain);
    return false;
  }
  out.swap(plain);
  return true;
}

}  // namespace tqz::platform
