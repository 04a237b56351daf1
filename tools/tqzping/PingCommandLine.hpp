#pragma once
// The command line of tqzping: one system name and this tool's switches,
// each at most once.
#include "ToolCommandLine.hpp"

class PingCommandLine : public ToolCommandLine {
 public:
  enum Mode : std::uint32_t { Proceed = 0, ShowSyntax = 1, InvalidArgument = 2, InvalidSwitch = 3 };

  PingCommandLine(int argc, char** argv);

  // True at the first switch that is not one of this tool's or repeats an
  // earlier one; its whole text becomes the invalid switch text.
  bool isInvalidSwitchSpecified();

  // The arguments as typed, the value of any PASSWORD switch masked: what a
  // trace may show of the command line.
  static std::string maskedCommandLine(int argc, char** argv);
};
