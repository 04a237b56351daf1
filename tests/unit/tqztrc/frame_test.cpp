// The switch parser the tools share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolCommandLine.hpp"

namespace {

// Feeds literal argument lists to the parser and checks which switches it finds, what values it
// returns and which switch it reports first as invalid. The derived class puts a program name in
// front of the arguments, as main() receives them, and turns the pointer result into a string the
// assertions can compare. Each check builds its parser from its own list, so no state carries
// over.
class Line : public ToolCommandLine {
 public:
  // The pointer array is a temporary that is gone once the base constructor returns. It has no
  // closing null pointer, so the count, one more than the arguments, is what bounds it.
  explicit Line(const std::vector<const char*>& args)
      : ToolCommandLine(static_cast<int>(args.size() + 1), withProgram(args).data()) {}
  std::string firstInvalid(std::initializer_list<const char*> names) const {
    const PiNlString* text = firstInvalidSwitch(names);
    return text ? std::string(*text) : "<none>";
  }

 private:
  static std::vector<char*> withProgram(const std::vector<const char*>& args) {
    std::vector<char*> argv{const_cast<char*>("tool")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    return argv;
  }
};

TEST(SwitchParser, NamesMatchIgnoringCaseWithSlashOrDash) {
  struct Case {
    std::vector<const char*> args;
    const char* name;
    bool found;
    const char* value;
  };
  const std::vector<Case> cases = {
      {{"/DT:1"}, "DT", true, "1"},
      {{"-dt:1"}, "DT", true, "1"},
      {{"/Dt"}, "dT", true, ""},
      {{"/DT:"}, "DT", true, ""},
      {{"/DPATH:c:/x:y"}, "DPATH", true, "c:/x:y"},  // value is everything after the first ":"
      {{"/DTX:1"}, "DT", false, ""},                  // whole name, not a prefix
      {{"DT:1"}, "DT", false, ""},                    // an argument, not a switch
      {{"/DT:1", "-DT:2"}, "DT", true, "1"},          // the first of repeats
  };
  for (const Case& c : cases) {
    Line line(c.args);
    // The marker separates two outcomes: a missing switch leaves it in place, while a switch
    // without a value replaces it with an empty string.
    PiNlString value("untouched");
    EXPECT_EQ(line.isSwitchSpecified(c.name, &value), c.found) << c.args[0];
    EXPECT_EQ(std::string(value), c.found ? c.value : "untouched") << c.args[0];
    EXPECT_EQ(line.isSwitchSpecified(c.name), c.found);
  }
}

TEST(SwitchParser, StringAndNumberValuesFallBackToDefaults) {
  Line line({"/A:text", "/B:", "/N:42x", "/M:-3", "/E"});
  EXPECT_EQ(line.switchWithStringParm("a", "d"), "text");
  EXPECT_EQ(line.switchWithStringParm("B", "d"), "d");
  EXPECT_EQ(line.switchWithStringParm("missing", nullptr), "");
  // Reading stops at the first non-digit, so "42x" gives 42.
  EXPECT_EQ(line.switchWithNumber("N", 7), 42u);
  EXPECT_EQ(static_cast<std::int32_t>(line.switchWithNumber("M", 7)), -3);
  EXPECT_EQ(line.switchWithNumber("E", 7), 7u);
  EXPECT_EQ(line.switchWithNumber("missing", 1), 1u);
}

TEST(SwitchParser, UnknownOrRepeatedNamesAreInvalid) {
  EXPECT_EQ(Line({"/DT:1", "/HL"}).firstInvalid({"DT", "HL"}), "<none>");
  EXPECT_EQ(Line({"/DT:1", "/XX:2", "/YY"}).firstInvalid({"DT", "HL"}), "XX:2");
  EXPECT_EQ(Line({"/DT:1", "-dt:0"}).firstInvalid({"DT", "HL"}), "dt:0");
  EXPECT_EQ(Line({"/help"}).firstInvalid({"DT"}), "help");
  EXPECT_EQ(Line(std::vector<const char*>{}).firstInvalid({"DT"}), "<none>");
}

}  // namespace
