// tqzcopwr: shows and changes the communication performance overrides of the
// host services, globally or for one configured system, and clears them all.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "PowerCommandLine.hpp"
#include "comm/system_config_keys.hpp"
#include "power_table.hpp"
#include "tqzco.h"

namespace {

using tqz::power::kServiceNames;
using tqz::power::kServices;

constexpr int kExitFailed = 20;
constexpr unsigned int kEndOfList = 6001;
constexpr std::size_t kRecord = sizeof(PiCoPerfSettings);

std::string helpFile() { return std::string(TQZ_TOOLS_INSTALL_DIR) + "/doc/tqzcopwr.htm"; }

void error(const std::string& text) { std::cout << "*ERROR* " << text << "\n"; }

// Runs the configured opener by its absolute path (never a search of PATH);
// returns only when it could not be started.
int launchBrowser(const std::string& path) {
  std::string opener = TQZ_HELP_OPENER;
  std::string file = path;
  char* argv[] = {&opener[0], &file[0], nullptr};
  std::cout.flush();
  ::execv(opener.c_str(), argv);
  const int failure = errno;
  std::cout << "Failed to launch open utility: " << std::strerror(failure) << "\n";
  std::cout << "Please refer to " << path << " for more information.\n";
  return kExitFailed;
}

// The first character of the next word on standard input is y or Y.
bool answeredYes() {
  std::string word;
  if (!(std::cin >> word)) return false;
  return word[0] == 'y' || word[0] == 'Y';
}

// Collects failed configuration writes: each is reported, and the run fails.
class Writer {
 public:
  explicit Writer(PiCoSystemConfig& config) : config_(config) {}

  void set(const char* key, const std::string& system, const PiCoPerfSettings* record) {
    const unsigned int rc =
        config_.setSrvPerfOverride(key, system.empty() ? nullptr : system.c_str(),
                                   reinterpret_cast<const unsigned char*>(record), record != nullptr ? kRecord : 0);
    report(key, system, rc);
  }

  // Removes the override of the service for the system of an environment
  // (any, not only the active one) or, with no system, the global one. What
  // is not stored needs no removing and is no failure.
  void remove(const char* key, const std::string& system, const std::string& environment) {
    namespace scfg = tqz::comm::scfg;
    const TQZCF_SCOPE scope = system.empty() ? scfg::kScopeComponent : scfg::kScopeSystemComponent;
    const char* sys = system.empty() ? nullptr : system.c_str();
    const char* env = environment.empty() ? nullptr : environment.c_str();
    unsigned long type = 0;
    if (config_.getValTypeEx(key, type, nullptr, nullptr, sys, env, scope, TQZCF_LOCATION_CONFIGURED,
                             TQZCF_TARGET_CURRENT_USER) != 0)
      return;
    report(key, system, static_cast<unsigned int>(
                            config_.clearAttributeEx(key, TQZCF_TARGET_CURRENT_USER, scope, sys, env, nullptr, nullptr)));
  }
  bool failed() const { return failed_; }

 private:
  void report(const char* key, const std::string& system, unsigned int rc) {
    if (rc == 0) return;
    failed_ = true;
    error("service " + std::string(key) + ", system " + (system.empty() ? std::string("(global)") : system) +
          ": the override could not be changed, rc=" + std::to_string(rc));
  }

  PiCoSystemConfig& config_;
  bool failed_ = false;
};

PiCoPerfSettings current(PiCoSystemConfig& config, std::size_t service, const std::string& system) {
  PiCoPerfSettings defaults{};
  PiCoSystemConfig::getSrvPerfDefaults(service, reinterpret_cast<unsigned char*>(&defaults), kRecord);
  PiCoPerfSettings record{};
  config.getSrvPerfOverride(kServiceNames[service].key, system.empty() ? nullptr : system.c_str(),
                            reinterpret_cast<unsigned char*>(&record), reinterpret_cast<const unsigned char*>(&defaults),
                            kRecord, nullptr);
  return record;
}

// Seconds, or 10001 to 11000 for 1 to 1000 milliseconds.
std::uint32_t timeoutMs(std::uint64_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  if (v >= 10001 && v <= 11000) return v - 10000;
  return v * 1000;
}

int changeRun(POWERCommandLine& line) {
  const std::vector<std::string> texts = line.switchWithMultStringParm("SVC", 19);
  std::vector<std::size_t> selected;
  if (texts.empty() || texts[0].empty()) {
    error("Cannot set any values, list of services to configure is missing.");
  } else if (::strcasecmp(texts[0].c_str(), "ALL") == 0) {
    for (std::size_t s = 1; s < kServices; ++s) selected.push_back(s);
  } else {
    for (const std::string& text : texts) {
      std::size_t found = kServices;
      for (std::size_t s = 0; s < kServices && found == kServices; ++s)
        if (::strcasecmp(text.c_str(), kServiceNames[s].key) == 0 || ::strcasecmp(text.c_str(), kServiceNames[s].name) == 0)
          found = s;
      if (found == kServices)
        error("No such Service Exists:        " + text);
      else
        selected.push_back(found);
    }
  }
  const bool systemGiven = line.isSwitchSpecified("SYS");
  const std::string system = systemGiven ? line.systemName() : std::string();
  tqz::power::Changes changes;
  Writer writer(line.config());
  if (systemGiven && !line.SystemValid()) {
    error("System named does not exist, no changes can be made.");
    selected.clear();
  } else if (!selected.empty()) {
    const std::uint64_t nagle = line.switchWithNumber("NGL", 0);
    const std::uint64_t keepAlive = line.switchWithNumber("KA", 0);
    const bool nagleOk = line.isSwitchSpecified("NGL") && nagle <= 1;
    const bool keepAliveOk = line.isSwitchSpecified("KA") && keepAlive <= 1;
    if (line.isSwitchSpecified("NGL") && !nagleOk) error("Invalid Nagle Value:                 0 or 1 : 0=OFF, 1=ON   ");
    if (line.isSwitchSpecified("KA") && !keepAliveOk)
      error("Invalid Keepalive Value:             0 or 1 : 0=OFF, 1=ON   ");
    std::int32_t cache = 8192;
    std::int32_t threshold = 0;
    line.switchWithMultNumber("SC", {&cache, &threshold});
    const bool scGiven = line.isSwitchSpecified("SC");
    const bool scOk = scGiven && static_cast<std::uint32_t>(threshold) <= static_cast<std::uint32_t>(cache);
    if (scGiven && !scOk) error("Invalid Send Cache/Threshold Value:  >= 0, >= 0 and <= cache");
    const auto setTo = static_cast<std::uint32_t>(line.switchWithNumber("SETTO", 0));
    const bool setToGiven = line.isSwitchSpecified("SETTO");
    const bool setToOk = setToGiven && setTo < kServices;
    if (setToGiven && !setToOk) error("Invalid Service Listed: 0 Through " + std::to_string(kServices - 1));
    const bool remove = line.isSwitchSpecified("RMV");
    changes.all = remove || setToOk;
    changes.onk = nagleOk || keepAliveOk;
    changes.cache = scOk;
    changes.max = line.isSwitchSpecified("SMX");
    changes.sendBuf = line.isSwitchSpecified("WSS");
    changes.recvBuf = line.isSwitchSpecified("WSR");
    changes.sendTO = line.isSwitchSpecified("ST");
    changes.recvTO = line.isSwitchSpecified("RT");

    for (std::size_t service : selected) {
      const char* key = kServiceNames[service].key;
      if (remove) {
        writer.remove(key, system, std::string());
        continue;
      }
      if (setToOk) {
        const PiCoPerfSettings source = current(line.config(), setTo, system);
        writer.set(key, system, &source);
        continue;
      }
      PiCoPerfSettings record = current(line.config(), service, system);
      bool changed = false;
      auto flag = [&](bool apply, std::uint64_t on, std::uint32_t bit) {
        if (!apply) return;
        record.flags = on != 0 ? (record.flags | bit) : (record.flags & ~bit);
        changed = true;
      };
      flag(nagleOk, nagle, PiCoPerfSettings::kNagleEnabled);
      flag(keepAliveOk, keepAlive, PiCoPerfSettings::kKeepAlivesEnabled);
      if (scOk) {
        std::int32_t first = -1;
        std::int32_t second = -1;
        const std::size_t count = line.switchWithMultNumber("SC", {&first, &second});
        if (count == 0) first = second = 8192;
        if (count == 1) second = first;
        record.sendCacheSize = static_cast<std::uint32_t>(first);
        record.sendThreshHold = static_cast<std::uint32_t>(second);
        changed = true;
      }
      auto store = [&](const char* name, std::uint32_t& field, std::uint64_t fallback) {
        if (!line.isSwitchSpecified(name)) return;
        field = static_cast<std::uint32_t>(line.switchWithNumber(name, fallback));
        changed = true;
      };
      store("SMX", record.sendMaxSize, 0x7FFFFFFF);
      store("WSS", record.wsSendBufferSize, 0xFFFFFFFFu);
      store("WSR", record.wsRecvBufferSize, 0xFFFFFFFFu);
      if (line.isSwitchSpecified("RT")) {
        record.recvTimeout = timeoutMs(line.switchWithNumber("RT", 0));
        changed = true;
      }
      if (line.isSwitchSpecified("ST")) {
        record.sendTimeout = timeoutMs(line.switchWithNumber("ST", 0));
        changed = true;
      }
      if (changed) writer.set(key, system, &record);
    }
  }
  tqz::power::POWERout(line, selected, changes);
  return writer.failed() ? kExitFailed : 0;
}

int clearRun(POWERCommandLine& line) {
  std::cout << "\nProceeding will remove all Quenlar performance overrides on the system.  Proceed? (Y/N) ";
  std::cout.flush();
  const bool yes = answeredYes();
  std::cout << "\n";
  if (!yes) return 0;
  std::cout << "Removed all performance overrides from the following: \n";
  Writer writer(line.config());
  bool incomplete = false;
  unsigned long environments = 0;
  line.config().getNumEnvironments(&environments);
  for (unsigned long index = 0; index < environments; ++index) {
    char environment[51] = {};
    unsigned long length = sizeof environment;
    if (tqzCO_GetEnvironmentName(environment, &length, index) != 0) continue;
    std::cout << "  " << environment << "\n";
    unsigned long list = 0;
    unsigned int rc = tqzCO_CreateSysListHandleEnv(&list, 0, environment);
    if (rc == 0) {
      char system[256];
      unsigned long systemLength = 0;
      while ((rc = tqzCO_GetNextSysName(list, system, sizeof system, &systemLength)) == 0) {
        std::cout << "     " << system << "\n";
        for (std::size_t s = 0; s < kServices; ++s) writer.remove(kServiceNames[s].key, system, environment);
      }
    }
    // A list that ends early leaves overrides behind: reported, and the run
    // does not end as a success.
    if (rc != kEndOfList) {
      std::cerr << "*ERROR* " << rc << ": An error occured while removing overrides, operation may not have completed.\n";
      incomplete = true;
    }
    tqzCO_DeleteSysListHandle(list);
  }
  std::cout << "  Global Server Overrides\n";
  for (std::size_t s = 0; s < kServices; ++s) writer.remove(kServiceNames[s].key, std::string(), std::string());
  return writer.failed() || incomplete ? kExitFailed : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  POWERCommandLine line(argc, argv);
  tqz::tools::displayBanner("Communication power tool");
  std::cout << "The program, tqzcopwr, has not been thoroughly tested under all\n"
               "conditions. QEV, therefore, does not guarantee or imply its reliability,\n"
               "serviceability, or function.\n"
               "See " << helpFile() << " for more details.\n\n";
  switch (line.mode()) {
    case POWERCommandLine::Syntax:
      tqz::power::displaySyntax();
      return 0;
    case POWERCommandLine::HelpDetails:
      std::cout << "This will launch the help file in your default web browser.  Proceed? (Y/N) \n";
      std::cout.flush();
      return answeredYes() ? launchBrowser(helpFile()) : 0;
    case POWERCommandLine::InvalidSyntax:
      std::cout << "*ERROR* Invalid Syntax\n\n";
      tqz::power::displaySyntax();
      return kExitFailed;
    case POWERCommandLine::MachineKeepAlive:
      std::cout << "Consult your operating system manuals for how to configure keepalive settings\n";
      return 0;
    case POWERCommandLine::ChangeServices:
      return changeRun(line);
    default:
      return clearRun(line);
  }
}
