// tqztrc: shows and changes the current user's detail-trace and history-log
// settings. Every program that loads the core library afterwards reads them.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "TrcCommandLine.hpp"
#include "base/settings/PiSvConfigKeyword.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "trc_listing.hpp"

namespace {

constexpr int kExitInvalid = 20;
// Core message: the value of a switch could not be applied (%1 the switch,
// %2 the return code).
constexpr unsigned int kSwitchNotApplied = 1147;
constexpr std::int32_t kMaxWrap = 4000;
constexpr std::int32_t kWrapFallback = 100;

// Applies the given switches in their fixed order. A setting that cannot be
// stored is reported and makes the run fail, instead of going unnoticed.
class Applier {
 public:
  Applier(const TrcCommandLine& line, PiSvConfigKeyword& detail, PiSvConfigKeyword& history)
      : line_(line), detail_(detail), history_(history) {}

  bool run() {
    onOff("DT", detail_, "Active");
    onOff("HL", history_, "Active");
    onOff("DSSL", detail_, "ShowSSL");
    onOff("DFRMT", detail_, "Format");
    onOff("DFLTR", detail_, "UseFilter");
    components("DCOMP", detail_);
    onOff("HFLTR", history_, "UseFilter");
    components("HCOMP", history_);
    onOff("DTICK", detail_, "UseTicks");
    onOff("HTICK", history_, "UseTicks");
    path("DPATH", detail_);
    path("HPATH", history_);
    wrap("DWRAP", detail_);
    wrap("HWRAP", history_);
    return ok_;
  }

 private:
  void check(const char* name, unsigned long rc) {
    if (rc == 0) return;
    ok_ = false;
    tqz::tools::displayMessage(kSwitchNotApplied, {PiNlString(name), PiNlString(std::to_string(rc))});
  }

  void onOff(const char* name, PiSvConfigKeyword& key, const char* setting) {
    if (!line_.isSwitchSpecified(name)) return;
    check(name, key.setIntAttribute(setting, line_.switchWithNumber(name, 0) != 0 ? 1 : 0));
  }

  void components(const char* name, PiSvConfigKeyword& key) {
    if (!line_.isSwitchSpecified(name)) return;
    std::vector<PiNlString> list;
    line_.switchWithMultString(name, list);
    checkComponentList(key, list);
    check(name, key.setAttributeList("Components", list));
  }

  void path(const char* name, PiSvConfigKeyword& key) {
    if (!line_.isSwitchSpecified(name)) return;
    check(name, key.setTraceFilePath(line_.switchWithStringParm(name, nullptr)));
  }

  // Megabytes of the ring file; out of range (above 4000, or negative, which
  // would read as a huge size) gives the default size.
  void wrap(const char* name, PiSvConfigKeyword& key) {
    if (!line_.isSwitchSpecified(name)) return;
    auto megabytes = static_cast<std::int32_t>(line_.switchWithNumber(name, 1));
    if (megabytes > kMaxWrap || megabytes < 0) megabytes = kWrapFallback;
    check(name, key.setIntAttribute("MaxFileSize", megabytes));
  }

  const TrcCommandLine& line_;
  PiSvConfigKeyword& detail_;
  PiSvConfigKeyword& history_;
  bool ok_ = true;
};

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  PiSvConfigKeyword history(PiNlString("HistoryLog"));
  PiSvConfigKeyword detail(PiNlString("DetailTrace"));

  tqz::tools::displayBanner("TQZTRC");

  if (PiSvTrcData::isTraceActive()) {
    PiSvTrcData::ScopedRecord record(dTraceCO);
    record << "TQZTRC:" << "cmdLine: ";
    for (int i = 0; i < argc; ++i) record << argv[i] << "  ";
    record << std::endl;
  }

  TrcCommandLine line(argc, argv);
  switch (line.mode()) {
    case TrcCommandLine::ApplySwitches: {
      const bool applied = Applier(line, detail, history).run();
      dspStatus(detail, history);
      return applied ? 0 : kExitInvalid;
    }
    case TrcCommandLine::ShowFormat:
      displayCmdFormat(detail, history);
      dspStatus(detail, history);
      return 0;
    default: {
      displayCmdFormat(detail, history);
      dspStatus(detail, history);
      const std::string notice = "\n!!!!Invalid parameter specified: " + line.invalidSwitch() + " \n";
      PiBbCommandLine::Write(notice.c_str(), false);
      std::fflush(stdout);
      return kExitInvalid;
    }
  }
}
