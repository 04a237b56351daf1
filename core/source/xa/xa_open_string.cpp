#include "xa/xa_open_string.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "base/settings/PiBbProduct.hpp"
#include "platform/file_env.hpp"
#include "platform/seal.hpp"
#include "platform/secret_wipe.hpp"

namespace tqz::xa {
namespace {

constexpr std::size_t kMaxName = 255;
constexpr std::size_t kMaxUser = 10;
constexpr std::size_t kMaxPassword = 256;
constexpr const char* kKeyFile = "/tqz_xa.key";

// Reads "literal" then up to `limit` characters up to `stop`; false (nothing
// consumed for the caller) when the literal is not there or the field runs
// past its limit.
bool field(const std::string& text, std::size_t& at, const char* literal, char stop, std::size_t limit,
           std::string& out) {
  const std::size_t n = std::strlen(literal);
  if (text.compare(at, n, literal) != 0) return false;
  std::size_t end = at + n;
  while (end < text.size() && text[end] != stop) {
    if (end - (at + n) == limit) return false;
    ++end;
  }
  out.assign(text, at + n, end - (at + n));
  at = end;
  return true;
}

bool literal(const std::string& text, std::size_t& at, const char* what) {
  const std::size_t n = std::strlen(what);
  if (text.compare(at, n, what) != 0) return false;
  at += n;
  return true;
}

std::string keyPath() { return std::string(PiBbProduct::getUserProductPath()) + kKeyFile; }

bool readKey(const std::string& path, unsigned char key[tqz::platform::kSealKeySize]) {
  tqz::platform::ReadOptions options;
  options.noFollow = true;
  // The user's own file, readable by nobody else.
  options.accept = [](const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
  };
  std::string bytes;
  tqz::platform::FileResult r = tqz::platform::readWholeFile(path, 4096, bytes, options);
  const bool ok = r.ok() && bytes.size() == tqz::platform::kSealKeySize;
  if (ok) std::memcpy(key, bytes.data(), bytes.size());
  tqz::platform::wipeSecret(bytes);
  return ok;
}

// The user's key; made (0600, never through a link) when create is set and
// there is none. Two processes making it at once agree on the first one.
bool userKey(unsigned char key[tqz::platform::kSealKeySize], bool create) {
  const std::string path = keyPath();
  if (readKey(path, key)) return true;
  if (!create) return false;
  tqz::platform::SecretBytes<tqz::platform::kSealKeySize> fresh;
  if (!tqz::platform::randomBytes(fresh.data(), fresh.size())) return false;
  int fd = tqz::platform::fileCalls().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const bool written = tqz::platform::writeAll(fd, fresh.data(), fresh.size()).ok() &&
                         tqz::platform::fileCalls().fsync(fd) == 0;
    ::close(fd);
    if (!written) {
      ::unlink(path.c_str());
      return false;
    }
    std::memcpy(key, fresh.data(), fresh.size());
    return true;
  }
  if (errno != EEXIST) return false;
  // Another process is writing it: wait a little for the whole key.
  for (int i = 0; i < 50; ++i) {
    if (readKey(path, key)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

OpenInfo::~OpenInfo() { tqz::platform::wipeSecret(password); }

bool plainOpenString(const OpenInfo& info, std::string& out) {
  tqz::platform::wipeSecret(out);
  if (info.system.find(';') != std::string::npos || info.user.find(';') != std::string::npos ||
      info.database.find(';') != std::string::npos || info.password.find('"') != std::string::npos)
    return false;
  out = "SYSTEM=" + info.system + ";UID=" + info.user + ";PWD=\"" + info.password + "\";";
  if (!info.database.empty()) out += "DATABASE=" + info.database + ";";
  return true;
}

bool parseOpenString(const std::string& text, OpenInfo& out) {
  std::size_t at = 0;
  if (!field(text, at, "SYSTEM=", ';', kMaxName, out.system) || out.system.empty()) return false;
  if (!field(text, at, ";UID=", ';', kMaxUser, out.user)) return true;
  if (!field(text, at, ";PWD=\"", '"', kMaxPassword, out.password)) return true;
  if (!literal(text, at, "\"")) {
    // An unterminated password is no password.
    tqz::platform::wipeSecret(out.password);
    return true;
  }
  std::string database;
  if (field(text, at, ";DATABASE=", ';', kMaxName, database) && literal(text, at, ";")) out.database = database;
  return true;
}

std::string toBase64Url(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(acc >> bits) & 63];
    }
  }
  if (bits > 0) out += kAlphabet[(acc << (6 - bits)) & 63];
  return out;
}

bool fromBase64Url(const std::string& text, std::string& bytes) {
  bytes.clear();
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const char* at = std::strchr(kAlphabet, c);
    if (c == '\0' || at == nullptr) return false;
    acc = (acc << 6) | static_cast<std::uint32_t>(at - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  // Leftover bits are padding: fewer than 8, and zero.
  return bits < 6 && (acc & ((1u << bits) - 1)) == 0;
}

bool sealOpenString(const std::string& plain, std::string& out) {
  out.clear();
  tqz::platform::SecretBytes<tqz::platform::kSealKeySize> key;
  if (!userKey(key.data(), true)) return false;
  std::string sealed;
  if (!tqz::platform::seal(key.data(), kSealedPrefix, plain, sealed)) return false;
  out = kSealedPrefix + toBase64Url(sealed);
  return true;
}

bool unsealOpenString(const std::string& text, std::string& plain) {
  tqz::platform::wipeSecret(plain);
  const std::size_t n = std::strlen(kSealedPrefix);
  std::string sealed;
  if (text.compare(0, n, kSealedPrefix) != 0 || !fromBase64Url(text.substr(n), sealed)) return false;
  tqz::platform::SecretBytes<tqz::platform::kSealKeySize> key;
  if (!userKey(key.data(), false)) return false;
  return tqz::platform::unseal(key.data(), kSealedPrefix, sealed, plain);
}

std::string traceableOpenString(const char* info) {
  if (info == nullptr) return "(null)";
  std::string text(info, ::strnlen(info, 4096));
  const std::size_t pwd = text.find(";PWD=\"");
  if (text.compare(0, 7, "SYSTEM=") == 0 && pwd != std::string::npos) {
    const std::size_t from = pwd + 6;
    std::size_t to = text.find('"', from);
    if (to == std::string::npos) to = text.size();
    std::string masked = text.substr(0, from) + "*****" + text.substr(to);
    tqz::platform::wipeSecret(text);
    return masked;
  }
  return text;
}

}  // namespace tqz::xa
