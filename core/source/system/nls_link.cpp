// What the national-language support borrows of the system objects: a system
// to download conversion tables through, and its central server connection
// for the length of one download.
#include "system/nls_link.hpp"

#include <mutex>
#include <string>
#include <vector>

#include "base/service/PiSvMessage.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "comm/wait_bound.hpp"
#include "nls/nls_services.hpp"
#include "platform/return_codes.hpp"
#include "system/PiCoSystem.hpp"
#include "platform/lasting.hpp"

namespace tqz::system {
namespace {

constexpr unsigned long kCentralService = 1;

// Half of what the calling thread's bound leaves (0: no bound). A table is
// asked for within a connect: the connect carries on without it (on iconv),
// so a central server that does not answer leaves it the other half.
std::uint64_t downloadShare() {
  const long long left = tqz::comm::WaitBound::limitFor(0);
  if (left <= 0) return 0;
  return static_cast<std::uint64_t>(left > 1 ? left / 2 : 1);
}

// The central server of a system, held from opening to destruction: the
// server's exclusive access keeps the raw exchange of a download from mixing
// with another client's on the same connection.
class CentralConnection final : public tqz::nls::CentralConnection {
 public:
  CentralConnection(PiCoSystem& system, const std::wstring& resourceText)
      : system_(system), share_(downloadShare(), 0) {
    PiCoSystem::useObject(&system_);
    threaded_ = system_.getThreadedSignon();
    resource_ = system_.getResourceSignon();
    system_.setResourceTextW(resourceText.c_str());
    system_.setThreadedSignon(false);
    system_.setResourceSignon(1);
  }
  ~CentralConnection() override {
    if (server_ != nullptr) server_->releaseExclusiveAccess();
    if (connected_) {
      // A disconnect that works empties the thread's message list; the
      // messages of the download stay for the caller to see.
      std::vector<PiSvMessage> kept = PiSvMessage::getMessageList();
      if (system_.disconnect(kCentralService, abandoned_ ? 1 : 0) == 0) {
        PiSvMessage::restoreMessageList(std::move(kept));
      }
    }
    system_.setThreadedSignon(threaded_);
    system_.setResourceSignon(resource_);
    PiCoSystem::releaseObject(&system_);
  }
  CentralConnection(const CentralConnection&) = delete;
  CentralConnection& operator=(const CentralConnection&) = delete;

  unsigned open() {
    unsigned rc = system_.connect(kCentralService, nullptr);
    if (rc != 0) return rc;
    connected_ = true;
    rc = system_.getServer(kCentralService, &server_, PiCoSystem::ExistingOnly);
    if (rc != 0 || server_ == nullptr) {
      server_ = nullptr;
      return rc != 0 ? rc : tqz::rc::kNotConnected;
    }
    server_->requestExclusiveAccess();
    return 0;
  }

  unsigned send(const unsigned char* data, std::size_t length) override {
    unsigned rc = server_->send(data, static_cast<unsigned long>(length));
    return rc != 0 ? rc : server_->flush();
  }

  unsigned receive(unsigned char* buffer, std::size_t length) override {
    unsigned long got = static_cast<unsigned long>(length);
    unsigned rc = server_->receive(buffer, &got, static_cast<unsigned long>(length));
    if (rc == 0 && got != length) rc = tqz::rc::kPeerClosed;
    return rc;
  }

  std::uint32_t correlationID() override { return server_->getCorrelationID(); }

  std::vector<unsigned char> serverData() override {
    unsigned long size = 0;
    const auto* data = static_cast<const unsigned char*>(server_->getServerData(&size));
    return data != nullptr ? std::vector<unsigned char>(data, data + size) : std::vector<unsigned char>();
  }

  void setServerData(const std::vector<unsigned char>& data) override {
    server_->setServerData(const_cast<unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  }

  void abandon() override { abandoned_ = true; }

 private:
  PiCoSystem& system_;
  // Every wait of the download, the disconnect included; ends with it.
  tqz::comm::WaitBound share_;
  PiCoServer* server_ = nullptr;
  bool connected_ = false;
  bool abandoned_ = false;
  bool threaded_ = false;
  int resource_ = 0;
};

class NlsSystemLink final : public tqz::nls::SystemLink {
 public:
  PiCoSystem* acquire(PiCoSystem* system, const char* name) override {
    if (system != nullptr) {
      PiCoSystem::useObject(system);
      return system;
    }
    PiCoSystem* out = nullptr;
    unsigned rc;
    if (name == nullptr) {
      if (PiCoSystem::getMostRecentObject(&out) == 0) return out;
      PiNlWString defaultName;
      PiCoSystemConfig config;
      if (config.getDefaultSystemNameW(defaultName, nullptr) != 0 || defaultName.empty())
        tqz::nls::logMessage(nullptr, 2008, tqz::nls::kError);
      // No object can have an empty name: not trying spares the caller the
      // system objects' own complaint about it with every conversion.
      rc = defaultName.empty() ? tqz::rc::kBadSystemName : PiCoSystem::createW(&out, defaultName.c_str(), nullptr);
    } else {
      rc = PiCoSystem::create(&out, name, nullptr);
    }
    if (rc != 0 || out == nullptr) {
      tqz::nls::logMessage(nullptr, 1148, tqz::nls::kError, {std::to_string(rc)});
      return nullptr;
    }
    return out;
  }

  void release(PiCoSystem* system) override { PiCoSystem::releaseObject(system); }

  std::string systemName(PiCoSystem& system) override {
    const char* name = system.getSystemName();
    return name != nullptr ? name : "";
  }

  unsigned openCentral(PiCoSystem& system, const std::wstring& resourceText,
                       std::unique_ptr<tqz::nls::CentralConnection>& connection) override {
    connection.reset();
    auto central = std::make_unique<CentralConnection>(system, resourceText);
    unsigned rc = central->open();
    if (rc == 0) connection = std::move(central);
    return rc;
  }
};

}  // namespace

void installNlsSystemLink() {
  static NlsSystemLink& link = tqz::keep<NlsSystemLink>();
  tqz::nls::installSystemLink(&link);
}

}  // namespace tqz::system
