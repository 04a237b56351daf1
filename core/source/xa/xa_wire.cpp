/*
 * Lays out the requests byte by byte and takes the replies apart. A request is a 40-byte head
 * followed by items, each made of a 4-byte length that counts itself, a 2-byte code point and a
 * value. The builders fix the total size and the number of items before they write, so both must
 * be kept in step with what is written afterwards. Recover data come back as items of the same
 * form, and their lengths are checked against the bytes at hand.
 */
#include "xa/xa_wire.hpp"

#include <atomic>
#include <cstring>

#include "base/stream/byte_reader.hpp"
#include "security/password_convert.hpp"

namespace tqz::xa {
namespace {

using tqz::base::ByteReader;
using tqz::base::ByteWriter;

constexpr std::uint16_t kCpRmid = 0x38A0;
constexpr std::uint16_t kCpFlags = 0x38A5;
constexpr std::uint16_t kCpXid = 0x38A2;
constexpr std::uint16_t kCpCount = 0x38A6;
constexpr std::uint16_t kCpXidList = 0x38A1;
constexpr std::uint16_t kCpTimeout = 0x38A7;
constexpr std::uint16_t kCpLockTimeout = 0x38A9;
constexpr std::uint16_t kCpLoose = 0x38AA;
constexpr std::uint16_t kCpLevel = 0x383A;
constexpr std::uint16_t kCpDatabase = 0x3826;
// Three 4-byte numbers and the 128 data bytes, 140 in all.
constexpr std::size_t kXidLength = 12 + XIDDATASIZE;
constexpr std::size_t kDatabaseNameLength = 18;

// Atomic, because requests may be built on several threads at once. The first ID given out is 1,
// and the counter wraps to 0 after the largest 32-bit value.
std::atomic<std::uint32_t> g_corrID{0};

// Writes 40 bytes. total covers the head as well as the items, and parameters is the number of
// items that follow.
void writeHead(ByteWriter& w, std::size_t total, std::uint16_t serverID, std::uint16_t requestID,
               std::uint32_t correlationID, std::uint16_t parameters) {
  w.u32(static_cast<std::uint32_t>(total));
  w.u16(0);
  w.u16(serverID);
  w.u32(0);
  w.u32Host(correlationID);
  w.u16(20);
  w.u16(requestID);
  w.u32(0x80000000u);
  w.u32(0);
  w.u16(1);
  w.u16(1);
  for (int i = 0; i < 6; ++i) w.u8(0);
  w.u16(parameters);
}

void writeU32Item(ByteWriter& w, std::uint16_t codePoint, std::uint32_t value) {
  // Four bytes of length, two of code point and four of value.
  w.u32(10);
  w.u16(codePoint);
  w.u32(value);
}

}  // namespace

const char* requestName(std::uint16_t requestID) {
  static const char* const names[16] = {"xa_close",  "xa_commit", "xa_complete", "xa_end",     "xa_forget",
                                        "xa_open",   "xa_prepare", "xa_recover", "xa_rollback", "xa_start",
                                        "xa_unknown", "xa_unknown", "xa_unknown", "xa_unknown", "xa_unknown",
                                        "xa_unknown"};
  // The mask keeps the index within the 16 names whatever ID is passed.
  return names[requestID & 0x0F];
}

std::uint32_t nextCorrelationID() { return ++g_corrID; }

std::vector<unsigned char> buildRequest(std::uint16_t requestID, const XID& xid, int rmid, long flags,
                                        const tqzXA_addRMID_Options& options, std::uint32_t correlationID) {
  // The head's 40 bytes, two number items of 10 and the XID item of 146, which makes three items.
  // A start with all three options below comes to 206 + 10 + 10 + 7 = 233 bytes and six items.
  std::size_t total = 206;
  std::uint16_t parameters = 3;
  const bool start = requestID == kStart;
  const unsigned opts = options.opts;
  if (start && (opts & TQZXA_OPT_RMTO)) total += 10, ++parameters;
  if (start && (opts & TQZXA_OPT_RMLK)) total += 10, ++parameters;
  if (start && (opts & TQZXA_OPT_LCS)) total += 7, ++parameters;
  std::vector<unsigned char> out(total);
  ByteWriter w(out.data(), out.size());
  writeHead(w, total, kXAServerID, requestID, correlationID, parameters);
  writeU32Item(w, kCpRmid, static_cast<std::uint32_t>(rmid));
  writeU32Item(w, kCpFlags, static_cast<std::uint32_t>(flags));
  w.u32(static_cast<std::uint32_t>(6 + kXidLength));
  w.u16(kCpXid);
  w.u32(static_cast<std::uint32_t>(xid.formatID));
  w.u32(static_cast<std::uint32_t>(xid.gtrid_length));
  w.u32(static_cast<std::uint32_t>(xid.bqual_length));
  // The whole array is sent whatever the two lengths say, which keeps the item at a fixed size.
  w.bytes(xid.data, XIDDATASIZE);
  // These conditions repeat those of the size calculation above; changing one side alone would
  // make the announced total or item count wrong.
  if (start && (opts & TQZXA_OPT_RMTO)) writeU32Item(w, kCpTimeout, options.rmto);
  if (start && (opts & TQZXA_OPT_RMLK)) writeU32Item(w, kCpLockTimeout, options.rmlk);
  if (start && (opts & TQZXA_OPT_LCS)) {
    w.u32(7);
    w.u16(kCpLoose);
    w.u8(0xE2);
  }
  return out;
}

std::vector<unsigned char> buildRecover(int rmid, long flags, long count, std::uint32_t correlationID) {
  // The head and three number items: 40 + 3 * 10.
  std::vector<unsigned char> out(70);
  ByteWriter w(out.data(), out.size());
  writeHead(w, out.size(), kXAServerID, kRecover, correlationID, 3);
  writeU32Item(w, kCpRmid, static_cast<std::uint32_t>(rmid));
  writeU32Item(w, kCpFlags, static_cast<std::uint32_t>(flags));
  writeU32Item(w, kCpCount, static_cast<std::uint32_t>(count));
  return out;
}

std::vector<unsigned char> buildDatabaseExchange(const char* databaseName, std::uint32_t correlationID) {
  const bool named = databaseName != nullptr && databaseName[0] != '\0';
  // The head and the level item of 18 bytes give 58; a database name adds an item of 26.
  std::vector<unsigned char> out(named ? 84 : 58);
  ByteWriter w(out.data(), out.size());
  writeHead(w, out.size(), kDatabaseServerID, kDatabaseExchange, correlationID, named ? 2 : 1);
  static const unsigned char level[12] = {0x00, 0x24, 0xE5, 0xF5, 0xD9, 0xF1, 0xD4, 0xF0, 0xF1, 0x40, 0x40, 0x40};
  w.u32(18);
  w.u16(kCpLevel);
  w.bytes(level, sizeof level);
  if (named) {
    unsigned char name[kDatabaseNameLength];
    // A name longer than 18 characters is cut to 18.
    const std::size_t n = ::strnlen(databaseName, kDatabaseNameLength);
    convert_A2E(reinterpret_cast<const unsigned char*>(databaseName), n, name, sizeof name, true);
    w.u32(26);
    w.u16(kCpDatabase);
    w.u16(37);
    w.bytes(name, sizeof name);
  }
  return out;
}

bool readReplyHeader(const unsigned char header[kReplyHeaderLength], ReplyHeader& out) {
  ByteReader r(header, kReplyHeaderLength);
  std::uint16_t code = 0;
  r.u32(out.totalLength);
  // After the total this leads to offset 34 for the error class; the return code follows at 38 and
  // ends the header.
  r.skip(30);
  r.u16(out.errorClass);
  r.skip(2);
  r.u16(code);
  // The code is a signed 16-bit number: 0xFFFC becomes -4.
  out.returnCode = static_cast<std::int16_t>(code);
  return r.ok() && out.totalLength >= kReplyHeaderLength;
}

int readRecoverData(const unsigned char* data, std::size_t length, XID* xids, long room) {
  ByteReader items(data, length);
  int stored = 0;
  while (items.remaining() > 0) {
    std::uint32_t ll = 0;
    std::uint16_t cp = 0;
    items.u32(ll);
    items.u16(cp);
    ByteReader item;
    // The length includes its own six bytes, so a smaller one has to be refused before the
    // subtraction, which would otherwise wrap to a huge number.
    if (!items.ok() || ll < 6 || !items.sub(ll - 6, item)) return XAER_RMERR;
    // sub has already moved items past this one, so an unknown code point is simply passed over.
    if (cp != kCpXidList) continue;
    std::uint32_t count = 0;
    // Dividing avoids a product of count and 140 that could overflow a 32-bit size.
    if (!item.u32(count) || item.remaining() / kXidLength < count) return XAER_RMERR;
    stored = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t format = 0, gtrid = 0, bqual = 0;
      item.u32(format);
      item.u32(gtrid);
      item.u32(bqual);
      if (gtrid > MAXGTRIDSIZE || bqual > MAXBQUALSIZE) return XAER_RMERR;
      // XIDs beyond the caller's room are skipped, though their lengths have been checked. With
      // five in the list and room for three, three are stored and 3 is returned.
      if (room < 0 || static_cast<unsigned long>(stored) >= static_cast<unsigned long>(room) || xids == nullptr) {
        item.skip(XIDDATASIZE);
        continue;
      }
      XID& x = xids[stored++];
      x.formatID = static_cast<std::int32_t>(format);
      x.gtrid_length = static_cast<long>(gtrid);
      x.bqual_length = static_cast<long>(bqual);
      item.bytes(x.data, XIDDATASIZE);
    }
    if (!item.ok()) return XAER_RMERR;
  }
  // Zero when the data hold no XID list.
  return stored;
}

}  // namespace tqz::xa
