/*
 * Looks up switches by name in switches_ and gives the tools number reading, banners and messages.
 * The lookups take the first match, so a repeated name goes unnoticed unless firstInvalidSwitch
 * has run before them. switchWithNumber converts without checking; badNumberSwitch and readNumber
 * are what refuse a malformed value, and a refused switch ends up in invalidSwitch_.
 */
#include "ToolCommandLine.hpp"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/service/PiBbBanner.hpp"
#include "base/service/PiSvMessage.hpp"
#include "nls/PiNlStrFile.hpp"

namespace {

PiNlString upperCased(PiNlString text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool ToolCommandLine::isSwitchSpecified(const char* name, PiNlString* value) const {
  if (name == nullptr) return false;
  for (const PiNlString& text : switches_) {
    const std::size_t colon = text.find(':');
    // Without a colon, find gives npos and the whole text is the name. SVC:a:b splits into the
    // name SVC and the value a:b.
    const std::string switchName = text.substr(0, colon);
    if (::strcasecmp(switchName.c_str(), name) != 0) continue;
    if (value != nullptr) {
      *value = PiNlString(colon == std::string::npos ? std::string() : text.substr(colon + 1), text.codePage());
    }
    return true;
  }
  return false;
}

PiNlString ToolCommandLine::switchWithStringParm(const char* name, const char* defaultValue) const {
  PiNlString value;
  // A switch given with no value gets the default as well; a caller that must tell it from an
  // absent one asks isSwitchSpecified.
  if (isSwitchSpecified(name, &value) && !value.empty()) return value;
  return PiNlString(defaultValue ? defaultValue : "");
}

std::uint64_t ToolCommandLine::switchWithNumber(const char* name, std::uint64_t defaultValue) const {
  PiNlString value;
  if (isSwitchSpecified(name, &value) && !value.empty())
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::atoi(value.c_str())));
  return defaultValue;
}

bool ToolCommandLine::badNumberSwitch(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    PiNlString value;
    std::int64_t number = 0;
    // An empty value passes, because switchWithNumber then uses its default.
    if (!isSwitchSpecified(name, &value) || value.empty() || tqz::tools::readNumber(value, number)) continue;
    markInvalid(name);
    return true;
  }
  return false;
}

void ToolCommandLine::markInvalid(const char* name) {
  for (const PiNlString& text : switches_) {
    if (::strcasecmp(tqz::tools::switchName(text).c_str(), name) == 0) {
      invalidSwitch_ = text;
      return;
    }
  }
}

const PiNlString* ToolCommandLine::firstInvalidSwitch(std::initializer_list<const char*> validNames) const {
  std::vector<PiNlString> seen;
  for (const PiNlString& text : switches_) {
    // Only the given name is upper-cased, so an entry of validNames with a small letter could
    // never match.
    const PiNlString name = upperCased(tqz::tools::switchName(text));
    bool known = false;
    for (const char* valid : validNames) known = known || name == valid;
    // A repeat is treated like an unknown name: for KA:1 followed by ka:0 the second text is
    // returned.
    for (const PiNlString& earlier : seen) known = known && name != earlier;
    if (!known) return &text;
    seen.push_back(name);
  }
  return nullptr;
}

namespace tqz::tools {

PiNlString switchName(const PiNlString& text) { return PiNlString(text.substr(0, text.find(':'))); }

// out is written only on success, so a caller can preset it with a fallback, as numberSwitch does.
bool readNumber(const std::string& text, std::int64_t& out) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at == text.size()) return false;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    value = value * 10 + (text[at] - '0');
    // Tested after each digit, so value is at most 4294967295 before the next multiplication and
    // cannot overflow 64 bits. 4294967295 passes, 4294967296 is refused.
    if (value > 0xFFFFFFFFll) return false;
  }
  // Negative numbers have the signed limit: -2147483648 passes, -2147483649 does not.
  if (negative && value > 0x80000000ll) return false;
  out = negative ? -value : value;
  return true;
}

void displayBanner(const char* programTitle) {
  PiBbBanner banner("Communication");
  banner.setProgramTitle(programTitle);
  banner.display();
}

void displayBanner(const PiNlMriFile& messageFile, unsigned int id) {
  PiBbBanner banner("Communication");
  banner.setProgramMessage(messageFile, id);
  banner.display();
}

void displayMessage(unsigned int id, std::initializer_list<PiNlString> inserts) {
  PiSvMessage message("", "Communication", &CO_MsgFile, id, PiSvMessage::Information);
  int n = 0;
  for (const PiNlString& insert : inserts) message.setInsertText(PiNlString("%" + std::to_string(++n)), insert);
  message.display();
}

}  // namespace tqz::tools
