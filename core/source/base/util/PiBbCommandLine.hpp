#pragma once
// The command line of a tool split into switches (arguments that begin with
// "/" or "-", kept without that character) and the other arguments, both in
// the order given. The tools derive their own command-line classes from it.
#include <vector>

#include "base/util/PiNlString.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiBbCommandLine {
 public:
  // With fewer than two arguments (the program name alone) both lists stay
  // empty.
  PiBbCommandLine(int argc, char** argv);
  virtual ~PiBbCommandLine();

  const std::vector<PiNlString>& arguments() const { return arguments_; }
  const std::vector<PiNlString>& switches() const { return switches_; }

  // Upper-cases every character of every argument and switch.
  void upperCaseAll();

  // Writes text (when not null) to standard output; with newline, then a line
  // feed and a flush. Returns true.
  static bool Write(const char* text, bool newline);

 protected:
  std::vector<PiNlString> arguments_;
  std::vector<PiNlString> switches_;
};
