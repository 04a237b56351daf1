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
// clearRun takes this code as the normal end of a system list; any other code left over counts as
// a failure.
constexpr unsigned int kEndOfList = 6001;
// Records cross the configuration interface as raw bytes, so this length goes with each of them.
constexpr std::size_t kRecord = sizeof(PiCoPerfSettings);

std::string helpFile() { return std::string(TQZ_TOOLS_INSTALL_DIR) + "/doc/tqzcopwr.htm"; }

void error(const std::string& text) { std::cout << "*ERROR* " << text << "\n"; }

// Runs the configured opener by its absolute path (never a search of PATH);
// returns only when it could not be started.
int launchBrowser(const std::string& path) {
  std::string opener = TQZ_HELP_OPENER;
  std::string file = path;
  // execv takes pointers to non-const characters and a null at the end, hence the local string
  // copies.
  char* argv[] = {&opener[0], &file[0], nullptr};
  // Text still in the stream buffer would be lost once execv replaces the process.
  std::cout.flush();
  ::execv(opener.c_str(), argv);
  // Saved at once, because the output below may change errno.
  const int failure = errno;
  std::cout << "Failed to launch open utility: " << std::strerror(failure) << "\n";
  std::cout << "Please refer to " << path << " for more information.\n";
  return kExitFailed;
}

// The first character of the next word on standard input is y or Y.
bool answeredYes() {
  std::string word;
  // End of input counts as no, so clearRun removes nothing when nobody answers.
  if (!(std::cin >> word)) return false;
  return word[0] == 'y' || word[0] == 'Y';
}

// Collects failed configuration writes: each is reported, and the run fails.
class Writer {
 public:
  // Only a reference is kept, so the configuration must outlive the Writer; both runs pass the one
  // owned by the command line.
  explicit Writer(PiCoSystemConfig& config) : config_(config) {}

  // Stores a whole record, not single fields, so the caller must start from the current one to
  // keep the rest. An empty system is passed as null and means the global override.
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
    // The query uses the same key, scope, system and environment as the clearing call below. The
    // two must stay in step, or the query would answer for a different entry than the one removed.
    if (config_.getValTypeEx(key, type, nullptr, nullptr, sys, env, scope, TQZCF_LOCATION_CONFIGURED,
                             TQZCF_TARGET_CURRENT_USER) != 0)
      return;
    report(key, system, static_cast<unsigned int>(
                            config_.clearAttributeEx(key, TQZCF_TARGET_CURRENT_USER, scope, sys, env, nullptr, nullptr)));
  }
  bool failed() const { return failed_; }

 private:
  // Records the failure without stopping, so the remaining services are still handled and the exit
  // code tells at the end.
  void report(const char* key, const std::string& system, unsigned int rc) {
    if (rc == 0) return;
    failed_ = true;
    error("service " + std::string(key) + ", system " + (system.empty() ? std::string("(global)") : system) +
          ": the override could not be changed, rc=" + std::to_string(rc));
  }

  PiCoSystemConfig& config_;
  bool failed_ = false;
};

// Gives changeRun the record it edits or copies. The service's defaults are fetched first because
// the override lookup takes them as an input. An empty system asks for the global override.
PiCoPerfSettings current(PiCoSystemConfig& config, std::size_t service, const std::string& system) {
  PiCoPerfSettings defaults{};
  PiCoSystemConfig::getSrvPerfDefaults(service, reinterpret_cast<unsigned char*>(&defaults), kRecord);
  PiCoPerfSettings record{};
  config.getSrvPerfOverride(kServiceNames[service].key, system.empty() ? nullptr : system.c_str(),
                            reinterpret_cast<unsigned char*>(&record), reinterpret_cast<const unsigned char*>(&defaults),
                            kRecord, nullptr);
  return record;
}

// The longest time-out in seconds whose milliseconds fit the record.
constexpr std::int64_t kMaxTimeoutSeconds = 0xFFFFFFFFll / 1000;

// Seconds, or 10001 to 11000 for 1 to 1000 milliseconds.
std::uint32_t timeoutMs(std::uint64_t value) {
  // The cast loses nothing for values up to kMaxTimeoutSeconds, and the product fits too: 4294967
  // gives 4294967000, just under the 32-bit limit of 4294967295.
  const auto v = static_cast<std::uint32_t>(value);
  // 10500 gives 500 ms, while 30 gives 30000 ms. 10000 and 11001 lie outside the range and are
  // seconds again.
  if (v >= 10001 && v <= 11000) return v - 10000;
  return v * 1000;
}

// A number switch as given: its value (the fallback when it has none) and
// whether that is a number as written, from low to high. A bad one is
// reported once and not applied; the other switches are.
struct NumberSwitch {
  bool given = false;
  bool ok = false;
  std::int64_t value = 0;
};

// An absent switch returns with ok false and no complaint, so callers can test ok alone to decide
// whether to apply it. The fallback is for a switch given without a value, not for a missing one.
NumberSwitch numberSwitch(const POWERCommandLine& line, const char* name, std::int64_t fallback, std::int64_t low,
                          std::int64_t high, const char* complaint) {
  NumberSwitch n;
  PiNlString text;
  n.given = line.isSwitchSpecified(name, &text);
  if (!n.given) return n;
  // Must be set before the test below, which leaves value alone when the text is empty. WSS
  // without a value thus gives -1, while WSS:-2 reads as a number but falls below low and is
  // refused.
  n.value = fallback;
  n.ok = (text.empty() || tqz::tools::readNumber(text, n.value)) && n.value >= low && n.value <= high;
  if (!n.ok) error(complaint);
  return n;
}

// Works in three steps: pick the services from SVC, check the value switches once, then build and
// write a record for each selected service. Checking ahead of the loop reports a bad value once
// instead of once per service. A refused value does not hold back the others, and POWERout runs at
// the end in any case, even when nothing was selected.
int changeRun(POWERCommandLine& line) {
  const std::vector<std::string> texts = line.switchWithMultStringParm("SVC", 19);
  std::vector<std::size_t> selected;
  // SVC without a value gives no parts, and SVC:,x gives an empty first part; both are refused as
  // a missing list.
  if (texts.empty() || texts[0].empty()) {
    error("Cannot set any values, list of services to configure is missing.");
  } else if (::strcasecmp(texts[0].c_str(), "ALL") == 0) {
    // Starts at 1, so ALL leaves out service 0, which is changed only when it is listed by its key
    // or name.
    for (std::size_t s = 1; s < kServices; ++s) selected.push_back(s);
  } else {
    for (const std::string& text : texts) {
      // kServices is one past the last index and stands for not found; it also keeps the search
      // running until the first match. An unknown name is reported and the other names still
      // count.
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
    // Skips the value checks and the writes, while POWERout below still runs with the empty
    // selection.
    selected.clear();
  } else if (!selected.empty()) {
    const NumberSwitch nagle =
        numberSwitch(line, "NGL", 0, 0, 1, "Invalid Nagle Value:                 0 or 1 : 0=OFF, 1=ON   ");
    const NumberSwitch keepAlive =
        numberSwitch(line, "KA", 0, 0, 1, "Invalid Keepalive Value:             0 or 1 : 0=OFF, 1=ON   ");
    const bool nagleOk = nagle.ok;
    const bool keepAliveOk = keepAlive.ok;
    // These two serve the check only; the loop below reads SC again for the values it stores. The
    // presets cover the missing parts: SC alone is checked as 8192 and 0, SC:4096 as 4096 and 0,
    // and SC:4096,8192 is refused because the threshold exceeds the cache.
    std::int32_t cache = 8192;
    std::int32_t threshold = 0;
    bool scNumbers = true;
    line.switchWithMultNumber("SC", {&cache, &threshold}, &scNumbers);
    const bool scGiven = line.isSwitchSpecified("SC");
    // scNumbers stays true when SC is absent, so scGiven has to be tested as well. Once scNumbers
    // holds, the parts read are 0 to 2147483647 and the unsigned comparison is exact.
    const bool scOk = scGiven && scNumbers && static_cast<std::uint32_t>(threshold) <= static_cast<std::uint32_t>(cache);
    if (scGiven && !scOk) error("Invalid Send Cache/Threshold Value:  >= 0, >= 0 and <= cache");
    // Takes a service index, unlike SVC, which takes keys or names. Without a value it means
    // service 0.
    const NumberSwitch setToSwitch = numberSwitch(line, "SETTO", 0, 0, kServices - 1,
                                                  ("Invalid Service Listed: 0 Through " + std::to_string(kServices - 1)).c_str());
    const auto setTo = static_cast<std::uint32_t>(setToSwitch.value);
    const bool setToOk = setToSwitch.ok;
    // Sizes and time-outs as the record holds them: a value that is not a
    // number, or does not fit, is never stored as 0 or wrapped.
    const NumberSwitch sendMax =
        numberSwitch(line, "SMX", 0x7FFFFFFF, 0, 0xFFFFFFFFll, "Invalid Send Maximum Value:          0 to 4294967295");
    const NumberSwitch sendBuf = numberSwitch(line, "WSS", -1, -1, 0x7FFFFFFF,
                                              "Invalid Send Buffer Value:           -1 or 0 to 2147483647");
    const NumberSwitch recvBuf = numberSwitch(line, "WSR", -1, -1, 0x7FFFFFFF,
                                              "Invalid Receive Buffer Value:        -1 or 0 to 2147483647");
    const NumberSwitch recvTimeout = numberSwitch(line, "RT", 0, 0, kMaxTimeoutSeconds,
                                                  "Invalid Receive Timeout Value:       0 to 4294967 seconds");
    const NumberSwitch sendTimeout = numberSwitch(line, "ST", 0, 0, kMaxTimeoutSeconds,
                                                  "Invalid Send Timeout Value:          0 to 4294967 seconds");
    const bool remove = line.isSwitchSpecified("RMV");
    // Tells POWERout which settings were accepted. RMV and SETTO act on the whole record, hence
    // all; onk covers both flag bits, Nagle and keepalive.
    changes.all = remove || setToOk;
    changes.onk = nagleOk || keepAliveOk;
    changes.cache = scOk;
    changes.max = sendMax.ok;
    changes.sendBuf = sendBuf.ok;
    changes.recvBuf = recvBuf.ok;
    changes.sendTO = sendTimeout.ok;
    changes.recvTO = recvTimeout.ok;

    for (std::size_t service : selected) {
      const char* key = kServiceNames[service].key;
      // RMV wins over SETTO, and SETTO over the single settings. Those have been checked and
      // complained about by then, but they are not applied.
      if (remove) {
        writer.remove(key, system, std::string());
        continue;
      }
      if (setToOk) {
        // Read for the same system that is written, so SETTO copies between services and not
        // between systems. If setTo is itself among the selected services, it gets back the record
        // just read.
        const PiCoPerfSettings source = current(line.config(), setTo, system);
        writer.set(key, system, &source);
        continue;
      }
      PiCoPerfSettings record = current(line.config(), service, system);
      bool changed = false;
      // Changes one bit and keeps the others: NGL:0 clears the Nagle bit and leaves the keepalive
      // bit as it was.
      auto flag = [&](bool apply, std::uint64_t on, std::uint32_t bit) {
        if (!apply) return;
        record.flags = on != 0 ? (record.flags | bit) : (record.flags & ~bit);
        changed = true;
      };
      flag(nagleOk, static_cast<std::uint64_t>(nagle.value), PiCoPerfSettings::kNagleEnabled);
      flag(keepAliveOk, static_cast<std::uint64_t>(keepAlive.value), PiCoPerfSettings::kKeepAlivesEnabled);
      if (scOk) {
        // The -1 presets never reach the record, because count fills the gaps: SC alone stores
        // 8192 and 8192, SC:4096 stores 4096 twice, and SC:4096,1024 stores both as given.
        std::int32_t first = -1;
        std::int32_t second = -1;
        const std::size_t count = line.switchWithMultNumber("SC", {&first, &second});
        if (count == 0) first = second = 8192;
        if (count == 1) second = first;
        record.sendCacheSize = static_cast<std::uint32_t>(first);
        record.sendThreshHold = static_cast<std::uint32_t>(second);
        changed = true;
      }
      // The value argument is computed before this test, so for a refused or absent switch it has
      // no meaning and is dropped here.
      auto store = [&](const NumberSwitch& n, std::uint32_t& field, std::uint32_t value) {
        if (!n.ok) return;
        field = value;
        changed = true;
      };
      store(sendMax, record.sendMaxSize, static_cast<std::uint32_t>(sendMax.value));
      // A value of -1 becomes 4294967295 in the unsigned field; the same holds for the receive
      // buffer.
      store(sendBuf, record.wsSendBufferSize, static_cast<std::uint32_t>(sendBuf.value));
      store(recvBuf, record.wsRecvBufferSize, static_cast<std::uint32_t>(recvBuf.value));
      store(recvTimeout, record.recvTimeout, timeoutMs(static_cast<std::uint64_t>(recvTimeout.value)));
      store(sendTimeout, record.sendTimeout, timeoutMs(static_cast<std::uint64_t>(sendTimeout.value)));
      // Without an accepted setting nothing is written, so SVC on its own creates no override and
      // only leads to POWERout.
      if (changed) writer.set(key, system, &record);
    }
  }
  tqz::power::POWERout(line, selected, changes);
  // The exit code reflects failed writes alone; a refused value or an unknown service is reported
  // and still ends with 0.
  return writer.failed() ? kExitFailed : 0;
}

// Goes through the environments, the systems of each and the services of each system, then removes
// the global overrides once. Trouble in one environment does not stop the others; it is remembered
// for the exit code.
int clearRun(POWERCommandLine& line) {
  std::cout << "\nProceeding will remove all Quenlar performance overrides on the system.  Proceed? (Y/N) ";
  std::cout.flush();
  const bool yes = answeredYes();
  std::cout << "\n";
  // Declining is a normal end, not a failure.
  if (!yes) return 0;
  std::cout << "Removed all performance overrides from the following: \n";
  Writer writer(line.config());
  bool incomplete = false;
  unsigned long environments = 0;
  line.config().getNumEnvironments(&environments);
  for (unsigned long index = 0; index < environments; ++index) {
    char environment[51] = {};
    // Passed by address, so it is set to the full buffer size again on each round.
    unsigned long length = sizeof environment;
    if (tqzCO_GetEnvironmentName(environment, &length, index) != 0) continue;
    std::cout << "  " << environment << "\n";
    unsigned long list = 0;
    unsigned int rc = tqzCO_CreateSysListHandleEnv(&list, 0, environment);
    if (rc == 0) {
      char system[256];
      unsigned long systemLength = 0;
      // The loop leaves the code that ended it in rc. If the list could not be created, rc holds
      // that code instead, so the one test below covers both cases.
      while ((rc = tqzCO_GetNextSysName(list, system, sizeof system, &systemLength)) == 0) {
        std::cout << "     " << system << "\n";
        // Runs from 0, so it includes the service that SVC:ALL leaves out.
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
  // An empty system selects the component scope in remove. These entries belong to no system, so
  // the loops above do not reach them.
  for (std::size_t s = 0; s < kServices; ++s) writer.remove(kServiceNames[s].key, std::string(), std::string());
  return writer.failed() || incomplete ? kExitFailed : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the command line is built, so that names are compared and messages written under
  // the user's locale.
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
      // launchBrowser comes back only when the opener could not be started, so a yes either
      // replaces this process or ends with kExitFailed.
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
    // ClearAll is the one mode without a case of its own. A mode added later must get its own
    // case, or it would end up here and offer to remove the overrides.
    default:
      return clearRun(line);
  }
}
