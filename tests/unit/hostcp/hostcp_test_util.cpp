/*
 * Installs the conversion tables, turns hex and UTF-16 text into bytes, and runs converters so
 * that tests can compare whole outcomes. A test installs the tables before it asks for a
 * converter, then passes that converter to run, or to differenceFromTwoSteps, which sets the
 * dispatched conversion against convertTwoStep. Both prefill the target with AA, so bytes the
 * conversion left alone stay recognisable. Expected values from the Python script come back as
 * words, which the tests decode with fromHex.
 */
#include "hostcp_test_util.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/build_config.hpp"
#include "support/test_support.hpp"

namespace hostcptest {

void installTables() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(tqz::platform::installDir()) / "conv_tables";
  fs::create_directories(dir);
  // Overwriting brings back a table that an earlier test removed or changed under the same name;
  // files with other names in the folder stay.
  for (const auto& e : fs::directory_iterator(HOSTCP_TABLES_DIR))
    if (e.path().extension() == ".tbl")
      fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
}

Bytes fromHex(const std::string& text) {
  Bytes out;
  // Two digits make a byte, so "c10e" gives C1 0E; an odd last digit is dropped, and an empty text
  // gives no bytes.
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
  // Works on units, not characters: U+65E5 becomes 65 E5, and a surrogate pair becomes its two
  // units in order.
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
  // An empty vector's data() may be null, so an empty source is passed as a valid pointer with
  // length 0.
  static const unsigned char none = 0;
  r.rc = c.convert(in.empty() ? &none : in.data(), r.out.data(), in.size(), targetSize, r.d);
  // Capped at the target size, so a larger reported count cannot take the copy below past the end
  // of out.
  std::size_t n = r.d.bytesWritten < targetSize ? static_cast<std::size_t>(r.d.bytesWritten) : targetSize;
  r.written.assign(r.out.begin(), r.out.begin() + static_cast<std::ptrdiff_t>(n));
  return r;
}

std::string differenceFromTwoSteps(const PiNlConverter& c, const Bytes& in, std::size_t targetSize, bool measure,
                                   bool counts) {
  struct Outcome {
    unsigned rc = 0;
    Bytes target;
    PiNlConversionDetail d;
  } o[2];
  static const unsigned char none = 0;
  const unsigned char* s = in.empty() ? &none : in.data();
  for (int k = 0; k < 2; ++k) {
    // The converter is told targetSize only; the 8 bytes behind it are compared too, so an overrun
    // by just one of the two runs shows as a difference.
    o[k].target.assign(targetSize + 8, 0xAA);
    o[k].d.measureOnOverflow = measure ? 1 : 0;
    o[k].d.byteCountsWanted = counts ? 1 : 0;
    o[k].rc = k == 0 ? c.convert(s, o[k].target.data(), in.size(), targetSize, o[k].d)
                     : c.convertTwoStep(s, o[k].target.data(), in.size(), targetSize, o[k].d);
  }
  const PiNlConversionDetail& a = o[0].d;
  const PiNlConversionDetail& b = o[1].d;
  std::ostringstream why;
  auto field = [&](const char* name, std::uint64_t x, std::uint64_t y) {
    // Prints the dispatched value first, then that of the two steps: "rc 0/111".
    if (x != y) why << name << " " << x << "/" << y << " ";
  };
  field("rc", o[0].rc, o[1].rc);
  field("count", a.substitutionCount, b.substitutionCount);
  field("first", a.firstSubstitutionIndex, b.firstSubstitutionIndex);
  field("required", a.requiredLength, b.requiredLength);
  field("requiredValid", a.requiredLengthValid, b.requiredLengthValid);
  field("read", a.bytesRead, b.bytesRead);
  field("readValid", a.bytesReadValid, b.bytesReadValid);
  field("written", a.bytesWritten, b.bytesWritten);
  field("writtenValid", a.bytesWrittenValid, b.bytesWrittenValid);
  field("shift", a.shiftState, b.shiftState);
  if (o[0].target != o[1].target) {
    // Needs no bound, as the targets have equal length and are known to differ somewhere.
    std::size_t at = 0;
    while (o[0].target[at] == o[1].target[at]) ++at;
    auto from = [at](const Bytes& t) {
      return hex(Bytes(t.begin() + static_cast<std::ptrdiff_t>(at),
                       t.begin() + static_cast<std::ptrdiff_t>(std::min(t.size(), at + 16))));
    };
    why << "target differs from byte " << at << ": " << from(o[0].target) << " / " << from(o[1].target);
  }
  if (why.tellp() == 0) return "";
  std::string text = why.str();
  return "target " + std::to_string(targetSize) + (measure ? " measuring" : "") + (counts ? " counts" : "") + ": " +
         text;
}

Bytes everyBytePair() {
  Bytes out;
  out.reserve(2 * 256 * 256);
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned b = 0; b < 256; ++b) {
      out.push_back(static_cast<unsigned char>(a));
      out.push_back(static_cast<unsigned char>(b));
    }
  return out;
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
    // Blank lines are dropped, so the number of rows the tests assert counts only lines with
    // words.
    if (!w.empty()) lines.push_back(w);
  }
  return lines;
}

}  // namespace hostcptest
