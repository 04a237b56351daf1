#pragma once
// What the national-language code needs of other subsystems, in one place:
// the detail trace, service messages, the national-language settings and the
// sign-on cache's host CCSID are served here; the system objects and the
// connection to the host's central server belong to areas above this one,
// which install them through SystemLink at start-up. Until one is installed
// there is no system object and no download.
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The error handle of a C call: empties the thread's message list and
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

// One connection to a system's central server, held for one table download:
// the caller has it to itself from opening to destruction, which gives the
// connection back and restores the system's sign-on settings.
class CentralConnection {
 public:
  virtual ~CentralConnection() = default;
  // Sends the bytes at once.
  virtual unsigned send(const unsigned char* data, std::size_t length) = 0;
  // Receives exactly `length` bytes.
  virtual unsigned receive(unsigned char* buffer, std::size_t length) = 0;
  virtual std::uint32_t correlationID() = 0;
  // What an exchange of attributes left on this connection (empty before one).
  virtual std::vector<unsigned char> serverData() = 0;
  virtual void setServerData(const std::vector<unsigned char>& data) = 0;
  // The bytes on the connection can no longer be trusted to start a reply:
  // it is closed instead of kept for others.
  virtual void abandon() = 0;
};

// What the areas above this one lend it: system objects and their central
// server. Installed once at start-up; the object lives until the process ends.
class SystemLink {
 public:
  virtual ~SystemLink() = default;
  // One more use of the given system object; without one, the named one, or
  // the most recently used, or the default system's (created when needed).
  // Null when there is none.
  virtual PiCoSystem* acquire(PiCoSystem* system, const char* name) = 0;
  virtual void release(PiCoSystem* system) = 0;
  virtual std::string systemName(PiCoSystem& system) = 0;
  // Connects the system's central server for a download whose purpose the
  // resource text names; 0 with the connection, or the connect's code.
  virtual unsigned openCentral(PiCoSystem& system, const std::wstring& resourceText,
                               std::unique_ptr<CentralConnection>& connection) = 0;
};
void installSystemLink(SystemLink* link);
SystemLink* systemLink();

// While one of these lives on a thread, conversions on that thread download
// no table: they go on as if there were no system object, and the table is
// asked for again by the first request that brings one outside such a scope.
// A sign-on holds its system's and its security object's locks while it
// converts user IDs, passwords and the host's texts, and a download would
// connect, and so sign on, through that same system.
class TableDownloadHold {
 public:
  TableDownloadHold() { enter(); }
  ~TableDownloadHold() { leave(); }
  TableDownloadHold(const TableDownloadHold&) = delete;
  TableDownloadHold& operator=(const TableDownloadHold&) = delete;
  // For a lock taken and given back in separate calls: one leave per enter.
  static void enter();
  static void leave();
  static bool active();
};

// System objects for table downloads. acquireSystem gives one more use of the
// given object, or finds or creates one; null when there is none, and while a
// TableDownloadHold is active on the calling thread.
PiCoSystem* acquireSystem(PiCoSystem* system, const char* name);
void releaseSystem(PiCoSystem* system);

// Downloads the table of a pair from the host's central server and hands the
// table item (size word, code point, table) to `save`. Returns 0 or a code.
class TableSink {
 public:
  virtual ~TableSink() = default;
  virtual unsigned save(const unsigned char* item, std::size_t length) = 0;
  virtual std::string fileName() const = 0;
};
// serverSilent (when given) tells whether it failed because the central
// server did not answer, now or a moment ago (then it was not asked again).
unsigned downloadTable(PiCoSystem& system, unsigned long sourceCcsid, unsigned long targetCcsid,
                       TableSink& sink, bool* serverSilent = nullptr);

}  // namespace tqz::nls
