#include "PingCommandLine.hpp"

#include <strings.h>

PingCommandLine::PingCommandLine(int argc, char** argv) : ToolCommandLine(argc, argv) {
  mode_ = Proceed;
  for (const auto* list : {&arguments_, &switches_}) {
    for (const PiNlString& text : *list) {
      if (text == "HELP" || text == "?") {
        mode_ = ShowSyntax;
        return;
      }
    }
  }
  // Nothing at all asks for the syntax; switches without exactly one system
  // name are a mistake, and a script must see it fail.
  if (arguments_.empty() && switches_.empty()) {
    mode_ = ShowSyntax;
    return;
  }
  if (arguments_.size() != 1) {
    mode_ = InvalidArgument;
    invalidSwitch_ = arguments_.size() > 1 ? arguments_[1] : PiNlString("SYSTEM");
    return;
  }
  if (isInvalidSwitchSpecified()) {
    mode_ = InvalidSwitch;
    return;
  }
  // A number the run could not use as written ends it before anything is
  // tried; so do a port that names no TCP port and a negative time-out.
  if (badNumberSwitch({"SSL", "FIPS", "PL", "AL", "TIMEOUT", "PORT"})) {
    mode_ = InvalidSwitch;
    return;
  }
  auto outOfRange = [this](const char* name, std::int64_t low, std::int64_t high) {
    PiNlString value;
    std::int64_t number = 0;
    if (!isSwitchSpecified(name, &value) || !tqz::tools::readNumber(value, number)) return false;
    if (number >= low && number <= high) return false;
    markInvalid(name);
    return true;
  };
  if (outOfRange("PORT", 1, 65535) || outOfRange("TIMEOUT", 0, 0xFFFFFFFFll)) mode_ = InvalidSwitch;
}

bool PingCommandLine::isInvalidSwitchSpecified() {
  const PiNlString* invalid = firstInvalidSwitch(
      {"?", "ALL", "SSL", "FIPS", "V", "PL", "AL", "PORT", "SERV", "USER", "PASSWORD", "TIMEOUT", "TUNE", "J"});
  if (invalid == nullptr) return false;
  invalidSwitch_ = *invalid;
  return true;
}

std::string PingCommandLine::maskedCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string text = argv[i];
    if (i > 0 && (text[0] == '/' || text[0] == '-')) {
      const std::size_t colon = text.find(':');
      const std::string name = text.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
      if (::strcasecmp(name.c_str(), "PASSWORD") == 0 && colon != std::string::npos) text.replace(colon + 1, std::string::npos, "********");
    }
    line += text;
    line += "  ";
  }
  return line;
}
