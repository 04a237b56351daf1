#include "hostcp_test_util.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/build_config.hpp"
#include "support/test_support.hpp"

namespace hostcptest {

void installTables() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(tqz::platform::installDir()) / "conv_tables";
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(HOSTCP_TABLES_DIR))
    if (e.path().extension() == ".tbl")
      fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
}

Bytes fromHex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

std::string hex(const Bytes& b) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

Bytes utf16be(const std::u16string& text) {
  Bytes out;
  for (char16_t u : text) {
    out.push_back(static_cast<unsigned char>(u >> 8));
    out.push_back(static_cast<unsigned char>(u));
  }
  return out;
}

PiNlConverter& converter(unsigned long source, unsigned long target, bool siso, PiNlConverter::PADINFO pad) {
  return *PiNlConverter::getMeAConverter(source, target, siso, pad, nullptr, PiNlConverter::kNoSystemObject);
}

Result run(const PiNlConverter& c, const Bytes& in, std::size_t targetSize, bool measure, std::uint32_t shiftState) {
  Result r;
  r.out.assign(targetSize, 0xAA);
  r.d.measureOnOverflow = measure ? 1 : 0;
  r.d.shiftState = shiftState;
  static const unsigned char none = 0;
  r.rc = c.convert(in.empty() ? &none : in.data(), r.out.data(), in.size(), targetSize, r.d);
  std::size_t n = r.d.bytesWritten < targetSize ? static_cast<std::size_t>(r.d.bytesWritten) : targetSize;
  r.written.assign(r.out.begin(), r.out.begin() + static_cast<std::ptrdiff_t>(n));
  return r;
}

std::vector<std::vector<std::string>> oracle(const std::vector<std::string>& args) {
  std::string text = tqztest::runPython("tests/unit/hostcp/hostcp_oracle.py", args);
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    std::string word;
    while (words >> word) w.push_back(word);
    if (!w.empty()) lines.push_back(w);
  }
  return lines;
}

}  // namespace hostcptest
