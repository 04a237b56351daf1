// The parameters of one connection: the service table's entry for the
// service, the overrides set on it, and the performance settings loaded from
// the settings store.
#include "comm/PiCoParms.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoSystemConfig.hpp"

namespace {

// Combines the settings of one connection from three sources: the table entry for its service,
// overrides set on the object, and performance values from the settings store. The constructor
// copies the table entry in, and the getters then prefer an override and otherwise read the
// built-in tables by service and by whether SSL is on. A port or name length of 0 means that no
// override is set. Out-of-range types and services are replaced by a valid index before they reach
// a table; here an unknown type becomes 1.
PICO_PERFTYPE effectiveType(PICO_PERFTYPE type) { return type >= PiCoParms::kPerfTypeCount ? 1 : type; }

unsigned long effectiveService(unsigned long service) {
  return service >= PiCoParms::kServiceCount ? 0 : service;
}

}  // namespace

// The service number must be set before perfType runs, because perfType builds the name of the
// stored value from it.
PiCoParms::PiCoParms(unsigned long service, const SYSTEMPARMS& systemParms) : systemParms_(systemParms) {
  const PiCoDynamicServiceDefaults& initial = dynamicServiceDefaults[effectiveService(service)];
  remotePortOverride_ = initial.remotePort;
  service_ = initial.service;
  if (initial.serviceName != nullptr) serviceName(initial.serviceName);
  // Follows the serviceName call, which stores a length of its own, so the table's length is the
  // one that remains.
  nameLengthOverride_ = initial.serviceNameLength;
  row_ = initial.servParms;
  perfType(initial.perfType);
}

PiCoParms::~PiCoParms() = default;

// Reloads the whole settings block, so values set earlier through sendCacheSizeAndThreshHold are
// lost.
void PiCoParms::perfType(PICO_PERFTYPE type) {
  type = effectiveType(type);
  perf_ = factoryPerfSettings[1];
  char valueName[16];
  std::snprintf(valueName, sizeof valueName, "%lu", service_);
  PiCoSystemConfig config;
  // Looks for stored settings under the service number as text, such as "3", for this system, and
  // hands along the factory row of the requested type.
  config.getSrvPerfOverride(valueName, systemName(), reinterpret_cast<unsigned char*>(&perf_),
                            reinterpret_cast<const unsigned char*>(&factoryPerfSettings[type]), sizeof perf_,
                            nullptr);
  perfType_ = type;
}

// Gives factory values without consulting the settings store. An unknown service gets row 0,
// whereas an unknown type within a known service gets row 1.
const PiCoPerfSettings& PiCoParms::perfDefaults(unsigned long service) {
  if (service >= kServiceCount) return factoryPerfSettings[0];
  return factoryPerfSettings[effectiveType(dynamicServiceDefaults[service].perfType)];
}

// Limits both values to 65536 and keeps the cache at least as large as the threshold: a cache of
// 4096 with a threshold of 8192 gives 8192 for both.
void PiCoParms::sendCacheSizeAndThreshHold(std::uint32_t cacheSize, std::uint32_t threshold) {
  constexpr std::uint32_t kLimit = 65536;
  std::uint32_t t = std::min(threshold, kLimit);
  perf_.sendThreshHold = t;
  perf_.sendCacheSize = std::max(std::min(cacheSize, kLimit), t);
}

const char* PiCoParms::serviceName() const {
  if (nameOverride_) return nameOverride_.get();
  // Any non-zero sslEnabled selects column 1, so a value such as 2 cannot index past the pair.
  return serviceNames_[service_][systemParms_.sslEnabled != 0 ? 1 : 0];
}

// Null is taken as an empty name, and a name that is too long is cut to fit the fixed buffer. The
// buffer is reused, so a pointer obtained earlier from serviceName() shows the new text.
void PiCoParms::serviceName(const char* name) {
  if (name == nullptr) name = "";
  if (!nameOverride_) nameOverride_.reset(new char[kNameOverrideSize]);
  std::size_t length = std::min(std::strlen(name), kNameOverrideSize - 1);
  std::memcpy(nameOverride_.get(), name, length);
  nameOverride_[length] = '\0';
  // The length includes the terminator: "abc" gives 4. An empty name gives 1, so it still counts
  // as an override.
  nameLengthOverride_ = static_cast<std::uint32_t>(length + 1);
}

std::uint32_t PiCoParms::serviceNameLength() const {
  if (nameLengthOverride_ != 0) return nameLengthOverride_;
  return serviceNamesLength_[service_][systemParms_.sslEnabled != 0 ? 1 : 0];
}

std::uint32_t PiCoParms::remotePort() const {
  if (remotePortOverride_ != 0) return remotePortOverride_;
  return remotePorts[service_][systemParms_.sslEnabled != 0 ? 1 : 0];
}

std::uint32_t PiCoParms::serviceNameForHumans(unsigned long service) {
  return servParms[effectiveService(service)].humanNameMessage;
}

const char* PiCoParms::systemName() const {
  return systemParms_.systemName != nullptr ? systemParms_.systemName : "";
}

const wchar_t* PiCoParms::systemNameW() const {
  return systemParms_.systemNameW != nullptr ? systemParms_.systemNameW : L"";
}

// Falls back to the default callback, so callers get a usable reference and need no null test.
PiCoCallback& PiCoParms::callback() const {
  return systemParms_.callback != nullptr ? *systemParms_.callback : defaultCallback_;
}

void PiCoParms::dump(PiSvTrcData& trace) const {
  if (!trace.isActive()) return;
  const SYSTEMPARMS& s = systemParms_;
  const PiCoPerfSettings& p = perf_;
  const std::uint32_t flags = row_->flags;
  PiSvTrcData::ScopedRecord r(trace);
  // Port, service name and system name come from the getters, so the trace shows the values in
  // effect, not the raw overrides. Each setHex needs its setDec, or the numbers after it would
  // appear in hexadecimal.
  r << "PiCoParms Dump: systemName: " << systemName() << " ipAddressLookupMode: " << s.ipAddressLookupMode
    << " portLookupMode: " << s.portLookupMode << " sslEnabled: " << s.sslEnabled
    << " ipAddrOverride: " << s.ipAddrOverride << " callback: " << setHex
    << reinterpret_cast<std::uintptr_t>(&callback()) << " pSecurity: "
    << reinterpret_cast<std::uintptr_t>(s.pSecurity) << setDec << " timeout: " << s.timeout
    << " rcvThread: " << ((flags & PiCoServParms::kRcvThread) ? 1 : 0)
    << " flowStartServer: " << ((flags & PiCoServParms::kFlowStartServer) ? 1 : 0)
    << " workQ: " << ((flags & PiCoServParms::kWorkQ) ? 1 : 0) << " serverID: " << setHex << row_->serverID
    << setDec << " remotePort: " << remotePort() << " perfType: " << perfType_ << " service: " << service_
    << " serviceName: " << serviceName() << " recvCacheSize: " << p.recvCacheSize
    << " sendCacheSize: " << p.sendCacheSize << " sendThreshHold: " << p.sendThreshHold
    << " sendMaxCount: " << p.sendMaxCount << " flushSendsAll: " << (p.flushSendsAll() ? 1 : 0)
    << " wsSendBufferSize: " << p.wsSendBufferSize << " wsRecvBufferSize: " << p.wsRecvBufferSize
    << " nagleEnabled: " << (p.nagleEnabled() ? 1 : 0) << " keepAlivesEnabled: " << (p.keepAlivesEnabled() ? 1 : 0)
    << " bindRandom:  " << (p.bindRandom() ? 1 : 0) << " sendTimeout: " << p.sendTimeout
    << " recvTimeout: " << p.recvTimeout << " sendMaxSize: " << p.sendMaxSize << std::endl;
}
