#pragma once
// The level-4 key (PBKDF2-HMAC-SHA-512 of the password, nearly all a level-4
// sign-on costs the client) of a system object's credentials, kept by the
// object so that each further connection it makes with the same credentials
// (another service, the central server of a table download) forms its
// substitute from the key instead of deriving it again. The key depends only
// on the user ID and the password; the substitute, from the seeds of each
// connection, is formed afresh every time. The key goes with the credentials
// it was derived from (any change of user ID, password or system counts up
// their generation), with a sign-on the host refused, and with the object,
// and is wiped each time.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/secret_wipe.hpp"

namespace tqz::signon {

class KeptKey {
 public:
  static constexpr std::size_t kSize = 64;

  // Copies the key into out when one is kept for this user ID under this
  // generation of the credentials.
  bool find(std::uint64_t generation, const std::string& user, unsigned char* out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!held_ || generation != generation_ || user != user_) return false;
    std::memcpy(out, key_.data(), kSize);
    return true;
  }

  void keep(std::uint64_t generation, const std::string& user, const unsigned char* key) {
    std::lock_guard<std::mutex> hold(lock_);
    std::memcpy(key_.data(), key, kSize);
    generation_ = generation;
    user_ = user;
    held_ = true;
  }

  void forget() {
    std::lock_guard<std::mutex> hold(lock_);
    tqz::platform::wipeSecret(key_.data(), kSize);
    held_ = false;
  }

 private:
  std::mutex lock_;
  tqz::platform::SecretBytes<kSize> key_;
  std::string user_;
  std::uint64_t generation_ = 0;
  bool held_ = false;
};

}  // namespace tqz::signon
