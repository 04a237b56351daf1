// The XA switch and the exported XA functions: resource managers over the
// C interface's system objects and server handles, their requests sent raw
// on the database server's connection (no work queue).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/trace/PiSvDTrace.hpp"
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"
#include "tqzxa.h"
#include "xa/XA_Map.hpp"
#include "xa/xa_open_string.hpp"
#include "xa/xa_trace.hpp"
#include "xa/xa_wire.hpp"

namespace tqz::xa {
namespace {

// The service that tqzXA_open connects and records in the entry, so later requests for that RMID
// go to the same one. RMIDs added through tqzXA_addRMID carry the caller's service instead.
constexpr unsigned long kOpenService = 5;
// Bounds the scratch block of drain, so that a large announced length does not lead to an equally
// large allocation.
constexpr unsigned long kDrainChunk = 64 * 1024;
// The largest reply buffer a recover sets up.
constexpr std::uint64_t kMaxReplyBuffer = 16 * 1024 * 1024;

// Receives and drops `remaining` bytes, so the next reply starts where it
// should.
unsigned drain(unsigned long server, std::uint64_t remaining) {
  // With 150000 bytes left and full receives, the rounds take 65536, 65536 and 18928 bytes. With
  // nothing left the block is empty and the loop does not run.
  std::vector<unsigned char> block(static_cast<std::size_t>(remaining < kDrainChunk ? remaining : kDrainChunk));
  while (remaining > 0) {
    unsigned long want = static_cast<unsigned long>(remaining < kDrainChunk ? remaining : kDrainChunk);
    unsigned long got = want;
    unsigned rc = tqzCO_Recv(server, block.data(), &got, want);
    if (rc != 0) return rc;
    // Counts what arrived, not what was asked for, so a short receive leads to another round.
    remaining -= got;
  }
  return 0;
}

// Sends a request and reads its reply: the 40-byte header, then the data into
// `reply` (when given and large enough; else dropped). 0, 111 for data
// larger than the reply buffer, or the send's or receive's code.
unsigned sendrecv(unsigned long server, const std::vector<unsigned char>& request, int* rc,
                  unsigned char* reply, unsigned long* replyLength) {
  unsigned result = 0;
  PiSvDTrace scope(dTraceCO, PiSvDTrace::UInt, &result, "XA:sendrecv");
  result = tqzCO_Send(server, request.data(), static_cast<unsigned long>(request.size()));
  if (result == 0) result = tqzCO_Flush(server);
  if (result != 0) return result;
  unsigned char head[kReplyHeaderLength];
  unsigned long got = sizeof head;
  result = tqzCO_Recv(server, head, &got, sizeof head);
  if (result != 0) return result;
  ReplyHeader header;
  // A total below the header's own length is no reply of ours: the
  // connection is out of step.
  if (!readReplyHeader(head, header)) return result = tqz::rc::kPeerClosed;
  // Set as soon as the header is read, so the caller has the peer's code even if the data after it
  // fail to arrive. A result of 0 says only that the exchange worked; whether the request was
  // accepted stands in this code, and callers must test both.
  if (rc != nullptr) *rc = header.returnCode;
  if (traceActive())
    trace("XA: errClass=" + hex(static_cast<std::uint64_t>(header.errorClass)) +
          " errCode=" + hex(static_cast<std::uint64_t>(static_cast<std::uint16_t>(header.returnCode))));
  // Cannot wrap, as readReplyHeader refuses totals below 40. A total of 52 leaves 12 bytes of
  // data.
  const std::uint64_t remaining = header.totalLength - kReplyHeaderLength;
  // replyLength comes in as the capacity of the buffer and goes out as the number of bytes stored.
  // It is set to 0 at once, so the early returns and failures below report no data.
  const unsigned long capacity = replyLength != nullptr ? *replyLength : 0;
  if (replyLength != nullptr) *replyLength = 0;
  if (remaining == 0) return result;
  if (reply == nullptr || replyLength == nullptr) return result = drain(server, remaining);
  // An oversized reply is still read to its end before the error is returned, or its rest would be
  // taken for the header of the next reply. If that reading fails, its code wins over the overflow
  // code.
  if (remaining > capacity) {
    result = drain(server, remaining);
    return result = result != 0 ? result : tqz::rc::kBufferOverflow;
  }
  unsigned long want = static_cast<unsigned long>(remaining);
  got = want;
  result = tqzCO_Recv(server, reply, &got, want);
  if (result == 0) *replyLength = got;
  return result;
}

// The way of the requests that carry one XID: find the server, build the request, exchange it and
// hand the peer's code back unchanged. A null XID or a failed lookup gives XAER_INVAL, and a
// failed exchange gives XAER_RMERR, so a transport code never reaches the transaction manager.
int common(std::uint16_t requestID, XID* xid, int rmid, long flags) {
  int rc = XA_OK;
  PiSvDTrace scope(dTraceCO, PiSvDTrace::Int, &rc, "XA:commonflow");
  if (xid == nullptr) return rc = XAER_INVAL;
  if (traceActive())
    trace(std::string("XA:commonflow request=") + requestName(requestID) + " xid=" + hexBytes(xid->data, XIDDATASIZE) +
          " RMID=" + hex(rmid) + " flags=" + hex(static_cast<std::uint64_t>(flags)));
  ScopeSrvHandle server;
  tqzXA_addRMID_Options options{};
  if (XA_Map::instance().findRMID(rmid, server, &options) != XA_OK) return rc = XAER_INVAL;
  std::vector<unsigned char> request = buildRequest(requestID, *xid, rmid, flags, options, nextCorrelationID());
  int reply = 0;
  if (sendrecv(server.server(), request, &reply, nullptr, nullptr) != 0) return rc = XAER_RMERR;
  return rc = reply;
}

// The exported functions run their bodies through this, because their callers are C and no
// exception may leave them. XAER_RMERR is what the guard is given to return on failure.
template <typename Body>
int guardedXA(const char* name, Body&& body) noexcept {
  return tqz::boundary::guardedOr<int>(name, XAER_RMERR, XAER_RMERR, std::forward<Body>(body));
}

// Shows a value only when its bit in opts is set. The two names are read with a bound, since they
// may fill their arrays without a terminator. An option without a value of its own shows only in
// the hex opts.
std::string optionText(const tqzXA_addRMID_Options& o) {
  std::string text = "XA:addRMID opts=" + hex(static_cast<std::uint64_t>(o.opts));
  if (o.opts & TQZXA_OPT_DBN) text += " dbn=" + std::string(o.dbn, ::strnlen(o.dbn, sizeof o.dbn));
  if (o.opts & TQZXA_OPT_RMTO) text += " rmto=" + std::to_string(o.rmto);
  if (o.opts & TQZXA_OPT_RMLK) text += " rmlk=" + std::to_string(o.rmlk);
  if (o.opts & TQZXA_OPT_TMN) text += " tmn=" + std::string(o.tmn, ::strnlen(o.tmn, sizeof o.tmn));
  return text;
}

// The scrambled open string of a system into out (TQZXA_OPENSTRING_SIZE bytes).
int writeOpenString(unsigned long systemHandle, const tqzXA_addRMID_Options* options, char* out) {
  char name[256] = {};
  // One less than the zeroed array, which keeps a terminator behind the longest name.
  unsigned long length = 255;
  if (tqzCO_GetSystemName(systemHandle, name, &length) != 0) return XAER_INVAL;
  tqz::platform::SecretBytes<TQZCO_PASSWORD_SIZE> password;
  char user[TQZCO_USERID_SIZE] = {};
  if (tqzCO_GetUserIDPassword(systemHandle, user, reinterpret_cast<char*>(password.data())) != 0) return XAER_INVAL;
  OpenInfo info;
  info.system = name;
  info.user = user;
  info.password.assign(reinterpret_cast<const char*>(password.data()),
                       ::strnlen(reinterpret_cast<const char*>(password.data()), password.size()));
  if (options != nullptr && (options->opts & TQZXA_OPT_DBN))
    info.database.assign(options->dbn, ::strnlen(options->dbn, sizeof options->dbn));
  std::string plain;
  std::string scrambled;
  const bool ok = plainOpenString(info, plain);
  if (ok) {
    ScrambleKeys keys;
    readScrambleKeys(keys);
    scrambled = scrambleOpenString(plain, keys);
  }
  // Holds the password in clear, so it is wiped before the result is looked at, which covers the
  // failure exit as well.
  tqz::platform::wipeSecret(plain);
  // The terminator needs a place too, so the longest string that fits has TQZXA_OPENSTRING_SIZE -
  // 1 characters. On failure nothing has been written to out.
  if (!ok || scrambled.size() >= TQZXA_OPENSTRING_SIZE) {
    tqz::platform::wipeSecret(scrambled);
    trace("XA:addRMID open string not made");
    return XAER_INVAL;
  }
  std::memcpy(out, scrambled.c_str(), scrambled.size() + 1);
  tqz::platform::wipeSecret(scrambled);
  return XA_OK;
}

}  // namespace
}  // namespace tqz::xa

using namespace tqz::xa;

extern "C" {

// The first argument is not used. The caller receives the address of the library's own static
// switch and must not free it.
TQZ_EXPORT int GetXaSwitch(unsigned long, struct xa_switch_t** out) {
  return guardedXA("GetXaSwitch", [&] {
    if (out == nullptr) return XAER_INVAL;
    *out = &g_tqzGlobalXASwitch;
    return XA_OK;
  });
}

TQZ_EXPORT int tqzXA_addRMID(int rmid, unsigned long systemHandle, unsigned long service,
                             const tqzXA_addRMID_Options* options, char* openString) {
  return guardedXA("tqzXA_addRMID", [&]() -> int {
    if (traceActive()) {
      trace("XA:addRMID RMID=" + hex(rmid) + " hSys=" + hex(systemHandle) + " nSrv=" + std::to_string(service));
      if (options != nullptr) trace(optionText(*options));
    }
    // A zero system handle turns the call into an update of a recorded RMID's options. The service
    // is then ignored and openString is left unwritten.
    if (systemHandle == 0) return XA_Map::instance().updateRMID(rmid, options);
    // Made before the entry is added, so a failure here leaves no RMID recorded. The reverse can
    // happen: the string may be written already when a duplicate RMID is refused below.
    if (openString != nullptr) {
      int rc = writeOpenString(systemHandle, options, openString);
      if (rc != XA_OK) return rc;
    }
    return XA_Map::instance().addRMID(rmid, systemHandle, service, options);
  });
}

TQZ_EXPORT int tqzXA_deleteRMID(int rmid) {
  return guardedXA("tqzXA_deleteRMID", [&] {
    trace("XA:deleteRMID RMID=" + hex(rmid));
    return XA_Map::instance().deleteRMID(rmid);
  });
}

TQZ_EXPORT int tqzXA_open(char* info, int rmid, long flags) {
  return guardedXA("tqzXA_open", [&]() -> int {
    int rc = XA_OK;
    PiSvDTrace scope(dTraceCO, PiSvDTrace::Int, &rc, "XA:open");
    if (traceActive()) {
      // Masking may need the keys from the settings and an unscrambling, so it is done only while
      // the trace is active.
      std::string shown = traceableOpenString(info);
      trace("XA:open RMID=" + hex(rmid) + " flags=" + hex(static_cast<std::uint64_t>(flags)) +
            " info=" + hexBytes(shown.data(), shown.size()));
    }
    if (info == nullptr || rmid == 0) return rc = XAER_INVAL;
    // Reading stops after 4096 characters if no terminator comes before.
    std::string text(info, ::strnlen(info, 4096));
    OpenInfo fields;
    bool parsed;
    if (text.compare(0, 7, "SYSTEM=") == 0) {
      parsed = parseOpenString(text, fields);
    } else {
      ScrambleKeys keys;
      readScrambleKeys(keys);
      std::string plain = unscrambleOpenString(text, keys);
      parsed = parseOpenString(plain, fields);
      tqz::platform::wipeSecret(plain);
    }
    // Wiped before the parse result is tested, so both outcomes clear it; a plain string has the
    // password in it.
    tqz::platform::wipeSecret(text);
    if (!parsed) return rc = XAER_INVAL;
    trace("XA:open sys=" + fields.system + " uid=" + fields.user + " dbn=" + fields.database);

    // Once the system is created, failures no longer return at once: they clear ok and fall
    // through to the one place below that deletes it.
    unsigned long system = 0;
    if (tqzCO_CreateSystem(fields.system.c_str(), &system) != 0) return rc = XAER_RMFAIL;
    // User and password have to be in place before the connect. An empty one is not set at all,
    // and the first step that fails stops the rest.
    bool ok = (fields.user.empty() || tqzCO_SetUserIDEx(system, fields.user.c_str()) == 0) &&
              (fields.password.empty() || tqzCO_SetPassword(system, fields.password.c_str()) == 0) &&
              tqzCO_Connect(system, kOpenService, 0) == 0;
    if (ok) {
      // This block ends the life of server before the system can be deleted below, so the handle
      // is given back while its system still exists.
      ScopeSrvHandle server;
      int reply = 0;
      // Three separate conditions: a handle was had, the exchange went through, and the peer
      // accepted the database. A refusal shows only in reply.
      ok = server.take(system, kOpenService) == XA_OK &&
           sendrecv(server.server(), buildDatabaseExchange(fields.database.c_str(), nextCorrelationID()), &reply,
                    nullptr, nullptr) == 0 &&
           reply == 0;
    }
    PiCoSystem* object = nullptr;
    if (ok) ok = PiCoSystem::getObject(system, &object) == 0;
    if (ok) {
      // The entry takes a use of its own, so the one from getObject is released in either case.
      ok = XA_Map::instance().addRMID(rmid, object, kOpenService) == XA_OK;
      PiCoSystem::releaseObject(object);
    }
    if (!ok) {
      // An RMID that is already recorded also ends here: the earlier entry stays as it was, and
      // only the system created by this call is deleted.
      tqzCO_DeleteSystem(system);
      return rc = XAER_RMFAIL;
    }
    return rc;
  });
}

TQZ_EXPORT int tqzXA_close(char* info, int rmid, long flags) {
  return guardedXA("tqzXA_close", [&]() -> int {
    if (traceActive()) {
      std::string shown = traceableOpenString(info);
      trace("XA:close RMID=" + hex(rmid) + " flags=" + hex(static_cast<std::uint64_t>(flags)) +
            " info=" + hexBytes(shown.data(), shown.size()));
    }
    unsigned long system = 0, service = 0;
    // The handle is read out first, because after deleteRMID the table can no longer give it. info
    // must not be null, but apart from the trace its content plays no part.
    if (info == nullptr || XA_Map::instance().lookUp(rmid, system, service) != XA_OK) return XAER_INVAL;
    // The result is not looked at, so the entry and the system are removed even if the disconnect
    // fails.
    tqzCO_Disconnect(system, service, 0);
    XA_Map::instance().deleteRMID(rmid);
    tqzCO_DeleteSystem(system);
    return XA_OK;
  });
}

// Makes one exported function for each request that carries an XID; they differ only in request ID
// and trace label. Argument checks are left to common.
#define TQZ_XA_COMMON(fn, id, label)                                     \
  TQZ_EXPORT int fn(XID* xid, int rmid, long flags) {                    \
    return guardedXA(#fn, [&] {                                          \
      int rc = XA_OK;                                                    \
      PiSvDTrace scope(dTraceCO, PiSvDTrace::Int, &rc, label);           \
      return rc = common(id, xid, rmid, flags);                          \
    });                                                                  \
  }

TQZ_XA_COMMON(tqzXA_start, kStart, "XA:start")
TQZ_XA_COMMON(tqzXA_end, kEnd, "XA:end")
TQZ_XA_COMMON(tqzXA_rollback, kRollback, "XA:rollback")
TQZ_XA_COMMON(tqzXA_prepare, kPrepare, "XA:prepare")
TQZ_XA_COMMON(tqzXA_commit, kCommit, "XA:commit")
TQZ_XA_COMMON(tqzXA_forget, kForget, "XA:forget")
#undef TQZ_XA_COMMON

TQZ_EXPORT int tqzXA_recover(XID* xids, long count, int rmid, long flags) {
  return guardedXA("tqzXA_recover", [&]() -> int {
    int rc = XA_OK;
    PiSvDTrace scope(dTraceCO, PiSvDTrace::Int, &rc, "XA:recover");
    if (xids == nullptr || count < 1) return rc = XAER_INVAL;
    ScopeSrvHandle server;
    if (XA_Map::instance().findRMID(rmid, server, nullptr) != XA_OK) return rc = XAER_INVAL;
    // Room for the XIDs asked for and the items around them.
    const std::uint64_t asked = static_cast<std::uint64_t>(count);
    // Compared before multiplying, so a huge count cannot overflow. A count of 10 gives 11 * 304 =
    // 3344 bytes; from 55188 upwards the buffer is the full 16 MiB.
    const std::uint64_t room = asked >= kMaxReplyBuffer / 304 ? kMaxReplyBuffer : (asked + 1) * 304;
    std::vector<unsigned char> reply(static_cast<std::size_t>(room));
    unsigned long length = static_cast<unsigned long>(reply.size());
    int hostCode = 0;
    if (sendrecv(server.server(), buildRecover(rmid, flags, count, nextCorrelationID()), &hostCode, reply.data(),
                 &length) != 0)
      return rc = XAER_RMFAIL;
    // The host refused the scan: its code, not "no XIDs".
    if (hostCode < 0) return rc = hostCode;
    // Six bytes are the length and code point that start an item, so less than that cannot hold
    // even an empty one.
    if (length < 6) {
      trace("XA:recover reply without data, host code=" + std::to_string(hostCode));
      return rc = XAER_RMERR;
    }
    // Gives the number of XIDs stored, which xa_recover returns as its result, or XAER_RMERR for
    // malformed data. The trace loop therefore touches only filled elements.
    rc = readRecoverData(reply.data(), length, xids, count);
    if (rc > 0 && traceActive())
      for (int i = 0; i < rc; ++i) trace("XA:recover xid " + std::to_string(i) + "=" + hexBytes(xids[i].data, XIDDATASIZE));
    return rc;
  });
}

// Refuses whatever it is asked: the switch announces no flags, so there is no asynchronous mode
// whose operations could be completed.
TQZ_EXPORT int tqzXA_complete(int*, int*, int rmid, long) {
  return guardedXA("tqzXA_complete", [&] {
    trace("XA:complete RMID=" + hex(rmid));
    return XAER_PROTO;
  });
}

// The initializer is positional and has to follow the member order of xa_switch_t. Six of the
// functions share one signature, so the compiler would not notice if two of them were swapped.
TQZ_EXPORT struct xa_switch_t g_tqzGlobalXASwitch = {
    "Strada UDB", 0, 0, tqzXA_open, tqzXA_close, tqzXA_start, tqzXA_end, tqzXA_rollback,
    tqzXA_prepare, tqzXA_commit, tqzXA_recover, tqzXA_forget, tqzXA_complete};

}  // extern "C"
