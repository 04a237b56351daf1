#pragma once
// The command-line frame the tools share: a switch is "/name:value" or
// "-name:value" (value optional), names are matched ignoring case, and each
// tool accepts only its own names, each at most once.
#include <cstdint>
#include <initializer_list>

#include "base/util/PiBbCommandLine.hpp"
#include "base/util/PiNlString.hpp"

class PiNlMriFile;

class ToolCommandLine : public PiBbCommandLine {
 public:
  ToolCommandLine(int argc, char** argv) : PiBbCommandLine(argc, argv) {}

  // The first switch whose name (text before the first ":") matches name
  // ignoring case; its value (text after that ":", empty without one) goes
  // to value when given, with its code page.
  bool isSwitchSpecified(const char* name, PiNlString* value = nullptr) const;
  // The switch's value when it is given with a non-empty value, else the
  // default (empty for null).
  PiNlString switchWithStringParm(const char* name, const char* defaultValue) const;
  // atoi of the switch's value when it is given with a non-empty value, else
  // the default.
  std::uint64_t switchWithNumber(const char* name, std::uint64_t defaultValue) const;
  // The first of names that is given with a value switchWithNumber would
  // misread (not a number, or one that does not fit 32 bits); its whole
  // text becomes the invalid switch text. False when every one reads well.
  bool badNumberSwitch(std::initializer_list<const char*> names);

  std::uint32_t mode() const { return mode_; }
  const PiNlString& invalidSwitch() const { return invalidSwitch_; }

 protected:
  // The first switch whose upper-cased name is not one of validNames or
  // repeats an earlier switch's name; null when every switch is valid.
  const PiNlString* firstInvalidSwitch(std::initializer_list<const char*> validNames) const;
  // Makes the whole text of the first switch named name the invalid one.
  void markInvalid(const char* name);

  PiNlString invalidSwitch_;
  std::uint32_t mode_ = 0;
};

namespace tqz::tools {

// The switch's name: its text before the first ":".
PiNlString switchName(const PiNlString& text);

// A number as a user writes it: blanks, an optional sign, decimal digits and
// nothing else, fitting 32 bits signed or unsigned. False for anything else,
// which a tool must never read as 0 or cut to 32 bits.
bool readNumber(const std::string& text, std::int64_t& out);

// The banner every tool starts with: component "Communication", the tool's
// title as its own line.
void displayBanner(const char* programTitle);
// The same with the tool's line taken from message id of the tool's message file.
void displayBanner(const PiNlMriFile& messageFile, unsigned int id);

// Message id of the core message file on standard output, "%1", "%2", ...
// replaced by the inserts in order.
void displayMessage(unsigned int id, std::initializer_list<PiNlString> inserts);

}  // namespace tqz::tools
