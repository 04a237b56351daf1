#pragma once
// The command line of tqztrc: switches only, each at most once.
#include <vector>

#include "ToolCommandLine.hpp"

class TrcCommandLine : public ToolCommandLine {
 public:
  enum Mode : std::uint32_t { ApplySwitches = 0, ShowFormat = 1, InvalidArgument = 2 };

  TrcCommandLine(int argc, char** argv);

  // True at the first switch that is not one of this tool's or repeats an
  // earlier one; its text, "/" in front, becomes the invalid switch text.
  bool isInvalidSwitchSpecified();

  // Empties list; when the switch is given, appends the non-empty parts of
  // its value between "," in order (blanks kept).
  void switchWithMultString(const char* name, std::vector<PiNlString>& list) const;
};

// "HELP" or "?", ignoring case.
bool findHelpSwitch(const PiNlString& text);
