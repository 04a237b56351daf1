#pragma once
// Runs the probe program (a program linked against libtqzcore.so) with the
// test's HOME and reads what it reported; writes the per-user settings file.
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace tracecfgtest {

namespace fs = std::filesystem;

inline constexpr char kColumnLine[] = "Date;Time;Component;ProcessID;ThreadID;\n";

// What one run of the probe program reported.
struct ProbeRun {
  int status = -1;
  std::string output;
  unsigned pid = 0;
  std::vector<std::string> steps;
  std::map<std::string, std::pair<unsigned long long, int>> objects;  // component -> trace ID, active
  std::map<std::string, unsigned> queues;                                // "history"/"detail" -> active
  std::map<std::string, std::string> effects;                            // what a step left, as the probe saw it
  std::map<std::string, std::string> named;                              // an exported object, what it gave

  std::string fileName(const std::string& base) const {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%x", pid);
    return base + "-tracecfg_probe-" + hex + ".csv";
  }
};

inline ProbeRun runProbe() {
  ProbeRun run;
  run.output = tqztest::runCommand(std::string(TQZ_TRACE_PROBE) + " 2>&1", &run.status);
  std::istringstream lines(run.output);
  std::string kind;
  while (lines >> kind) {
    if (kind == "pid") {
      lines >> run.pid;
    } else if (kind == "step") {
      std::string s;
      lines >> s;
      run.steps.push_back(s);
    } else if (kind == "queue") {
      std::string q;
      lines >> q >> run.queues[q];
    } else if (kind == "named") {
      std::string name;
      lines >> name >> std::ws;
      std::getline(lines, run.named[name]);
    } else if (kind == "effect") {
      std::string name;
      lines >> name >> run.effects[name];
    } else if (kind == "object") {
      std::string c;
      lines >> c;
      lines >> run.objects[c].first >> run.objects[c].second;
    } else {
      std::getline(lines, kind);
    }
  }
  return run;
}

inline std::string userFolder() { return tqztest::homeDir() + "/.TalvexAccess"; }

inline std::vector<std::string> filesIn(const std::string& dir, const std::string& stem) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind(stem, 0) == 0) names.push_back(n);
  }
  return names;
}

// The per-user settings file written by hand in its line format, so the key
// path and value forms the library reads are checked against the file's
// layout, not against our own writer.
inline std::string section(const std::string& key, const std::vector<std::string>& entries) {
  std::string text = "[TQZ_CURRUSER\\Software\\QEV\\Quenlar Express\\CurrentVersion\\Service\\" + key + "]\n";
  for (const auto& e : entries) text += e + "\n";
  return text;
}
inline std::string num(const std::string& name, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%8.8x", value);
  return name + "=attr_dwd:0x" + buf;
}
inline std::string str(const std::string& name, const std::string& value) { return name + "=attr_str:" + value; }

inline void storeSettings(const std::string& text) {
  fs::create_directories(userFolder());
  tqztest::writeFile(userFolder() + "/tqz_userprefs.ini", text);
}

}  // namespace tracecfgtest
