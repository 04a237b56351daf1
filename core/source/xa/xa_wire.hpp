#pragma once
// The XA requests to the host database server and the reading of their
// replies. Requests: the 20-byte header (server ID 0xE00A), a 20-byte
// template and LL/CP parameters, all big-endian but the correlation ID.
// Replies: the 20-byte header, a 20-byte template whose words at offsets 34
// and 38 of the reply are the error class and the return code, then data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tqzxa.h"

namespace tqz::xa {

constexpr std::uint16_t kXAServerID = 0xE00A;
constexpr std::uint16_t kDatabaseServerID = 0xE004;
constexpr std::size_t kReplyHeaderLength = 40;

enum RequestID : std::uint16_t {
  kCommit = 0x18A1,
  kEnd = 0x18A3,
  kForget = 0x18A4,
  kPrepare = 0x18A6,
  kRecover = 0x18A7,
  kRollback = 0x18A8,
  kStart = 0x18A9,
  kDatabaseExchange = 0x1F80,
};

// "xa_commit", "xa_start", ... by the low four bits of the request ID.
const char* requestName(std::uint16_t requestID);

// The next correlation ID of the process.
std::uint32_t nextCorrelationID();

// start, end, prepare, commit, rollback, forget: RMID, flags and XID, and for
// start the options the RM was recorded with (time-outs and the
// loosely-coupled flag).
std::vector<unsigned char> buildRequest(std::uint16_t requestID, const XID& xid, int rmid, long flags,
                                        const tqzXA_addRMID_Options& options, std::uint32_t correlationID);
std::vector<unsigned char> buildRecover(int rmid, long flags, long count, std::uint32_t correlationID);
// The exchange xa_open sends the database server; an empty name leaves the
// database parameter out.
std::vector<unsigned char> buildDatabaseExchange(const char* databaseName, std::uint32_t correlationID);

// The 40-byte reply header.
struct ReplyHeader {
  std::uint32_t totalLength = 0;
  std::uint16_t errorClass = 0;
  // The host's XA code: negative codes travel as 16-bit two's complement.
  int returnCode = 0;
};
// False when the total length is below the header's own 40 bytes.
bool readReplyHeader(const unsigned char header[kReplyHeaderLength], ReplyHeader& out);

// Reads the data of a recover reply: its items until the data are used up.
// An item of code point 0x38A1 holds a count and that many XIDs of 140 bytes;
// at most `room` of them are stored. Returns the number stored, or
// XAER_RMERR when an item's length is below 6 or past the end, when the XIDs
// an item counts do not fit in it, or when an XID's lengths are impossible.
int readRecoverData(const unsigned char* data, std::size_t length, XID* xids, long room);

}  // namespace tqz::xa
