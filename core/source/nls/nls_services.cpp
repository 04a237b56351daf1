/*
 * Gives the national-language code its access to trace, messages, settings and system objects,
 * mostly by forwarding to the classes that own them. System objects come through one process-wide
 * SystemLink, which installSystemLink sets and acquireSystem and releaseSystem read on each call.
 * A counter per thread, raised and lowered by TableDownloadHold, makes acquireSystem return null
 * while it is above 0. Each successful acquireSystem should be matched by one releaseSystem.
 */
#include "nls/nls_services.hpp"

#include <atomic>
#include <ostream>

#include "base/trace/PiSvTrcData.hpp"
#include "base/service/PiSvMessage.hpp"
#include "nls/PiNlKeyWord.hpp"
#include "nls/PiNlStrFile_messages.hpp"
#include "base/settings/PiAdSignonCacheKeys.hpp"
#include "platform/return_codes.hpp"

namespace tqz::nls {

// Lets callers skip building a trace text that nobody would record.
bool traceActive() { return dTraceNL.isActive(); }

void trace(const char* text) {
  if (!dTraceNL.isActive()) return;
  PiSvTrcData::ScopedRecord record(dTraceNL);
  record << text << std::endl;
}

void trace(const std::string& text) { trace(text.c_str()); }

// Places without an insert are passed as null, and inserts after the fifth are dropped. The class
// is cast by number, so the values of the two enums have to agree.
void logMessage(PiSvMessage* list, unsigned id, MessageClass cls, const std::vector<std::string>& inserts) {
  const char* in[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  for (std::size_t i = 0; i < inserts.size() && i < 5; ++i) in[i] = inserts[i].c_str();
  processMessage(list, id, static_cast<PiSvMessage::MessageClass>(cls), in[0], in[1], in[2], in[3], in[4]);
}

PiSvMessage* initMessage(unsigned long errorHandle) {
  // Cleared before the handle is checked, so this happens for an invalid handle too.
  PiSvMessage::clearMessageList();
  if (!PiSvMessage::validErrorHandle(errorHandle)) return nullptr;
  PiSvMessage* message = PiSvMessage::convertErrorHandle(errorHandle);
  if (message) message->reset();
  return message;
}

std::wstring oemCodePageSetting() { return pinlkeyword().getOemCodePageOverrideW(); }
std::wstring ansiCodePageSetting() { return pinlkeyword().getAnsiCodePageOverrideW(); }
std::wstring ebcdicCodePageSetting() { return pinlkeyword().getEbcdicCcsidOverrideW(); }

std::vector<std::string> ccsidCodesetPairs() {
  std::vector<PiNlString> items;
  pinlkeyword().getAttributeList("CCSID-CODESET", items);
  return std::vector<std::string>(items.begin(), items.end());
}

std::vector<std::wstring> ccsidOverrideList() {
  PiNlKeyWordHKLM allUsers;
  const auto& list = allUsers.getCCSIDOverRideListW();
  // Copies the entries into the result while allUsers still exists.
  return std::vector<std::wstring>(list.begin(), list.end());
}

int bidiTransformSetting() { return pinlkeyword().getBidiTransform(); }
void storeBidiTransformSetting(int value) { pinlkeyword().setBidiTransform(value); }
bool bidiTransformOverride(unsigned long ccsid, bool& transform) {
  PiNlKeyWord& keyword = pinlkeyword();
  keyword.get_BIDI_CCSID_Array();  // fills the process cache on first use
  return keyword.overrideBIDITransform(ccsid, transform);
}

unsigned long systemHostCCSID(const char* systemName) {
  unsigned long ccsid = 0;
  PiAdSignonCacheKeys cache;
  // A failed lookup reads the same as an unknown CCSID: 0.
  return cache.getHostCCSID(systemName, &ccsid) == 0 ? ccsid : 0;
}

namespace {
// Not owned: nothing here deletes the link, so it must outlive its last use.
std::atomic<SystemLink*> g_link{nullptr};
}  // namespace

void installSystemLink(SystemLink* link) { g_link.store(link); }
SystemLink* systemLink() { return g_link.load(); }

namespace {
// A count rather than a flag, so nested holds work: after two enters, one leave still keeps
// downloads off.
thread_local int t_downloadHolds = 0;
}  // namespace

void TableDownloadHold::enter() { ++t_downloadHolds; }
void TableDownloadHold::leave() { --t_downloadHolds; }
bool TableDownloadHold::active() { return t_downloadHolds > 0; }

PiCoSystem* acquireSystem(PiCoSystem* system, const char* name) {
  // Applies even when the caller passes an object of its own.
  if (TableDownloadHold::active()) return nullptr;
  SystemLink* link = systemLink();
  // Without a link nobody counts uses: a given object is handed back as it is.
  return link != nullptr ? link->acquire(system, name) : system;
}

void releaseSystem(PiCoSystem* system) {
  SystemLink* link = systemLink();
  // Does not look at the hold, so an object acquired before a hold can be given back during it.
  if (link != nullptr && system != nullptr) link->release(system);
}

// downloadTable: table_download.cpp.

}  // namespace tqz::nls
