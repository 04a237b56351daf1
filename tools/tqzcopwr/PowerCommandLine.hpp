#pragma once
// The command line of tqzcopwr: switches only, each at most once.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "ToolCommandLine.hpp"
#include "comm/PiCoSystemConfig.hpp"

class POWERCommandLine : public ToolCommandLine {
 public:
  enum Mode : std::uint32_t {
    Syntax = 0,
    HelpDetails = 1,
    InvalidSyntax = 2,
    MachineKeepAlive = 4,
    ChangeServices = 5,
    ClearAll = 6
  };

  POWERCommandLine(int argc, char** argv);

  bool isInvalidSwitchSpecified();

  // The value's parts between ",", at most count of them, the last one
  // taking the whole rest; empty when the switch is absent or empty.
  std::vector<std::string> switchWithMultStringParm(const char* name, std::size_t count) const;
  // The same walk for numbers: a part before a "," counts when it is digits
  // only (else 0), the rest goes through atoi; numbers not reached keep
  // their values. Returns how many were assigned. *wellFormed (when given)
  // is false when a part reached is not a number of 0 to 2147483647 as
  // written.
  std::size_t switchWithMultNumber(const char* name, std::initializer_list<std::int32_t*> numbers,
                                   bool* wellFormed = nullptr) const;

  // The /SYS value names a configured system of the active environment.
  bool SystemValid();
  std::string systemName() const { return switchWithStringParm("SYS", "").c_str(); }

  PiCoSystemConfig& config() { return config_; }

 private:
  PiCoSystemConfig config_;
};
