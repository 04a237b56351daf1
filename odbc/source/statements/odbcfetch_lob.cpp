// Reading a LOB value through its locator, a piece at a time.
#include "statements/odbcfetch_lob.hpp"

#include <algorithm>
#include <atomic>

#include "base/util/byte_order.hpp"
#include "frame/odbcmsgids.hpp"
#include "datastream/odbcreq.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace odbclob {

namespace {
// Reads a LOB value from the host through its locator and holds the size limit for values kept
// whole. readLobValue calls fetchRtvLOBData until the wanted units have arrived; that sends one
// request and lets readLobReply check the answer. lobChunk points into replies[1], so its bytes
// must be copied before that reply is freed or the next read begins. Lengths and offsets count
// characters for double-byte data and bytes otherwise.
constexpr std::uint64_t kKeptLobLimit = std::uint64_t{15} << 20;
// Relaxed access is enough because no other data is published through this value.
std::atomic<std::uint64_t> keptLimit{kKeptLobLimit};
}  // namespace

std::uint64_t keptLobLimit() noexcept { return keptLimit.load(std::memory_order_relaxed); }

void setKeptLobLimitForTesting(std::uint64_t bytes) noexcept {
  keptLimit.store(bytes != 0 ? bytes : kKeptLobLimit, std::memory_order_relaxed);
}

unsigned int readLobReply(const ParameterPointers& reply, std::size_t askedBytes, LobChunk& out) {
  // Cleared first, so a refused reply leaves an empty chunk and no stale pointer.
  out = LobChunk{};
  const unsigned char* p = reply.resultData;
  if (p == nullptr) return odbcmsg::kMalformedReply;
  const std::uint32_t ll = ParameterPointers::ll(p);
  // The 12 bytes are the length field (4), code point (2), CCSID (2) and data length (4); an ll of
  // 112 therefore leaves 100 bytes of data.
  if (ll < 12 || tqz::base::getU16BE(p + 4) != kLobDataCP) return odbcmsg::kMalformedReply;
  const std::size_t following = ll - 12;
  const std::uint32_t length = tqz::base::getU32BE(p + 8);
  if (askedBytes == 0) {
    if (following != 0) return odbcmsg::kMalformedReply;
  } else if (length != following || following > askedBytes) {
    return odbcmsg::kMalformedReply;
  }
  out.ccsid = tqz::base::getU16BE(p + 6);
  out.length = length;
  out.data = p + 12;
  out.bytes = following;
  return 0;
}

}  // namespace odbclob

unsigned int STATEMENT_INFO::fetchRtvLOBData(std::uint32_t locator, std::uint32_t length, std::uint32_t offset) {
  unsigned int rc = 0;
  // The trace holds the address of rc, which is why the failures below assign rc as they return.
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcfetch.fetchRtvLOBData");
  ParameterPointers& pp = replies[1];
  // Freeing the reply leaves the old chunk's pointer dangling, so both are reset together.
  pp.freeServerDataStream();
  lobChunk = odbclob::LobChunk{};
  rc = beginStatementRequest(odbclob::kRetrieveLobData, 0x84000000u, 100);
  if (rc == 0) rc = addLongParam(0x3818, locator);
  if (rc == 0) rc = addLongParam(0x3819, length);
  if (rc == 0) rc = addLongParam(0x381A, offset);
  if (rc == 0) rc = addLongParam(0x3828, currentColumn == kNone ? 0u : currentColumn + 1);
  if (rc == 0) rc = addByteParam(0x3821, 0xF1);
  if (rc != 0) return rc;
  if ((rc = sendRcvDataStream(pp)) != 0) return rc;
  if (pp.errorClass != 0) {
    // Only a negative code fails the read; anything else is stored as a warning and the data is
    // still taken.
    if (pp.returnCode < 0) {
      return rc = errList.fail(odbcmsg::kHostError);
    }
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "fetchRtvLobData received a sClass of " << pp.errorClass << " and lRC of " << pp.returnCode
             << std::endl;
    }
    errList.vstoreError(odbcmsg::warning(odbcmsg::kHostError));
  }
  // Double-byte data counts characters: the bytes asked are twice the length.
  const std::size_t asked = std::size_t{length} * (lobDoubleByte ? 2 : 1);
  if (odbclob::readLobReply(pp, asked, lobChunk) != 0) {
    errList.vstoreError(odbcmsg::kMalformedReply);
    pp.freeServerDataStream();
    return rc = odbcmsg::kMalformedReply;
  }
  return rc;
}

// Builds a 4-byte big-endian count of units followed by the data. Zero units send no request and
// give just the count; on failure the vector comes back empty.
unsigned int STATEMENT_INFO::readLobValue(std::uint32_t locator, std::uint32_t offset, std::uint32_t units,
                                          std::vector<unsigned char>& into) {
  const std::uint64_t unit = lobDoubleByte ? 2 : 1;
  into.clear();
  // The size came from the host: room grows with the bytes that arrive.
  into.reserve(4 + std::min<std::uint64_t>(std::uint64_t{units} * unit, std::uint64_t{1} << 20));
  into.resize(4);
  tqz::base::putU32BE(into.data(), units);
  std::uint32_t taken = 0;
  unsigned int rc = 0;
  while (taken < units) {
    // If 1000 units are wanted and 600 arrive, the next request asks for 400 at offset + 600.
    // readLobReply refuses more than was asked, so taken cannot pass units.
    if ((rc = fetchRtvLOBData(locator, units - taken, offset + taken)) != 0) break;
    // A host that stops short would otherwise be asked for ever.
    if (lobChunk.bytes == 0 || lobChunk.bytes % unit != 0) {
      errList.vstoreError(odbcmsg::kMalformedReply);
      rc = odbcmsg::kMalformedReply;
      break;
    }
    into.insert(into.end(), lobChunk.data, lobChunk.data + lobChunk.bytes);
    taken += static_cast<std::uint32_t>(lobChunk.bytes / unit);
  }
  replies[1].freeServerDataStream();
  lobChunk = odbclob::LobChunk{};
  if (rc != 0) into.clear();
  return rc;
}
