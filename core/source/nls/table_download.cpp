// Downloads the table of a CCSID pair from the host's central server: the
// attributes are exchanged once per connection, then the table is asked for
// and its item handed to the table, which checks and saves it.
#include <string>
#include <vector>

#include "base/stream/ds_header.hpp"
#include "base/util/PiNlString.hpp"
#include "nls/PiNlCodePage.hpp"
#include "nls/PiNlStrFile.hpp"
#include "nls/nls_services.hpp"
#include "nls/table_download_ds.hpp"
#include "nls/workstation_codepage.hpp"
#include "platform/return_codes.hpp"

namespace tqz::nls {
namespace {

using tqz::base::kHeaderLength;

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
                        const std::string& systemName) {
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

unsigned downloadTable(PiCoSystem& system, unsigned long sourceCcsid, unsigned long targetCcsid, TableSink& sink) {
  SystemLink* link = systemLink();
  if (link == nullptr) {
    logMessage(nullptr, 2008, kError);
    return tqz::rc::kTableNotAvailable;
  }
  PiNlWString text = CO_MsgFile.getw(1907);
  text.replace2(L"%1", PiNlString::other(std::to_string(sourceCcsid).c_str()).c_str());
  text.replace2(L"%2", PiNlString::other(std::to_string(targetCcsid).c_str()).c_str());
  const std::string name = link->systemName(system);
  std::unique_ptr<CentralConnection> central;
  unsigned rc = link->openCentral(system, text, central);
  logMessage(nullptr, 1901, kInfo, {name});
  if (rc != 0 || central == nullptr || exchangeServerAtts(*central) != 0) {
    logMessage(nullptr, 2004, kError, {name});
    return tqz::rc::kTableNotAvailable;
  }
  return fetchThatTable(*central, sourceCcsid, targetCcsid, sink, name);
}

}  // namespace tqz::nls
