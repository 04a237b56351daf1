// Downloads the table of a CCSID pair from the host's central server: the
// attributes are exchanged once per connection, then the table is asked for
// and its item handed to the table, which checks and saves it.
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/stream/ds_header.hpp"
#include "base/util/PiNlString.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/PiNlConversionTable.hpp"
#include "nls/PiNlStrFile.hpp"
#include "nls/nls_services.hpp"
#include "nls/table_download_ds.hpp"
#include "nls/workstation_codepage.hpp"
#include "platform/return_codes.hpp"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

namespace tqz::nls {
namespace {

using tqz::base::kHeaderLength;

// Failures that say the central server is not answering (or not there), as
// against a reply it gave: every other table asked for would wait as long.
bool unanswered(unsigned rc) {
  switch (rc) {
    case tqz::rc::kConnectTimeout:
    case tqz::rc::kSendRecvTimeout:
    case tqz::rc::kWsaTimedOut:
    case tqz::rc::kPeerClosed:
    case tqz::rc::kNotConnected:
    case tqz::rc::kWsaConnectionRefused:
    case tqz::rc::kWsaConnectionReset:
      return true;
    default:
      return false;
  }
}

// The systems whose central server did not answer, with when: a connect asks
// for several tables in turn, and each would wait out the same time-out.
// Within the tables' retry delay this process asks that server no more.
class SilentServers {
 public:
  static bool recent(const std::string& system) {
    std::lock_guard<std::mutex> hold(lock());
    auto it = since().find(system);
    if (it == since().end()) return false;
    if (std::chrono::steady_clock::now() - it->second < tableRetryDelay()) return true;
    since().erase(it);
    return false;
  }
  static void note(const std::string& system) {
    std::lock_guard<std::mutex> hold(lock());
    since()[system] = std::chrono::steady_clock::now();
  }
  static void forget(const std::string& system) {
    std::lock_guard<std::mutex> hold(lock());
    since().erase(system);
  }

 private:
  static std::mutex& lock() {
    static std::mutex m;
    static const tqz::os::ForkHold forFork(m);
    return m;
  }
  static std::map<std::string, std::chrono::steady_clock::time_point>& since() {
    using Table = std::map<std::string, std::chrono::steady_clock::time_point>;
    static Table& table = tqz::keep<Table>();
    return table;
  }
};

// Receives the rest of a reply into the buffers its data stream gives.
unsigned receiveInto(CentralConnection& central, PiBbBitStreamList& buffers) {
  for (PiBbBitStream* b : buffers) {
    if (b->size() == 0) continue;
    unsigned rc = central.receive(b->buffer(), static_cast<std::size_t>(b->size()));
    if (rc != 0) return rc;
    b->setDataLength(b->size());
  }
  return 0;
}

unsigned receiveHeader(CentralConnection& central, PiBbBitStream& header) {
  if (!header.allocateBuffer(kHeaderLength)) return tqz::rc::kNotEnoughMemory;
  unsigned rc = central.receive(header.buffer(), kHeaderLength);
  if (rc == 0) header.setDataLength(kHeaderLength);
  return rc;
}

unsigned exchangeServerAtts(CentralConnection& central) {
  if (central.serverData().size() >= kHeaderLength) return 0;  // done on this connection already
  unsigned long ccsid = kDefaultClientCcsid;
  unsigned long codePage = 0;
  if (processCodePage(&codePage) == 0 && codePage != 0) {
    const long workstation = PiNlCodePage::cpidToCCSID(static_cast<long>(codePage));
    if (workstation > 0) ccsid = static_cast<unsigned long>(workstation);
  }
  unsigned char request[kExchangeAttributesLength];
  buildExchangeAttributes(static_cast<std::uint32_t>(ccsid), request);
  unsigned rc = central.send(request, sizeof request);
  if (rc != 0) return rc;
  PiBbBitStream header;
  rc = receiveHeader(central, header);
  if (rc != 0) return rc;
  ESAReplyDS reply;
  PiBbBitStreamList* buffers = reply.getData(header);
  if (buffers == nullptr) {
    central.abandon();
    return tqz::rc::kTableReplyRejected;
  }
  rc = receiveInto(central, *buffers);
  if (rc != 0) return rc;
  reply.markDone();
  central.setServerData(reply.whole());
  return 0;
}

unsigned fetchThatTable(CentralConnection& central, unsigned long source, unsigned long target, TableSink& sink,
                        const std::string& systemName, bool& silent) {
  unsigned rc = 0;
  bool saved = false;
  PiNlRequestDS request(central.correlationID(), source, target, 1);
  if (!request.ok()) {
    rc = tqz::rc::kTableReplyRejected;
  } else {
    rc = central.send(request.bytes(), request.length());
    PiBbBitStream header;
    if (rc == 0) rc = receiveHeader(central, header);
    PiNlReplyDS reply;
    PiBbBitStreamList* buffers = nullptr;
    if (rc == 0) {
      buffers = reply.getData(header);
      if (buffers == nullptr) {
        // Another server's reply, or longer than any table: whatever follows
        // on the connection is not ours to read.
        central.abandon();
        rc = tqz::rc::kTableReplyRejected;
      }
    }
    if (rc == 0) rc = receiveInto(central, *buffers);
    silent = unanswered(rc);
    if (rc == 0 && !reply.setDataMembers()) rc = tqz::rc::kTableReplyRejected;
    if (rc == 0) {
      if (reply.errorClass() != 0)
        logMessage(nullptr, 2005, kError,
                   {std::to_string(reply.errorClass()), std::to_string(reply.returnCode())});
      rc = static_cast<unsigned>(reply.errorClass()) + reply.returnCode();
    }
    if (rc == 0) {
      if (reply.itemLength() == 0) {
        logMessage(nullptr, 4021, kError,
                   {"National Language Support", "1126", "../core/source/pinlcntb", __DATE__});
        rc = tqz::rc::kTableNotAvailable;
      } else {
        rc = sink.save(reply.item(), reply.itemLength());
        saved = rc == 0;
        if (saved) logMessage(nullptr, 1903, kInfo, {sink.fileName()});
      }
    }
  }
  if (!saved) logMessage(nullptr, 2004, kError, {systemName});
  return rc;
}

}  // namespace

unsigned downloadTable(PiCoSystem& system, unsigned long sourceCcsid, unsigned long targetCcsid, TableSink& sink,
                       bool* serverSilent) {
  bool silent = false;
  struct Report {
    bool& silent;
    bool* out;
    ~Report() {
      if (out != nullptr) *out = silent;
    }
  } report{silent, serverSilent};
  SystemLink* link = systemLink();
  if (link == nullptr) {
    logMessage(nullptr, 2008, kError);
    return tqz::rc::kTableNotAvailable;
  }
  PiNlWString text = CO_MsgFile.getw(1907);
  text.replace2(L"%1", PiNlString::other(std::to_string(sourceCcsid).c_str()).c_str());
  text.replace2(L"%2", PiNlString::other(std::to_string(targetCcsid).c_str()).c_str());
  const std::string name = link->systemName(system);
  if (SilentServers::recent(name)) {
    trace("NL CNTB:download: central server of " + name + " did not answer a moment ago");
    silent = true;
    return tqz::rc::kTableNotAvailable;
  }
  std::unique_ptr<CentralConnection> central;
  unsigned rc = link->openCentral(system, text, central);
  logMessage(nullptr, 1901, kInfo, {name});
  if (rc == 0 && central != nullptr) rc = exchangeServerAtts(*central);
  if (rc != 0 || central == nullptr) {
    silent = unanswered(rc);
    if (silent) SilentServers::note(name);
    logMessage(nullptr, 2004, kError, {name});
    return tqz::rc::kTableNotAvailable;
  }
  rc = fetchThatTable(*central, sourceCcsid, targetCcsid, sink, name, silent);
  if (silent)
    SilentServers::note(name);
  else
    SilentServers::forget(name);
  return rc;
}

}  // namespace tqz::nls
