#include "nls/nls_services.hpp"

namespace tqz::nls {

bool traceActive() { return false; }
void trace(const std::string&) {}

void logMessage(PiSvMessage*, unsigned, MessageClass, const std::vector<std::string>&) {}

PiSvMessage* initMessage(unsigned long) { return nullptr; }

std::wstring oemCodePageSetting() { return {}; }
std::wstring ansiCodePageSetting() { return {}; }
std::wstring ebcdicCodePageSetting() { return {}; }
std::vector<std::string> ccsidCodesetPairs() { return {}; }
std::vector<std::wstring> ccsidOverrideList() { return {}; }
int bidiTransformSetting() { return 65535; }
void storeBidiTransformSetting(int) {}
bool bidiTransformOverride(unsigned long, bool&) { return false; }

unsigned long systemHostCCSID(const char*) { return 0; }

PiCoSystem* acquireSystem(PiCoSystem* system, const char*) { return system; }
void releaseSystem(PiCoSystem*) {}

unsigned downloadTable(PiCoSystem&, unsigned long, unsigned long, TableSink&) { return 6104; }

}  // namespace tqz::nls
