#include "nls/nls_services.hpp"

#include <ostream>

#include "base/PiSvTrcData.hpp"
#include "nls/PiNlKeyWord.hpp"
#include "security/PiSyVolatilePwdCache.hpp"

namespace tqz::nls {

bool traceActive() { return dTraceNL.isActive(); }

void trace(const char* text) {
  if (!dTraceNL.isActive()) return;
  PiSvTrcData::ScopedRecord record(dTraceNL);
  record << text << std::endl;
}

void trace(const std::string& text) { trace(text.c_str()); }

void logMessage(PiSvMessage*, unsigned, MessageClass, const std::vector<std::string>&) {}

PiSvMessage* initMessage(unsigned long) { return nullptr; }

std::wstring oemCodePageSetting() { return pinlkeyword().getOemCodePageOverrideW(); }
std::wstring ansiCodePageSetting() { return pinlkeyword().getAnsiCodePageOverrideW(); }
std::wstring ebcdicCodePageSetting() { return {}; }
std::vector<std::string> ccsidCodesetPairs() { return {}; }
std::vector<std::wstring> ccsidOverrideList() { return {}; }
int bidiTransformSetting() { return 65535; }
void storeBidiTransformSetting(int) {}
bool bidiTransformOverride(unsigned long, bool&) { return false; }

unsigned long systemHostCCSID(const char* systemName) {
  unsigned long ccsid = 0;
  PiSyVolatilePwdCache cache;
  return cache.getHostCCSID(systemName, &ccsid) == 0 ? ccsid : 0;
}

PiCoSystem* acquireSystem(PiCoSystem* system, const char*) { return system; }
void releaseSystem(PiCoSystem*) {}

unsigned downloadTable(PiCoSystem&, unsigned long, unsigned long, TableSink&) { return 6104; }

}  // namespace tqz::nls
