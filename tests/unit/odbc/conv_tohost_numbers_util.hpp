#pragma once
// What the tests of numbers into host fields share: the lines of
// oracles/conv_tohost_numbers_oracle.py, each one value through
// odbcConvCtoSQL with the outcome compared, and the core library's own
// reading of a DECFLOAT field as text.
#include <sstream>

#include "conv_tohost_util.hpp"
#include "tqzdbconv.h"

namespace odbctest {

inline std::vector<std::vector<std::string>> numbersOracle(const std::vector<std::string>& args) {
  std::istringstream out(tqztest::runPython("tests/unit/odbc/oracles/conv_tohost_numbers_oracle.py", args));
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(out, line);) {
    std::istringstream fields(line);
    std::vector<std::string> v;
    for (std::string f; fields >> f;) v.push_back(f);
    if (!v.empty()) lines.push_back(v);
  }
  return lines;
}

inline std::size_t prefixOfHostType(std::int16_t hostType) {
  switch (hostType) {
    case kHostVarchar: case kHostVargraphic: return 2;
    case kHostClob: case kHostDbclob: return 4;
    default: return 0;
  }
}

class NumbersToHostTest : public ToHostTest {
 protected:
  // Every case of one oracle kind; returns how many ran.
  std::size_t runOracle(const std::string& kind) {
    const auto lines = numbersOracle({kind});
    for (const auto& l : lines) {
      if (l.size() != 11) {
        ADD_FAILURE() << "oracle line with " << l.size() << " fields";
        continue;
      }
      const auto cType = static_cast<std::int16_t>(std::stoi(l[0]));
      const std::vector<unsigned char> source = bytesOfHex(l[1]);
      const auto hostType = static_cast<std::int16_t>(std::stoi(l[2]));
      host = COLUMN_INFO{};
      host.precision = static_cast<std::int16_t>(std::stoi(l[3]));
      host.scale = static_cast<std::int16_t>(std::stoi(l[4]));
      const SQLLEN room = std::stol(l[5]);
      host.ccsid = static_cast<std::uint16_t>(std::stoi(l[6]));
      opt().DEC = static_cast<std::uint16_t>(std::stoi(l[7]));
      const std::size_t prefix = prefixOfHostType(hostType);
      const Sent s = send(cType, hostType, source.data(), source.size(), room, prefix);
      const std::string what = "C " + l[0] + " source " + l[1] + " into " + l[2] + "(" + l[3] + "," + l[4] +
                               ") room " + l[5] + " CCSID " + l[6] + " DEC " + l[7];
      EXPECT_EQ(s.states, l[8] == "-" ? "" : l[8]) << what;
      EXPECT_EQ(s.field, l[9] == "=" ? untouched(prefix + static_cast<std::size_t>(room)) : l[9]) << what;
      if (l[10] != "-") {
        EXPECT_EQ(s.out, std::stol(l[10])) << what;
      }
      EXPECT_TRUE(s.guardsIntact) << what;
    }
    opt().DEC = 0;
    return lines.size();
  }

  // A DECFLOAT field read back as text by the core library.
  static std::string decFloatText(const std::string& fieldHex) {
    const std::vector<unsigned char> field = bytesOfHex(fieldHex);
    char text[64] = {};
    std::uint64_t out = 0;
    const std::uint32_t rc = tqzDbConvDecFloat(996, TQZ_C_CHAR, field.size(), sizeof text - 1, field.data(), text,
                                               &out, 0, 0, 0);
    if (rc != 0) return "rc " + std::to_string(rc);
    return std::string(text, out);
  }
};

}  // namespace odbctest
