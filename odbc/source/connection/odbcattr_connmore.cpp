// Connection attributes that reach beyond the connection's own members: the
// application's system object (1005), enlistment in a distributed
// transaction (1207), the package library and name (2100, 2101), and the
// host job and default library read back (2110, 2111, 2148).
#include <cstring>
#include <cwchar>

#include <sqlext.h>

#include "hostconv/helpers/tables.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "connection/odbcsa.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"

namespace {

unsigned int refuse(ERROR_LIST_INFO& errors, unsigned int id) {
  return errors.fail(id);
}

}  // namespace

unsigned int odbcCreatePrivateSystem(const std::wstring& systemName, unsigned long& handle) {
  handle = 0;
  PiCoSystem* object = nullptr;
  // Made through the registry, not the C interface: the object is never
  // marked as the application's, so no other connection can be handed it.
  const unsigned int rc = PiCoSystem::createW(&object, systemName.c_str(), nullptr);
  if (rc != 0) return rc;
  return PiCoSystem::getHandle(object, &handle);
}

unsigned int CONNECT_INFO::setSystemObject(std::uint64_t objectHandle) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcattr.setSystemObject");
  if (connState == kConnected || connState == kNeedData) return rc = refuse(errList, odbcmsg::kAttributeCannotBeSetNow);
  // Only a live object the application made through the C interface: a
  // driver's private object (another connection's), a deleted handle or a
  // number that names nothing is refused, and nothing changes.
  PiCoSystem* object = nullptr;
  if (PiCoSystem::getApplicationObject(static_cast<unsigned long>(objectHandle), &object) != 0)
    return rc = refuse(errList, odbcmsg::kDescOtherConnection);
  releaseAdoptedSystem();
  if (ownsSystem && systemHandle != 0) tqzCO_DeleteSystem(systemHandle);
  // The connection keeps this use until it disconnects or is freed: the
  // application may delete its handle meanwhile without pulling the object
  // from under the connection.
  adoptedSystem = object;
  systemHandle = static_cast<unsigned long>(objectHandle);
  ownsSystem = false;
  systemIsPrivate = false;
  return rc;
}

void CONNECT_INFO::releaseAdoptedSystem() {
  PiCoSystem* held = adoptedSystem;
  adoptedSystem = nullptr;
  if (held != nullptr) PiCoSystem::releaseObject(held);
}

unsigned int CONNECT_INFO::enlistInDtc(std::uint64_t value) {
  if (value == 0) {
    if (!enlistedInDtc) return 0;
    enlistedInDtc = false;
    if (connState != kConnected) return 0;
    const unsigned int rc = setHostAutocommitIsolationLevel(true, autocommit ? 1 : 0);
    if (rc != 0) enlistedInDtc = true;
    return rc;
  }
  if (hasUncommittedWork() || !autocommit) return refuse(errList, odbcmsg::kAttributeCannotBeSetNow);
  if (connState != kConnected) return refuse(errList, odbcmsg::kConnectionNotOpen);
  // The distributed transaction decides the commits: the host stops
  // committing each statement.
  const unsigned int rc = setHostAutocommitIsolationLevel(true, 0);
  if (rc == 0) enlistedInDtc = true;
  return rc;
}

unsigned int CONNECT_INFO::setPackageAttr(std::int32_t attribute, const void* value, long length) {
  if (value == nullptr) return refuse(errList, odbcmsg::kInvalidNullPointer);
  const bool open = connState == kConnected;
  if (open && (opt.XDYNAMIC == 0 || defaultPackageLibraryFromConnString))
    return refuse(errList, odbcmsg::kPackageNotChangeable);
  const auto* text = static_cast<const wchar_t*>(value);
  const std::size_t chars = length == SQL_NTS || length == 0 ? std::wcslen(text)
                            : length > 0 ? static_cast<std::size_t>(length) / sizeof(wchar_t)
                                         : 0;
  const std::string narrow = odbctext::toNarrow(text, chars);
  package.setLibOrName(attribute == 2100, narrow.data(), narrow.size(), *this, true);
  if (open) package.parseAndUpdate(*this);
  return 0;
}

std::wstring CONNECT_INFO::serverJobIdentifier() const {
  std::wstring out;
  for (std::size_t i = 0; i < 26; ++i) out.push_back(static_cast<wchar_t>(tqz::hostconv::E2A[serverJob[i]]));
  const std::size_t nul = out.find(L'\0');
  if (nul != std::wstring::npos) out.resize(nul);
  return out;
}

std::wstring CONNECT_INFO::serverJobText() const {
  ServerJobInfo job;
  std::memcpy(&job, serverJob, sizeof job);
  return odbctext::toWide(ServerJobName(job));
}

std::wstring CONNECT_INFO::defaultLibraryText() const {
  // The keyword set keeps DBQ normalised, its entries apart by blanks: the
  // first entry ends at a comma or a blank.
  std::string first = libraryList.substr(0, libraryList.find_first_of(", "));
  while (!first.empty() && first.back() == ' ') first.pop_back();
  return odbctext::toWide(first);
}
