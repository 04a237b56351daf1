#pragma once
// The package a connection registers its extended dynamic statements in: its
// library, its name (the application's name and a four-character suffix that
// encodes the connection's SQL environment) and five numbers of its
// registration; and the process's application name.
#include <cstdint>
#include <mutex>
#include <string>

class CONNECT_INFO;

// The application name: the last component of the program's name, at most
// 260 characters, in capitals; built once, on first use.
class AppName {
 public:
  static const std::string& the();
};

struct packageRegInfo {
  std::string library;      // in capitals
  std::string name;         // the base name and, once completed, the suffix
  std::string suffix;       // the four characters appended last
  std::uint32_t numbers[5] = {2, 0, 1, 0, 512};
  // What the registration's numbers ask: the second the package's cached
  // statements, the third the action on a failed create.
  bool cacheWanted() const { return numbers[1] != 0; }
  std::uint32_t errorAction() const { return numbers[2]; }
  bool libraryFromAttribute = false;
  bool nameFromAttribute = false;
  std::string registration; // "%s/%s(%s),%u,%u,%u,%u,%u" as written back

  // Completes the package of a connection not yet connected: the numbers of
  // its PKG text (corrected), the library from DFTPKGLIB and the name from
  // the application unless an attribute set them, invalid characters
  // replaced, the suffix appended and the registration written back.
  void parseAndUpdate(CONNECT_INFO& connection);
  // A connection attribute's library (isLibrary) or name, in capitals; a
  // name of 7 or more characters is cut to 6.
  void setLibOrName(bool isLibrary, const char* text, std::size_t length, CONNECT_INFO& connection,
                    bool fromAttribute);
  // Replaces the last four characters of the name by a fresh suffix.
  void resetSuffix(CONNECT_INFO& connection);
  // The name as it stands. The connection gives it a new suffix when the
  // host's commit level changes, while other threads' statements name the
  // package in their requests: they read it here, never `name` itself.
  std::string currentName() const;

 private:
  // Held while the name changes or is copied.
  mutable std::mutex nameLock_;
};

// The four characters that encode a connection's SQL environment (parser
// option, date format and commit mode, separators, naming and decimal mark,
// time format and separator).
std::string getPkgSuffix(const CONNECT_INFO& connection);
