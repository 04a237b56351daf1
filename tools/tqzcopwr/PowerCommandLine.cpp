/*
 * Settles the tool's run mode from its switches and parses comma-separated switch values. The
 * constructor's tests run in a fixed order and the first hit decides: detailed help, plain help,
 * no action switch, an unknown or repeated switch, then the action itself. It checks names only,
 * so the code that acts on a mode must check the values. SystemValid goes beyond the switches and
 * asks config_.
 */
#include "PowerCommandLine.hpp"

#include <strings.h>

#include <cctype>
#include <cstdlib>

POWERCommandLine::POWERCommandLine(int argc, char** argv) : ToolCommandLine(argc, argv) {
  if (isSwitchSpecified("HELPDETAILS")) {
    mode_ = HelpDetails;
    return;
  }
  if (switches_.empty()) {
    mode_ = Syntax;
    return;
  }
  for (const PiNlString& argument : arguments_) {
    if (argument == "HELP" || argument == "?") {
      mode_ = Syntax;
      return;
    }
  }
  for (const PiNlString& text : switches_) {
    if (text == "?" || ::strcasecmp(tqz::tools::switchName(text).c_str(), "HELP") == 0) {
      mode_ = Syntax;
      return;
    }
  }
  if (!isSwitchSpecified("MKA") && !isSwitchSpecified("SVC") && !isSwitchSpecified("CLR")) {
    mode_ = InvalidSyntax;
    return;
  }
  // Comes after the help tests, so a request for help shows the syntax even beside an unknown
  // switch.
  if (isInvalidSwitchSpecified()) {
    mode_ = InvalidSyntax;
    return;
  }
  // With several action switches, MKA wins over SVC and SVC over CLR.
  mode_ = isSwitchSpecified("MKA") ? MachineKeepAlive : isSwitchSpecified("SVC") ? ChangeServices : ClearAll;
}

bool POWERCommandLine::isInvalidSwitchSpecified() {
  // HELP is not listed because the constructor has already returned for it. The names must be in
  // capitals for firstInvalidSwitch.
  const PiNlString* invalid = firstInvalidSwitch({"?", "HELPDETAILS", "DFLT", "MKA", "SETTO", "KA", "SVC", "SC", "SMX",
                                                  "NGL", "WSS", "WSR", "RT", "ST", "SYS", "RMV", "CLR"});
  if (invalid == nullptr) return false;
  invalidSwitch_ = *invalid;
  return true;
}

std::vector<std::string> POWERCommandLine::switchWithMultStringParm(const char* name, std::size_t count) const {
  std::vector<std::string> parts;
  const std::string value = switchWithStringParm(name, "").c_str();
  if (value.empty()) return parts;
  std::size_t start = 0;
  while (parts.size() < count) {
    const std::size_t comma = value.find(',', start);
    // The part that fills count also ends at its comma, and what follows is dropped: a,b,c with
    // count 2 gives a and b.
    if (comma == std::string::npos || parts.size() + 1 == count) {
      parts.push_back(value.substr(start, comma == std::string::npos || parts.size() + 1 < count
                                              ? std::string::npos
                                              : comma - start));
      break;
    }
    parts.push_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

std::size_t POWERCommandLine::switchWithMultNumber(const char* name, std::initializer_list<std::int32_t*> numbers,
                                                   bool* wellFormed) const {
  if (wellFormed != nullptr) *wellFormed = true;
  const std::string value = switchWithStringParm(name, "").c_str();
  if (value.empty()) return 0;
  auto check = [wellFormed](const std::string& part) {
    std::int64_t number = 0;
    if (wellFormed != nullptr && (!tqz::tools::readNumber(part, number) || number < 0 || number > 0x7FFFFFFF))
      *wellFormed = false;
  };
  std::size_t assigned = 0;
  std::size_t start = 0;
  for (std::int32_t* number : numbers) {
    const std::size_t comma = value.find(',', start);
    // The last part present ends the walk: 4096 for two numbers sets the first, leaves the second
    // untouched and returns 1.
    if (comma == std::string::npos) {
      check(value.substr(start));
      *number = std::atoi(value.c_str() + start);
      return assigned + 1;
    }
    const std::string part = value.substr(start, comma - start);
    check(part);
    // atoi alone would read 12x as 12; testing the whole part first makes it 0.
    bool digits = !part.empty();
    for (char c : part) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    *number = digits ? std::atoi(part.c_str()) : 0;
    ++assigned;
    start = comma + 1;
  }
  return assigned;
}

bool POWERCommandLine::SystemValid() {
  if (!isSwitchSpecified("SYS")) return false;
  unsigned long exists = 0;
  // A lookup that fails counts as a system that does not exist.
  return config_.systemExists(nullptr, systemName().c_str(), exists) == 0 && exists != 0;
}
