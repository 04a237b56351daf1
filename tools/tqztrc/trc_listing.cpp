/*
 * Prints the command format and the status of both queues, and filters component lists before they
 * are stored. Most lines are one-value patterns filled in and passed to a single output helper.
 * The format comes from a table shared by both queues, while the status queries the keyword
 * objects on each call, so it must run after changes are applied to show them.
 */
#include "trc_listing.hpp"

#include <cctype>
#include <cstdio>
#include <string>

#include "base/util/PiBbCommandLine.hpp"
#include "base/settings/PiBbProduct.hpp"

namespace {

void out(const std::string& text, bool lineEnd = false) { PiBbCommandLine::Write(text.c_str(), lineEnd); }

// Sized from the text itself: a long path or component name is shown whole,
// with the line end behind it.
template <class T>
std::string formatted(const char* format, T value) {
  char buffer[256];
  // snprintf returns the full length without the terminator even when it cut the text: 255
  // characters still fit the buffer, 256 need the second pass.
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(&text[0], text.size(), format, value);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

std::string upperCased(std::string text) {
  // toupper is undefined for negative values other than EOF, so the character is made unsigned
  // first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const char* onOff(long value) { return value != 0 ? "ON" : "OFF"; }

// The switch lines of one queue, in the listing's order.
struct FormatLine {
  const char* pattern;
  const char* detailSwitch;
  const char* historySwitch;
};
// Each pattern must take exactly one string, as it is the format for a single switch name. A null
// history switch leaves the row out of the history block.
const FormatLine kFormatLines[] = {
    {"         [ /%s:0-1 ]\t\ton/off\n", "DT", "HL"},
    {"         [ /%s:path ]\tpath\n", "DPATH", "HPATH"},
    {"         [ /%s:0-4000 ]\twrap (MB)\n", "DWRAP", "HWRAP"},
    {"         [ /%s:0-1 ]\t\tfilter on/off\n", "DFLTR", "HFLTR"},
    {"         [ /%s:abc,abc ]\tfilter component list\n", "DCOMP", "HCOMP"},
    {"         [ /%s:0-1 ]\t\ttime format\n", "DTICK", "HTICK"},
    {"         [ /%s:0-1 ]\t\tlimit hex data on/off\n", "DFRMT", nullptr},
};

std::string componentList(PiSvConfigKeyword& keyword) {
  std::vector<PiNlString> components;
  keyword.getAttributeList("Components", components);
  std::string text;
  // The blank comes with the first name, so A and B give " A,B" and an empty list adds nothing.
  for (std::size_t i = 0; i < components.size(); ++i) text += (i == 0 ? " " : ",") + components[i];
  return text;
}

// One queue's block of the status; the history log's block differs from the
// detail trace's in a few characters and lists no hex-data format.
void queueStatus(PiSvConfigKeyword& keyword, bool detail) {
  constexpr unsigned long kConfigured = TQZCF_LOOKUP_CONFIGURED;
  out(detail ? "  DETAIL TRACE" : "  HISTORY LOG", true);
  out(formatted(detail ? "    Status: %s\n" : "    Status  %s\n", onOff(keyword.getIntAttribute("Active", 0, kConfigured))));
  const PiNlString path =
      keyword.getAttribute("Path", PiBbProduct::getUserProductPath().c_str(), kConfigured);
  out(formatted("    Path:   %s\n", path.c_str()));
  // The fallback of 100 equals the size main.cpp stores for an out-of-range wrap; keep the two the
  // same.
  out(formatted("    Wrap:   %d MB\n", static_cast<int>(keyword.getIntAttribute("MaxFileSize", 100, kConfigured))));
  out(formatted("    Filter: %s\n", onOff(keyword.getIntAttribute("UseFilter", 0, kConfigured))));
  out((detail ? "      List:" : "      List: ") + componentList(keyword), true);
  out(formatted("    Tick:   %s\n", onOff(keyword.getIntAttribute("UseTicks", 0, kConfigured))));
  if (detail) out(formatted("    Format: %s\n", onOff(keyword.getIntAttribute("Format", 0, kConfigured))));
}

}  // namespace

void checkComponentList(PiSvConfigKeyword& /*keyword*/, std::vector<PiNlString>& list) {
  std::vector<PiNlString> known;
  PiSvConfigKeyword::getAvailableComponentList(known);
  std::vector<PiNlString> kept;
  for (const PiNlString& entry : list) {
    bool match = false;
    // Whole names are compared, so a blank kept when the value was split counts as part of the
    // entry. Order and repeats survive, and the list can end up empty.
    for (const PiNlString& name : known) match = match || upperCased(entry) == upperCased(name);
    if (match)
      kept.push_back(entry);
    else
      out(formatted("!!!!Ignoring unknown component: %s\n", entry.c_str()));
  }
  list.swap(kept);
}

void displayCmdFormat(PiSvConfigKeyword& /*detail*/, PiSvConfigKeyword& /*history*/) {
  out("Format:\n", true);
  out("TQZTRC              \tDETAIL TRACE", true);
  for (const FormatLine& line : kFormatLines) out(formatted(line.pattern, line.detailSwitch));
  out("                    \tHISTORY LOG", true);
  for (const FormatLine& line : kFormatLines) {
    if (line.historySwitch != nullptr) out(formatted(line.pattern, line.historySwitch));
  }
  out("", true);

  const std::string label = "         Filter List:";
  constexpr std::size_t kLineWidth = 79;
  std::vector<PiNlString> names;
  PiSvConfigKeyword::getAvailableComponentList(names);
  std::string text = label;
  std::size_t column = label.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    char separator = i == 0 ? ' ' : ',';
    // The width is tested before a name is added, so a line may run past it. The label takes 21
    // columns; with six-letter names, adding 7 each, the ninth ends at column 84 and the tenth
    // starts a new line, indented to the label's width.
    if (column >= kLineWidth) {
      text += "\n" + std::string(label.size(), ' ');
      column = label.size();
      separator = ' ';
    }
    text += separator + names[i];
    column += 1 + names[i].size();
  }
  out(text, true);
}

void dspStatus(PiSvConfigKeyword& detail, PiSvConfigKeyword& history) {
  out("Status:\n", true);
  queueStatus(detail, true);
  out("", true);
  queueStatus(history, false);
  out("", true);
}
