/*
 * Decides during construction which mode a run gets; the first check that applies ends the work.
 * No switches, or a request for help, wins over any error, and an invalid line also leaves the
 * offending text for the caller to print. List values are split later, on request.
 */
#include "TrcCommandLine.hpp"

#include <strings.h>

TrcCommandLine::TrcCommandLine(int argc, char** argv) : ToolCommandLine(argc, argv) {
  mode_ = ApplySwitches;
  if (switches_.empty()) {
    mode_ = ShowFormat;
    return;
  }
  for (const auto* list : {&arguments_, &switches_}) {
    for (const PiNlString& text : *list) {
      if (findHelpSwitch(text)) {
        mode_ = ShowFormat;
        return;
      }
    }
  }
  if (!arguments_.empty()) {
    mode_ = InvalidArgument;
    invalidSwitch_ = arguments_.front();
    return;
  }
  if (isInvalidSwitchSpecified()) {
    mode_ = InvalidArgument;
    return;
  }
  // Nothing is changed when a number cannot be read as the user wrote it.
  if (badNumberSwitch({"DSSL", "DT", "HL", "DWRAP", "HWRAP", "DTICK", "HTICK", "DFRMT", "DFLTR", "HFLTR"})) {
    invalidSwitch_ = PiNlString("/" + invalidSwitch_);
    mode_ = InvalidArgument;
  }
}

bool TrcCommandLine::isInvalidSwitchSpecified() {
  const PiNlString* invalid =
      firstInvalidSwitch({"DSSL", "DT", "HL", "DPATH", "HPATH", "DWRAP", "HWRAP", "DTICK", "HTICK", "DFRMT", "DFLTR",
                          "HFLTR", "DCOMP", "HCOMP"});
  if (invalid == nullptr) return false;
  invalidSwitch_ = PiNlString("/" + *invalid);
  return true;
}

void TrcCommandLine::switchWithMultString(const char* name, std::vector<PiNlString>& list) const {
  list.clear();
  PiNlString value;
  if (!isSwitchSpecified(name, &value)) return;
  std::size_t start = 0;
  for (;;) {
    // For "AB,,C" the commas are at 2 and 3, so start runs 0, 3, 4 and the empty part at 3 is
    // dropped. After a trailing comma start equals the length, which substr accepts, giving an
    // empty part.
    const std::size_t comma = value.find(',', start);
    const std::string part = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) list.emplace_back(part);
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}

bool findHelpSwitch(const PiNlString& text) {
  return ::strcasecmp(text.c_str(), "HELP") == 0 || text == "?";
}
