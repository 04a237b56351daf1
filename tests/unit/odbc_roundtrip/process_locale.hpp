#pragma once
// The process's locale set to one of a given code set for a test: an
// installed one, else one localedef builds for this process from glibc's
// locale sources (a fresh machine has few locales installed), so that a test
// of a locale's code set runs on any machine that has glibc's sources.
#include <langinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

namespace roundtrip {

struct LocaleSource {
  const char* name;     // as setlocale takes it: "uk_UA.KOI8-U"
  const char* input;    // localedef's source, "uk_UA"; null for a locale the C library has built in
  const char* charmap;  // localedef's character map and the code set nl_langinfo(CODESET) names
};

namespace detail {

// glibc's own form of a locale name: the code set in lower case without
// punctuation ("de_DE.iso88591"), as locale-gen installs it.
inline std::string normalisedName(const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return name;
  std::string out = name.substr(0, dot + 1);
  for (std::size_t i = dot + 1; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  }
  return out;
}

// One folder for the locales this process built, removed when it ends.
inline const std::string& builtFolder() {
  static const struct Folder {
    std::string path = std::filesystem::temp_directory_path() / ("tqz_locales_" + std::to_string(::getpid()));
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folder;
  return folder.path;
}

inline bool isSet(const LocaleSource& l, const char* name) {
  return std::setlocale(LC_ALL, name) != nullptr && std::string(nl_langinfo(CODESET)) == l.charmap;
}

}  // namespace detail

// Sets the locale; false (the C locale set) when it is neither installed nor
// can be built. Other names an installed locale of the code set may go by
// are tried too.
inline bool setProcessLocale(const LocaleSource& l, std::initializer_list<const char*> otherNames = {}) {
  if (detail::isSet(l, l.name) || detail::isSet(l, detail::normalisedName(l.name).c_str())) return true;
  for (const char* other : otherNames) {
    if (detail::isSet(l, other)) return true;
  }
  if (l.input == nullptr) {
    std::setlocale(LC_ALL, "C");
    return false;
  }
  const std::string& folder = detail::builtFolder();
  const std::string built = folder + "/" + l.name;
  if (!std::filesystem::exists(built)) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string command =
        std::string("localedef -i ") + l.input + " -f " + l.charmap + " " + built + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // 1: built, with warnings.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
      std::setlocale(LC_ALL, "C");
      return false;
    }
  }
  ::setenv("LOCPATH", folder.c_str(), 1);
  const bool ok = detail::isSet(l, l.name);
  ::unsetenv("LOCPATH");
  if (!ok) std::setlocale(LC_ALL, "C");
  return ok;
}

// The locale of a test's scope; the C locale again after it.
class ScopedProcessLocale {
 public:
  explicit ScopedProcessLocale(const LocaleSource& l) : ok_(setProcessLocale(l)) {}
  ScopedProcessLocale(const ScopedProcessLocale&) = delete;
  ScopedProcessLocale& operator=(const ScopedProcessLocale&) = delete;
  ~ScopedProcessLocale() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace roundtrip
