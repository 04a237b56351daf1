// tqzping: checks whether this workstation reaches each server of one host
// system, or with /TUNE measures connections and echo frames to one server.
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "PingCommandLine.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoParms.hpp"
#include "ping_callback.hpp"
#include "nls/PiNlStrFile.hpp"
#include "ping_output.hpp"
#include "platform/return_codes.hpp"
#include "service_table.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"
#include "tune.hpp"

namespace {

using tqz::ping::write;

// Exit statuses for scripts: 0 is success, and a cancelled run can be told from a failed one.
constexpr int kExitCancelled = 10;
constexpr int kExitFailed = 20;

// explicit_bzero is used because a compiler may drop an ordinary memset of memory that is not read
// again, and clear alone would leave the characters in place. The overwrite must come before
// clear, while size still gives the full length.
void wipe(std::string& text) {
  if (!text.empty()) ::explicit_bzero(&text[0], text.size());
  text.clear();
}

// The active check comes first so that no trace record is opened when tracing is off.
void trace(const std::string& text) {
  if (!PiSvTrcData::isTraceActive()) return;
  PiSvTrcData::ScopedRecord record(dTraceCO);
  record << "TQZPING - " << text.c_str() << std::endl;
}

// A password asked for on the command line without a value is read from
// standard input, without echo on a terminal, so it never shows in the
// process list.
std::string readPassword() {
  // Input from a pipe or a file gets no prompt and no terminal changes.
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
    // Only the copy loses ECHO; saved keeps the original state for the restore after the read.
    // TCSAFLUSH also discards what was typed before the prompt appeared.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fputs("Password: ", stdout);
    std::fflush(stdout);
  }
  std::string password;
  std::getline(std::cin, password);
  // getline removes only the line feed, so a line ending in CR LF would otherwise leave a carriage
  // return as part of the password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so the cursor is still on the prompt line.
    std::fputs("\n", stdout);
  }
  return password;
}

// The result codes do not fit the eight bits of an exit status: 8013 would reach a shell as 77.
// They are therefore folded into three values.
int exitStatus(unsigned int result) {
  if (result == tqz::ping::kCancelled) return kExitCancelled;
  return result == 0 ? 0 : kExitFailed;
}

// Applies the setting switches in their fixed order; false (after the
// report) when the system object refuses one.
bool applySwitches(const PingCommandLine& line, PiCoSystem& system) {
  // Reports a refusal under the switch's name and turns the return code into a success flag, so
  // each setting below can stop at the first failure.
  auto check = [](const char* name, unsigned int rc) {
    if (rc != 0) tqz::ping::displaySwitchErr(name, rc);
    return rc == 0;
  };
  if (line.isSwitchSpecified("SSL") &&
      !check("SSL", system.setUseSecureSockets(line.switchWithNumber("SSL", 0) != 0 ? 1 : 0)))
    return false;
  if (line.isSwitchSpecified("PL") &&
      !check("PL", system.setPortLookupMode(static_cast<unsigned long>(line.switchWithNumber("PL", 2)))))
    return false;
  if (line.isSwitchSpecified("AL") &&
      !check("AL", system.setIPAddrLookupMode(static_cast<unsigned long>(line.switchWithNumber("AL", 2)))))
    return false;
  if (line.isSwitchSpecified("USER") &&
      !check("USER", system.setUserID(line.switchWithStringParm("USER", "").c_str())))
    return false;
  if (line.isSwitchSpecified("PASSWORD")) {
    PiNlString given;
    line.isSwitchSpecified("PASSWORD", &given);
    std::string password = given.empty() ? readPassword() : std::string(given);
    // The code is kept and judged only after both local copies are wiped, so the early return for
    // a refused password cannot skip the wiping.
    const unsigned int rc = system.setPassword(password.c_str());
    wipe(password);
    wipe(given);
    if (!check("PASSWORD", rc)) return false;
  }
  if (line.isSwitchSpecified("TIMEOUT") &&
      !check("TIMEOUT", system.setConnectTimeout(static_cast<unsigned long>(line.switchWithNumber("TIMEOUT", 30)))))
    return false;
  return true;
}

// FIPS mode for the whole process: with TLS a bare /FIPS forces it on and
// /FIPS:0 off; without TLS the configured setting stays.
void applyFips(const PingCommandLine& line, const PiCoSystem& system) {
  // Must run after applySwitches, because the decision reads the secure-sockets setting that /SSL
  // may just have changed. The final call is made in every case, with FIPS_OVERRIDE_NONE when
  // /FIPS is absent or TLS is off.
  FIPS_OVERRIDE override = FIPS_OVERRIDE_NONE;
  if (line.isSwitchSpecified("FIPS")) {
    if (system.getUseSecureSockets() != 0) {
      PiNlString value;
      line.isSwitchSpecified("FIPS", &value);
      const bool on = value.empty() || line.switchWithNumber("FIPS", 1) != 0;
      override = on ? FIPS_OVERRIDE_FORCE_ON : FIPS_OVERRIDE_FORCE_OFF;
      write(on ? "FIPS mode: on" : "FIPS mode: off");
    } else {
      write(tqz::ping::messageText(1164));
    }
  }
  PiCoFIPSProcessParms::getAndLockFIPSMode(override);
}

// True when the system object yields a non-empty user ID or, failing that, a non-empty password.
// The buffer is wiped before it is released since it may hold the password.
bool credentialsGiven(const PiCoSystem& system) {
  std::vector<char> buffer(4096, '\0');
  bool given = system.getUserID(buffer.data()) == 0 && buffer[0] != '\0';
  if (!given && system.getPassword(buffer.data()) == 0) given = buffer[0] != '\0';
  ::explicit_bzero(buffer.data(), buffer.size());
  return given;
}

// With neither /SERV nor /PORT the call covers a group of services chosen by /ALL. Otherwise
// findService maps the name or port to a row, so /PORT:8476 becomes service 8; with no match the
// service is 0, and the name and port are passed along either way.
unsigned int verify(const PingCommandLine& line, PiCoSystem& system) {
  const PiNlString serviceText = line.switchWithStringParm("SERV", "");
  const unsigned long port = static_cast<unsigned long>(line.switchWithNumber("PORT", 0));
  const int credentials = credentialsGiven(system) ? 1 : 0;
  if (serviceText.empty() && port == 0)
    return tqzCO_FullVerify(&system, line.isSwitchSpecified("ALL") ? 101 : 200, &tqz::ping::pingCallback,
                            credentials, nullptr, 0);
  const unsigned long service = tqz::ping::findService(serviceText.c_str(), port);
  return tqzCO_FullVerify(&system, service, &tqz::ping::pingCallback, credentials,
                          serviceText.empty() ? nullptr : serviceText.c_str(), port);
}

unsigned int tune(const PingCommandLine& line, PiCoSystem& system, const std::string& systemName) {
  write("\nTune Time for system: ", false);
  write(systemName);
  PiNlString value;
  line.isSwitchSpecified("TUNE", &value);
  // Asking for the help counts as success and returns before anything is connected.
  if (value == "?") {
    tqz::ping::displayTuneHelp();
    return 0;
  }
  tqz::ping::TuneParms parms;
  if (!tqz::ping::parseTune(value, parms)) {
    tqz::ping::displaySyntax();
    write("");
    write(tqz::ping::messageText(87, {PiNlString("TUNE:" + value)}));
    // Nonzero, so exitStatus turns a malformed /TUNE value into 20.
    return tqz::rc::kInvalidParameter;
  }
  char settings[512];
  std::snprintf(settings, sizeof settings, "serv:%lu conns:%s frames:%s size:%s echo-type:%s quiet:%s",
                parms.service, parms.connections.c_str(), parms.frames.c_str(), parms.size.c_str(),
                parms.echoType.c_str(), parms.quiet.c_str());
  write(settings);
  // runTune needs both forms of the same system: the object for its settings and this handle for
  // the tqzCO_ calls.
  unsigned long handle = 0;
  PiCoSystem::getHandle(&system, &handle);
  return tqz::ping::runTune(system, handle, parms);
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the first message text, because narrowText converts wide characters by the
  // process locale.
  std::setlocale(LC_ALL, "");
  PingCommandLine line(argc, argv);
  // Handler and prefixes are ready before any connection is tried, so an early Ctrl-C is noted and
  // the first report already has its prefix.
  tqz::ping::installCtrlHandler(tqz::ping::messageText(1137));
  tqz::ping::pingCallback.loadTexts();
  trace("cmdLine: " + PingCommandLine::maskedCommandLine(argc, argv));

  tqz::tools::displayBanner(CO_MsgFile, 1068);

  // A mistake on the command line shows the syntax and fails with 20, while a request for the
  // syntax below shows the same text and returns 0.
  if (line.mode() == PingCommandLine::InvalidArgument || line.mode() == PingCommandLine::InvalidSwitch) {
    tqz::ping::displaySyntax();
    write("");
    write(tqz::ping::messageText(87, {line.invalidSwitch()}));
    return kExitFailed;
  }
  if (line.mode() == PingCommandLine::ShowSyntax) {
    tqz::ping::displaySyntax();
    return 0;
  }

  write(tqz::ping::messageText(1059));
  tqz::ping::pingCallback.setVerbose(line.isSwitchSpecified("V"));
  // The mode is Proceed here, and the PingCommandLine constructor leaves it so only with exactly
  // one argument, so front() has an element.
  const std::string systemName = line.arguments().front();
  PiCoSystem* system = nullptr;
  const unsigned int created = PiCoSystem::create(&system, systemName.c_str(), nullptr);
  if (created != 0 || system == nullptr) {
    write(tqz::ping::messageText(1148, {PiNlString(std::to_string(created))}));
    return kExitFailed;
  }
  // A test of the connections leaves the user's stored settings alone: the
  // system object keeps what a sign-on learns to itself.
  system->setPersistenceMode(1);
  // From here on each way out of main must destroy the system object.
  if (!applySwitches(line, *system)) {
    PiCoSystem::destroy(system);
    return kExitFailed;
  }
  applyFips(line, *system);

  const unsigned int result = line.isSwitchSpecified("TUNE") ? tune(line, *system, systemName) : verify(line, *system);
  if (tqz::ping::cancelRequested != 0) trace("User pressed Ctrl-C to cancel");
  PiCoSystem::destroy(system);
  std::fflush(stdout);
  return exitStatus(result);
}
