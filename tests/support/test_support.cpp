/*
 * Gives tests their folders, child processes, whole-file access and reference text conversions.
 * The helpers keep no state of their own; what they share is HOME in the environment, which main
 * must have set before makeTempDir runs. runPython goes through runCommand and jsonText through
 * iconvText, so a failure below reaches the caller as an exit status or an empty string.
 */
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tqztest {

std::string sourceDir() { return TQZ_TEST_SOURCE_DIR; }
std::string binaryDir() { return TQZ_TEST_BINARY_DIR; }

std::string homeDir() {
  const char* h = getenv("HOME");
  return h ? h : "";
}

std::string makeTempDir(const std::string& stem) {
  std::string pattern = homeDir() + "/" + stem + ".XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated copy, and the
  // folder's name is read back from that copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed for " << pattern;
    return "";
  }
  return buf.data();
}

// Nothing is special to the shell inside single quotes except the quote itself, which is put in by
// closing, escaping and reopening: it's becomes 'it'\''s'.
static std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string runCommand(const std::string& commandLine, int* status) {
  std::string out;
  FILE* p = popen(commandLine.c_str(), "r");
  if (p == nullptr) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  // A shell ended by a signal has no exit code and gives -1, as a failed popen does.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string runPython(const std::string& script, const std::vector<std::string>& args,
                      int* status) {
  std::string cmd = std::string(TQZ_TEST_PYTHON) + " " + shellQuote(sourceDir() + "/" + script);
  for (const auto& a : args) cmd += " " + shellQuote(a);
  int rc = 0;
  std::string out = runCommand(cmd, &rc);
  if (status)
    *status = rc;
  else
    EXPECT_EQ(rc, 0) << "python script failed: " << cmd;
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string iconvText(const std::string& in, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // Four bytes for each input byte and 8 to spare: "abc" gets 20. Were that too little, iconv
  // would fail and the result would be empty.
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  if (rc != static_cast<std::size_t>(-1)) rc = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return {};
  out.resize(out.size() - dstLeft);
  return out;
}

std::string jsonText(const std::string& utf8) {
  const std::string units = iconvText(utf8, "UTF-8", "UTF-16BE");
  std::string out;
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    const unsigned u = static_cast<unsigned char>(units[i]) << 8 | static_cast<unsigned char>(units[i + 1]);
    if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\') {
      out += static_cast<char>(u);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    }
  }
  return out;
}

}  // namespace tqztest
