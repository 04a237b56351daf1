#pragma once
// The throughput test of tqzping (/TUNE): connections to one server and echo
// frames of chosen sizes, one timed line per step.
#include <string>

class PiCoSystem;

namespace tqz::ping {

// The test's parameters as parsed from the switch's value.
struct TuneParms {
  unsigned long service = 7;
  std::string connections = "10";
  std::string frames = "10";
  std::string size = "random";
  std::string echoType = "random";
  std::string quiet = "off";
};

// Fields separated by ",", blanks around a field allowed: service number,
// connections, frames, size (a number or "random"), echo type ("on", "off",
// "random"), quiet ("on", "off"); fields not given keep their defaults. False
// for a field that is over-long or not of its form, or too many fields.
bool parseTune(const std::string& value, TuneParms& parms);

void displayTuneHelp();

// Runs the test on the system; 0, 8013 when cancelled, or the failing call's
// return code.
unsigned int runTune(PiCoSystem& system, unsigned long handle, const TuneParms& parms);

}  // namespace tqz::ping
