#include "platform/iconv_names.hpp"

#include <dlfcn.h>
#include <gnu/libc-version.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/c_library_locks.hpp"
#include "platform/file_env.hpp"
#include "platform/lasting.hpp"

namespace tqz::platform {

namespace {

struct Replacement {
  unsigned long ccsid;
  // Null where glibc has the code page under no neutral alias (932: glibc's
  // "CP932" is a different, PC variant of it); see familyNames().
  const char* name;
};

// Keyed by CCSID, not by name: the table uses one name ("QEV930", "QEV939")
// for several CCSIDs that are different code pages. Each name is an alias glibc
// resolves to the same converter module as its own name for the code page.
constexpr Replacement kReplacements[] = {
    {37, "CP037"},      {38, "CP038"},      {256, "EBCDIC-INT1"}, {273, "CP273"},
    {274, "CP274"},     {275, "CP275"},     {277, "EBCDIC-CP-DK"}, {278, "CP278"},
    {280, "CP280"},     {281, "CP281"},     {284, "CP284"},     {285, "CP285"},
    {290, "CP290"},     {297, "CP297"},     {420, "CP420"},     {423, "CP423"},
    {424, "CP424"},     {437, "CP437"},     {500, "CP500"},     {850, "CP850"},
    {851, "CP851"},     {852, "CP852"},     {855, "CP855"},     {857, "CP857"},
    {860, "CP860"},     {861, "CP861"},     {862, "CP862"},     {863, "CP863"},
    {864, "CP864"},     {865, "CP865"},     {866, "CP866"},     {868, "CP868"},
    {869, "CP869"},     {870, "CP870"},     {871, "CP871"},     {875, "CP875"},
    {880, "CP880"},     {891, "CP891"},     {903, "CP903"},     {904, "CP904"},
    {905, "CP905"},     {915, "ISO-8859-5"}, {918, "CP918"},    {920, "ISO-8859-9"},
    {923, "ISO-8859-15"}, {932, nullptr},   {1004, "CP1004"},   {1025, "CP1025"},
    {1026, "CP1026"},   {1140, "CP1140"},   {1141, "CP1141"},   {1142, "CP1142"},
    {1143, "CP1143"},   {1144, "CP1144"},   {1145, "CP1145"},   {1146, "CP1146"},
    {1147, "CP1147"},   {1148, "CP1148"},   {1149, "CP1149"},   {1388, "CP1388"},
    {1399, "CP1399"},   {5026, "CP930"},    {5029, "CP933"},    {5031, "CP935"},
    {5033, "CP937"},    {5035, "CP939"},
};

// glibc's alias files: each GCONV_PATH entry, then the "gconv" folder beside
// the C library itself.
std::vector<std::string> gconvDirs() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("GCONV_PATH")) {
    std::stringstream list(env);
    for (std::string d; std::getline(list, d, ':');)
      if (!d.empty()) dirs.push_back(d);
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &info) != 0 && info.dli_fname != nullptr) {
    std::string lib = info.dli_fname;
    auto slash = lib.rfind('/');
    if (slash != std::string::npos) dirs.push_back(lib.substr(0, slash) + "/gconv");
  }
  return dirs;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::string stripSlashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return upper(s);
}

// glibc's own files are a few dozen kilobytes.
constexpr std::size_t kMaxGconvConfig = 16u << 20;

// Alias -> module name, and the module names, from one configuration file.
void readGconvConfig(const std::string& path, std::map<std::string, std::string>& aliases,
                     std::vector<std::string>& modules) {
  std::string text;
  if (!readWholeFile(path, kMaxGconvConfig, text).ok()) return;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, from, to;
    if (!(words >> kind >> from >> to)) continue;
    if (kind == "alias")
      aliases.emplace(stripSlashes(from), stripSlashes(to));
    else if (kind == "module")
      modules.push_back(stripSlashes(from));
  }
}

// glibc's names for the CCSID-numbered code pages it has under no neutral
// alias (the table rows without a name), by CCSID. The whole family shares one
// prefix, learnt from the module the neutral alias "CP037" points at; a name
// enters only when glibc lists it as a module. Empty when glibc's alias files
// are not to be found: those rows then have no replacement.
const std::map<unsigned long, std::string>& familyNames() {
  static const std::map<unsigned long, std::string>& names = tqz::keep<std::map<unsigned long, std::string>>([] {
    std::map<unsigned long, std::string> found;
    std::map<std::string, std::string> aliases;
    std::vector<std::string> modules;
    for (const std::string& dir : gconvDirs()) {
      readGconvConfig(dir + "/gconv-modules", aliases, modules);
      std::vector<std::string> files;
      (void)listFolder(dir + "/gconv-modules.d", files);
      for (const std::string& file : files) {
        if (file.size() > 5 && file.compare(file.size() - 5, 5, ".conf") == 0)
          readGconvConfig(dir + "/gconv-modules.d/" + file, aliases, modules);
      }
    }
    auto known = aliases.find("CP037");
    if (known == aliases.end()) return found;
    const std::string& target = known->second;
    if (target.size() <= 3 || target.compare(target.size() - 3, 3, "037") != 0) return found;
    const std::string prefix = target.substr(0, target.size() - 3);
    for (const auto& r : kReplacements) {
      if (r.name != nullptr) continue;
      std::string name = prefix + std::to_string(r.ccsid);
      if (std::find(modules.begin(), modules.end(), name) != modules.end()) found.emplace(r.ccsid, name);
    }
    return found;
  }());
  return names;
}

}  // namespace

const char* glibcCharsetName(unsigned long ccsid) {
  for (const auto& r : kReplacements) {
    if (r.ccsid != ccsid) continue;
    if (r.name != nullptr) return r.name;
    auto found = familyNames().find(ccsid);
    return found == familyNames().end() ? nullptr : found->second.c_str();
  }
  return nullptr;
}

iconv_t openIconv(const char* toName, const char* fromName) {
  CLibraryHold hold(CLibraryLock::kConverters);
  return iconv_open(toName, fromName);
}

int closeIconv(iconv_t descriptor) {
  CLibraryHold hold(CLibraryLock::kConverters);
  return iconv_close(descriptor);
}

// Each try holds the lock on its own: the replacement names are looked up
// (files read, a first use's lock) with it let go.
iconv_t openIconv(const char* toName, unsigned long toCcsid, const char* fromName, unsigned long fromCcsid) {
  iconv_t cd = openIconv(toName, fromName);
  if (cd != reinterpret_cast<iconv_t>(-1) || errno != EINVAL) return cd;
  const char* to = glibcCharsetName(toCcsid);
  const char* from = glibcCharsetName(fromCcsid);
  if (to == nullptr && from == nullptr) return cd;
  cd = openIconv(to ? to : toName, from ? from : fromName);
  if (cd != reinterpret_cast<iconv_t>(-1) || errno != EINVAL) return cd;
  // Only one side may need its replacement.
  if (to && from) {
    cd = openIconv(to, fromName);
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = openIconv(toName, from);
  }
  return cd;
}

}  // namespace tqz::platform
