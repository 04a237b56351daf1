// Performance overrides of the host services: a 60-byte record per service,
// common to all systems (level 1) or a system's own (level 2).
#include <algorithm>
#include <cstring>
#include <vector>

#include "comm/PiCoParms.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "comm/system_config_keys.hpp"
#include "platform/return_codes.hpp"

using namespace tqz::comm::scfg;

namespace {

// Reads one stored record into `record`, or copies the default there. A
// stored value of another size than asked for is not a record of this
// layout (a damaged or foreign value): it is passed over and the default
// stands, so no part of the record is made of leftover bytes.
unsigned int readRecord(PiCoSystemConfig& config, const wchar_t* valueName, TQZCF_SCOPE scope, const wchar_t* system,
                        unsigned char* record, const unsigned char* defaultRecord, unsigned long size,
                        bool& found) {
  found = false;
  // At least one byte is allocated, so data() is a real pointer even when size is 0.
  std::vector<unsigned char> stored(size == 0 ? 1 : size);
  // Goes in as the capacity of the buffer and is compared afterwards as the length of the stored
  // value.
  unsigned long length = size;
  TQZCF_LOCATION location = TQZCF_LOCATION_DEFAULT;
  unsigned long rc = config.getBinAttributeExW(location, valueName, stored.data(), length, nullptr, 0,
                                               TQZCF_LOOKUP_CONFIGURED, scope, nullptr, nullptr, system, nullptr,
                                               TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
  // The return code alone does not decide. The value must also come from the configured location
  // and have exactly the size asked for; location starts as the default one, so a call that leaves
  // it alone counts as not found.
  if ((rc == 0 || rc == tqz::rc::kBufferOverflow) && location == TQZCF_LOCATION_CONFIGURED && length == size) {
    std::memcpy(record, stored.data(), size);
    found = true;
    return 0;
  }
  if (location == TQZCF_LOCATION_CONFIGURED || rc == tqz::rc::kBufferOverflow)
    trace() << "scfg:getSrvPerfOverride - stored value " << valueName << " has " << length
            << " bytes, not " << size << "; default used" << std::endl;
  // memmove, because a caller may pass the same buffer as record and default. Without a default
  // the record keeps the bytes it came with.
  if (defaultRecord != nullptr && size != 0) std::memmove(record, defaultRecord, size);
  return 0;
}

}  // namespace

// Reads in two passes, the common record first and then the system's own, so the more specific one
// wins. With only a common record stored, the first pass sets the level to GLOBAL, the second
// finds nothing, and both record and level stand.
unsigned int PiCoSystemConfig::getSrvPerfOverrideW(const wchar_t* valueName, const wchar_t* system,
                                                   unsigned char* record, const unsigned char* defaultRecord,
                                                   unsigned long size, TQZCO_PERFPARMS_LEVEL* level) {
  if (level != nullptr) *level = TQZCO_PERFPARMS_NONE;
  if (record == nullptr) return tqz::rc::kInvalidParameter;
  bool found = false;
  unsigned int rc = readRecord(*this, valueName, kScopeComponent, nullptr, record, defaultRecord, size, found);
  if (found && level != nullptr) *level = TQZCO_PERFPARMS_GLOBAL;
  if (system != nullptr && system[0] != L'\0') {
    // The outcome of the first pass becomes the default of the second. It is a copy, since the
    // second pass writes to record itself.
    std::vector<unsigned char> globalOrDefault(record, record + size);
    rc = readRecord(*this, valueName, kScopeSystemComponent, system, record, globalOrDefault.data(), size, found);
    if (found && level != nullptr) *level = TQZCO_PERFPARMS_SYSTEM;
  }
  return rc;
}

unsigned int PiCoSystemConfig::getSrvPerfOverride(const char* valueName, const char* system, unsigned char* record,
                                                  const unsigned char* defaultRecord, unsigned long size,
                                                  TQZCO_PERFPARMS_LEVEL* level) {
  // The widened names are temporaries that live until the call returns, so the callee must not
  // keep the pointers.
  return getSrvPerfOverrideW(Wide(valueName), Wide(system), record, defaultRecord, size, level);
}

// Stores an override, or removes it when record is null. The size is not checked here, but
// readRecord passes over a value whose size differs from the one its caller asks for.
unsigned int PiCoSystemConfig::setSrvPerfOverrideW(const wchar_t* valueName, const wchar_t* system,
                                                   const unsigned char* record, unsigned long size) {
  TQZCF_SCOPE scope = kScopeComponent;
  if (system != nullptr && system[0] != L'\0') {
    unsigned long found = 0;
    unsigned int rc = static_cast<unsigned int>(systemIsAvailableW(system, found, nullptr));
    if (rc != 0) return rc;
    // Settings are not written for an unknown system; the caller gets a code of its own for that
    // case.
    if (found == 0) return tqz::rc::kSystemNotInEnvironment;
    scope = kScopeSystemComponent;
  } else {
    // An empty name means the same as none, and the calls below must see it as null to go with the
    // component scope.
    system = nullptr;
  }
  if (record == nullptr)
    return static_cast<unsigned int>(
        clearAttributeExW(valueName, TQZCF_TARGET_CURRENT_USER, scope, system, nullptr, nullptr, nullptr));
  // Target and volatility must match those readRecord uses, or the stored record would not be
  // found again.
  return static_cast<unsigned int>(setBinAttributeExW(valueName, record, size, scope, nullptr, nullptr, system,
                                                      nullptr, TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE));
}

unsigned int PiCoSystemConfig::setSrvPerfOverride(const char* valueName, const char* system,
                                                  const unsigned char* record, unsigned long size) {
  return setSrvPerfOverrideW(Wide(valueName), Wide(system), record, size);
}

// Copies as much of the defaults as fits. A smaller buffer gets the leading part and
// kBufferOverflow; in a larger one the bytes past the settings stay untouched and the result is 0.
unsigned int PiCoSystemConfig::getSrvPerfDefaults(unsigned long service, unsigned char* record, unsigned long size) {
  if (record == nullptr) return tqz::rc::kNullPointer;
  const PiCoPerfSettings& defaults = PiCoParms::perfDefaults(service);
  std::memcpy(record, &defaults, std::min<unsigned long>(size, sizeof defaults));
  return size < sizeof defaults ? tqz::rc::kBufferOverflow : 0;
}
