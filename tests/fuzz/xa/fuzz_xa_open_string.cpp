// Feeds arbitrary bytes as an XA open string. Byte 0 picks the keys of the
// scrambling; the rest is the string. The reading keeps every field within
// its limit, a plain string made from what was read reads back to the same
// fields, scrambling and unscrambling give back every byte (NULs included),
// and the trace form of a plain string shows asterisks for the password.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xa/xa_open_string.hpp"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}

void checkLimits(const tqz::xa::OpenInfo& info) {
  check(!info.system.empty() && info.system.size() <= 255);
  check(info.user.size() <= 10);
  check(info.password.size() <= 256);
  check(info.database.size() <= 255);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  tqz::xa::ScrambleKeys keys;
  for (std::size_t i = 0; i < tqz::xa::kScrambleKeySize; ++i) {
    keys.mask[i] = static_cast<unsigned char>(data[0] * (i + 1));
    keys.adder[i] = static_cast<unsigned char>(data[0] ^ (0x5A + i));
  }
  check(tqz::xa::unscrambleOpenString(tqz::xa::scrambleOpenString(text, keys), keys) == text);

  tqz::xa::OpenInfo info;
  if (!tqz::xa::parseOpenString(text, info)) return 0;
  checkLimits(info);

  std::string plain;
  if (!tqz::xa::plainOpenString(info, plain)) return 0;
  tqz::xa::OpenInfo again;
  check(tqz::xa::parseOpenString(plain, again));
  check(again.system == info.system && again.user == info.user && again.password == info.password &&
        again.database == info.database);

  // Neither the system nor the user name can hold a ";", so the first
  // ";PWD=" is the password's own; other fields may hold any text.
  if (plain.find('\0') == std::string::npos) {
    const std::string shown = tqz::xa::traceableOpenString(plain.c_str());
    const std::size_t at = shown.find(";PWD=\"");
    check(at != std::string::npos && shown.compare(at, 12, ";PWD=\"*****\"") == 0);
  }
  return 0;
}
