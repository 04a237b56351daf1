// The package name and registration of a connection, and the application name.
#include "connection/odbcpkg.hpp"

#include <errno.h>

#include <cctype>
#include <cstdio>
#include <mutex>

#include "connection/odbcconn.hpp"
#include "frame/odbctrcd.hpp"
#include "platform/lasting.hpp"

namespace {

constexpr std::size_t kMaxAppName = 260;
// Both tables hold 36 characters, the bound getPkgSuffix checks against. The second is the first
// reversed, so the same options give a Unicode connection a different suffix.
constexpr char kSuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr char kSuffixCharsUnicode[] = "9876543210ZYXWVUTSRQPONMLKJIHGFEDCBA";
constexpr char kNameChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";

std::string upper(const char* text, std::size_t length) {
  std::string out(text, length);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A name cut to six characters when it has seven or more: the suffix fills
// it up to ten.
std::string baseName(std::string name) {
  if (name.size() > 10) name.resize(10);
  // PAYROLLAPP becomes PAYROL, and the four suffix characters bring it back to ten.
  if (name.size() >= 7) name.resize(6);
  return name;
}

}  // namespace

const std::string& AppName::the() {
  static const std::string& name = tqz::keep<std::string>([] {
    const char* full = program_invocation_short_name != nullptr ? program_invocation_short_name : "";
    std::string text(full);
    const std::size_t slash = text.find_last_of('/');
    if (slash != std::string::npos) text.erase(0, slash + 1);
    if (text.size() > kMaxAppName) text.resize(kMaxAppName);
    return upper(text.data(), text.size());
  }());
  return name;
}

std::string getPkgSuffix(const CONNECT_INFO& connection) {
  const CONNECT_INFO::Options& o = connection.opt;
  const char* table = connection.unicodeSql ? kSuffixCharsUnicode : kSuffixChars;
  unsigned int c = o.CMT;
  unsigned int s = o.DSP;
  // DFT + 8 * c has room for c up to 3 only, so commit mode 4 is folded into the separator: s
  // becomes 6 or 7, values no separator has, and c carries the separator. DSP 1 gives c = 1, s =
  // 6; DSP 4 gives c = 2, s = 7.
  if (o.CMT == 4) {
    if (o.DSP < 3) {
      c = o.DSP;
      s = 6;
    } else if (o.DSP <= 4) {
      c = o.DSP - 2u;
      s = 7;
    } else {
      c = 4;
    }
  }
  // With the table's defaults (DFT 5, CMT 2, DSP 1, the rest 0) the indexes are 0, 21, 1 and 0,
  // which spell AVBA, or 9O89 for Unicode.
  const unsigned int index[4] = {o.HEXPARSEROPT, o.DFT + 8u * c, s + 8u * o.NAM + 16u * o.DEC, o.TSP + 4u * o.TFT};
  std::string suffix;
  // The keyword ranges keep every index inside the table; a value that got
  // past them takes the last character rather than reading beyond it.
  for (unsigned int i : index) suffix.push_back(table[i < 36 ? i : 35]);
  return suffix;
}

void packageRegInfo::parseAndUpdate(CONNECT_INFO& connection) {
  std::lock_guard<std::mutex> hold(nameLock_);
  const std::string pkg = upper(connection.opt.PKG.data(), connection.opt.PKG.size());
  char lib[11] = {};
  char nm[8] = {};
  char sfx[4] = {};
  // These values stand wherever sscanf stops early: MYLIB/DEFAULT(ABC),1 changes only the first
  // number. The names it reads are not used further.
  unsigned int n[5] = {2, 0, 1, 0, 512};
  std::sscanf(pkg.c_str(), "%10[A-Z0-9_$@.#\"]/%7[A-Z0-9_](%3[A-Z0-9_]),%u,%u,%u,%u,%u", lib, nm, sfx, &n[0], &n[1],
              &n[2], &n[3], &n[4]);
  if (n[0] >= 3) n[0] = 2;
  if (n[1] > 1) n[1] = 0;
  if (n[2] >= 3) n[2] = 1;
  if (n[4] == 0) n[4] = 512;
  for (int i = 0; i < 5; ++i) numbers[i] = n[i];
  if (!libraryFromAttribute) library = upper(connection.opt.DFTPKGLIB.data(), connection.opt.DFTPKGLIB.size());
  if (!nameFromAttribute) name = baseName(AppName::the());
  else name = baseName(name);
  // Characters outside kNameChars become underscores, and a leading underscore then becomes Z:
  // -TOOL ends up as ZTOOL.
  for (char& ch : name) {
    bool valid = false;
    for (const char* v = kNameChars; *v != '\0'; ++v) valid = valid || *v == ch;
    if (!valid) ch = '_';
  }
  if (!name.empty() && name[0] == '_') name[0] = 'Z';
  suffix = getPkgSuffix(connection);
  // The suffix goes on last, after the name was cut and cleaned, and is kept apart so that
  // resetSuffix knows how much to remove.
  name += suffix;
  char text[128];
  std::snprintf(text, sizeof text, "%s/%s(%s),%u,%u,%u,%u,%u", library.c_str(), name.c_str(), suffix.c_str(),
                numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
  registration = text;
  numbers[3] = 0;  // used once
}

void packageRegInfo::setLibOrName(bool isLibrary, const char* text, std::size_t length, CONNECT_INFO&,
                                  bool fromAttribute) {
  std::lock_guard<std::mutex> hold(nameLock_);
  std::string value = text != nullptr ? upper(text, length) : std::string();
  if (isLibrary) {
    if (value.size() > 10) value.resize(10);
    library = value;
    libraryFromAttribute = fromAttribute;
  } else {
    name = baseName(value);
    nameFromAttribute = fromAttribute;
  }
}

void packageRegInfo::resetSuffix(CONNECT_INFO& connection) {
  std::lock_guard<std::mutex> hold(nameLock_);
  // This relies on the name still ending in the stored suffix, as parseAndUpdate leaves it.
  if (name.size() >= suffix.size() && !suffix.empty()) name.resize(name.size() - suffix.size());
  suffix = getPkgSuffix(connection);
  name += suffix;
}

std::string packageRegInfo::currentName() const {
  // The lock covers the copy being returned, so the caller's string is unaffected by later changes
  // to the name.
  std::lock_guard<std::mutex> hold(nameLock_);
  return name;
}
