#pragma once
// What the national-language code needs of other subsystems, in one place:
// the detail trace, service messages, the national-language settings and the
// sign-on cache's host CCSID are served; the system object and the table
// download come with the communications, and until then do the least their
// callers allow (no system object, download refused). The issue that brings
// one of them replaces its body in nls_services.cpp and nothing else.
#include <cstdint>
#include <string>
#include <vector>

class PiCoSystem;
class PiSvMessage;

namespace tqz::nls {

// Detail trace of the national-language component.
bool traceActive();
void trace(const char* text);
void trace(const std::string& text);

// Logs message `id` of the core message file (component "NLS") with up to five
// inserts, and adds it to `list` when one is given.
enum MessageClass : int { kInfo = 0, kWarning = 1, kError = 2 };
void logMessage(PiSvMessage* list, unsigned id, MessageClass cls,
                const std::vector<std::string>& inserts = {});

// The error handle of a C call: empties the process-wide message list and
// gives back the handle's message object (null when the handle is none).
PiSvMessage* initMessage(unsigned long errorHandle);

// National-language settings of the current user ("" or an empty list: not set).
std::wstring oemCodePageSetting();
std::wstring ansiCodePageSetting();
std::wstring ebcdicCodePageSetting();
std::vector<std::string> ccsidCodesetPairs();      // "CCSID-CODESET"
std::vector<std::wstring> ccsidOverrideList();     // "CCSID-OverRide" (all users)
int bidiTransformSetting();                        // "Bidi Transform", 65535 when not set
void storeBidiTransformSetting(int value);
bool bidiTransformOverride(unsigned long ccsid, bool& transform);  // "BIDI Transform Override"

// Host CCSID that sign-on recorded for a system (null or empty: the default
// system); 0 when unknown.
unsigned long systemHostCCSID(const char* systemName);

// System objects for table downloads. acquireSystem gives one more use of the
// given object, or finds or creates one; null when there is none.
PiCoSystem* acquireSystem(PiCoSystem* system, const char* name);
void releaseSystem(PiCoSystem* system);

// Downloads the table of a pair from the host's central server and hands the
// table item (size word, code point, table) to `save`. Returns 0 or a code.
class TableSink {
 public:
  virtual ~TableSink() = default;
  virtual unsigned save(const unsigned char* item, std::size_t length) = 0;
};
unsigned downloadTable(PiCoSystem& system, unsigned long sourceCcsid, unsigned long targetCcsid,
                       TableSink& sink);

}  // namespace tqz::nls
