/*
 * Writes, reads, scrambles and masks XA open strings. Scrambling encodes the bytes with the two
 * keys and then escapes NULs, so the result can travel as a C string; unscrambling undoes the two
 * steps in reverse. plainOpenString and parseOpenString depend on the same field order and quoting
 * and must change together, as must the masking, which looks for the password's opening text.
 */
#include "xa/xa_open_string.hpp"

#include <cstring>
#include <vector>

#include "platform/secret_wipe.hpp"
#include "security/tqzSY_scramble.hpp"

namespace tqz::xa {
namespace {

constexpr std::size_t kMaxName = 255;
constexpr std::size_t kMaxUser = 10;
constexpr std::size_t kMaxPassword = 256;

// Reads "literal" then up to `limit` characters up to `stop`; false (nothing
// consumed for the caller) when the literal is not there or the field runs
// past its limit.
bool field(const std::string& text, std::size_t& at, const char* literal, char stop, std::size_t limit,
           std::string& out) {
  // On success at rests on the stop character, not behind it, which is why the later literals
  // begin with a semicolon. For "SYSTEM=ABC;UID=" read from 0, end runs from 7 to 10, out becomes
  // "ABC" and at becomes 10. The end of the text closes a field too, so a caller that needs the
  // stop character must check for it.
  const std::size_t n = std::strlen(literal);
  if (text.compare(at, n, literal) != 0) return false;
  std::size_t end = at + n;
  while (end < text.size() && text[end] != stop) {
    // Reached only when one more character would be taken, so a field of exactly limit characters
    // still passes.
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

// Masks the password of a plain string.
std::string maskedPlain(const std::string& text) {
  const std::size_t pwd = text.find(";PWD=\"");
  if (pwd == std::string::npos) return text;
  // Six is the length of the text searched for, up to and including the quote. The number of
  // asterisks is fixed, so the password's length does not show. Without a closing quote everything
  // to the end is masked.
  const std::size_t from = pwd + 6;
  std::size_t to = text.find('"', from);
  if (to == std::string::npos) to = text.size();
  return text.substr(0, from) + "*****" + text.substr(to);
}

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
  // From here on a mismatch is still success: the system name alone will do, and the fields not
  // reached stay as they were.
  if (!field(text, at, ";UID=", ';', kMaxUser, out.user)) return true;
  if (!field(text, at, ";PWD=\"", '"', kMaxPassword, out.password)) return true;
  if (!literal(text, at, "\"")) {
    // An unterminated password is no password.
    tqz::platform::wipeSecret(out.password);
    return true;
  }
  std::string database;
  // Read into a local first, because the name counts only if its closing semicolon is there; one
  // cut off by the end of the text is dropped.
  if (field(text, at, ";DATABASE=", ';', kMaxName, database) && literal(text, at, ";")) out.database = database;
  return true;
}

std::string scrambleOpenString(const std::string& plain, const ScrambleKeys& keys) {
  std::vector<unsigned char> bytes(plain.begin(), plain.end());
  std::vector<unsigned char> escaped(2 * bytes.size() + 1);
  // Declared after the vectors, so these run first on the way out and wipe the storage before it
  // is freed.
  const tqz::platform::WipeOnExit wipeBytes(bytes.data(), bytes.size());
  const tqz::platform::WipeOnExit wipeEscaped(escaped.data(), escaped.size());
  // The keys are only read.
  tqzSY_Encode(const_cast<unsigned char*>(keys.mask), const_cast<unsigned char*>(keys.adder), bytes.data(),
               bytes.data(), bytes.size());
  // Escaping has to come last, since the encoding may itself turn a character into a NUL.
  const std::uint32_t n = tqzSY_EncodeNulls(bytes.data(), bytes.size(), escaped.data());
  return std::string(reinterpret_cast<const char*>(escaped.data()), n);
}

std::string unscrambleOpenString(const std::string& scrambled, const ScrambleKeys& keys) {
  // The escaped form ends at its first NUL; a string holds none past it.
  std::vector<unsigned char> escaped(scrambled.begin(), scrambled.end());
  // The decoder is given no length, so it needs this terminator to know where to stop.
  escaped.push_back(0);
  std::vector<unsigned char> bytes(escaped.size());
  const tqz::platform::WipeOnExit wipeEscaped(escaped.data(), escaped.size());
  const tqz::platform::WipeOnExit wipeBytes(bytes.data(), bytes.size());
  const std::uint32_t n = tqzSY_DecodeNulls(escaped.data(), bytes.data());
  tqzSY_Decode(const_cast<unsigned char*>(keys.mask), const_cast<unsigned char*>(keys.adder), bytes.data(),
               bytes.data(), n);
  return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

std::string traceableOpenString(const char* info) {
  if (info == nullptr) return "(null)";
  std::string text(info, ::strnlen(info, 4096));
  if (text.compare(0, 7, "SYSTEM=") == 0) {
    std::string masked = maskedPlain(text);
    tqz::platform::wipeSecret(text);
    return masked;
  }
  ScrambleKeys keys;
  readScrambleKeys(keys);
  std::string plain = unscrambleOpenString(text, keys);
  std::string shown = plain.compare(0, 7, "SYSTEM=") == 0 ? maskedPlain(plain) : "(scrambled)";
  tqz::platform::wipeSecret(plain);
  return shown;
}

}  // namespace tqz::xa
