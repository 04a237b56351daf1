/*
 * Binds a named settings key to the component "Service" under the current user, and adds a fixed
 * list of component names and the storing or removing of "Path" to what the base class offers.
 */
#include "base/settings/PiSvConfigKeyword.hpp"

#include <iterator>

namespace {
// Key shape "<component>\<name>" below the user's root key.
constexpr TQZCF_SCOPE kComponentAndName = TQZCF_SCOPE_COMPONENT_NAME;
}  // namespace

PiSvConfigKeyword::PiSvConfigKeyword(const PiNlString& name)
    : PiBbIdentifierBasedKeyWord(name, PiNlString("Service"), PiNlString(">>CURUSER"), kComponentAndName, 0) {}

PiSvConfigKeyword::PiSvConfigKeyword(const PiSvConfigKeyword& other) = default;

PiSvConfigKeyword::~PiSvConfigKeyword() = default;

void PiSvConfigKeyword::getAvailableComponentList(std::vector<PiNlString>& list) {
  static const char* const kComponents[] = {"Configuration", "Communication", "Comm-API",   "Comm-SPI", "Comm-System",
                                            "Comm-Base",     "NLS",           "ODBC",       "ODBC-Error",
                                            "Emulator",      "Remote Command", "Service",   "Security"};
  list.assign(std::begin(kComponents), std::end(kComponents));
}

unsigned long PiSvConfigKeyword::setTraceFilePath(const PiNlString& path) {
  if (!path.empty()) return setAttribute("Path", path.c_str());
  unsigned long type = 0;
  // The type itself is not used. The probe comes first because removeValue reports a key it can't
  // open as a failure, while having no stored path is a normal state here.
  if (getValType("Path", type) != 0) return 0;  // nothing stored, nothing to remove
  return clearAttribute("Path", TQZCF_SCOPE_OBJECT, TQZCF_TARGET_OBJECT);
}
