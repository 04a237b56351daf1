#pragma once
// Helpers of the message-file tests: message text sources and files made on
// the fly with our own compiler tool.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/message_files.hpp"
#include "support/test_support.hpp"

namespace mritest {

using Texts = std::map<unsigned int, std::string>;

inline std::string coreSource() { return tqztest::sourceDir() + "/core/messages/mri2924/tqzcomsg.txt"; }

// The texts of a source file: "number<TAB>text" lines, "#" comments.
inline Texts readSource(const std::string& path) {
  Texts texts;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    texts[static_cast<unsigned int>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
  }
  return texts;
}

inline std::string writeSource(const Texts& texts) {
  std::ostringstream out;
  for (const auto& [number, text] : texts) out << number << '\t' << text << '\n';
  std::string path = tqztest::makeTempDir("src") + "/texts.txt";
  tqztest::writeFile(path, out.str());
  return path;
}

// Compiles texts with our tool into the language folder as fileName; returns
// the file's path.
inline std::string compileIntoLanguageFolder(const Texts& texts, const std::string& fileName) {
  std::string folder = tqztest::messageFolder();
  std::filesystem::create_directories(folder);
  std::string out = folder + fileName;
  tqztest::runPython("core/messages/mricompile.py", {writeSource(texts), out});
  return out;
}

inline std::string notFound(const std::string& file, unsigned long code) {
  return "TQZNL0203 - " + file + "(" + std::to_string(code) + ")";
}
// A missing file's stand-in names the message it stands for.
inline std::string moduleNotFound(const std::string& file, unsigned int id) {
  return "TQZNL0202 - " + file + "(" + std::to_string(id) + ")";
}

}  // namespace mritest
