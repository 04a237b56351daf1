// The copy of a connection's settings that the calls of its statements read:
// made from the connection's own values under its lock, and handed out
// under a lock of its own, which is held for nothing else.
#include <mutex>

#include "connection/odbcconn.hpp"

std::shared_ptr<const ConnectionSettings> CONNECT_INFO::settings() const {
  std::uint64_t publication = 0;
  return settings(publication);
}

std::shared_ptr<const ConnectionSettings> CONNECT_INFO::settings(std::uint64_t& publication) const {
  std::lock_guard<std::mutex> hold(settingsLock_);
  publication = settingsPublication_.load(std::memory_order_relaxed);
  return settings_;
}

void CONNECT_INFO::publishSettings() {
  auto copy = std::make_shared<ConnectionSettings>();
  copy->opt = opt;
  copy->accessMode = accessMode;
  copy->xmlDeclaration = xmlDeclaration;
  copy->clientCodePage = clientCodePage;
  copy->extColInfo = req.extColInfo;
  copy->secondLevelText = secondLevelText || option2102 != 0;
  copy->datalinkAsType = datalinkAsType;
  copy->txnIsolation = txnIsolation;
  copy->commitMode = commitMode;
  copy->forceCommit = forceCommit;
  copy->packageLibrary = package.library;
  copy->packageName = package.currentName();
  copy->packageCacheWanted = package.cacheWanted();
  copy->packageErrorAction = package.errorAction();
  std::shared_ptr<const ConnectionSettings> published(std::move(copy));
  std::lock_guard<std::mutex> hold(settingsLock_);
  // The copy it replaces goes once the last call that took it ends, never
  // under this lock.
  settings_.swap(published);
  settingsPublication_.fetch_add(1, std::memory_order_release);
}
