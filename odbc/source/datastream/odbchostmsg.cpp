// Host message texts from the database server (request 0x1F00): the message
// ID, the first-level text and, when the connection asks for it, the
// second-level text, each converted from the host CCSID.
#include "datastream/odbchostmsg.hpp"

#include <atomic>
#include <cstring>
#include <vector>

#include "datastream/odbccomm.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"
#include "platform/return_codes.hpp"
#include "platform/lasting.hpp"

namespace {

using tqz::base::getU16BE;

// Text parameters: LL, CP, CCSID (2), length (2), the text.
constexpr std::size_t kTextHead = 10;
// The message ID parameter: LL, CP, CCSID (2), the seven characters.
constexpr std::size_t kMessageIDHead = 8;
constexpr std::size_t kMessageIDLength = 7;
// An SQLCA parameter, counted from its LL: the SQLSTATE and the whole length.
constexpr std::size_t kSqlcaStateOffset = 137;
constexpr std::size_t kSqlcaLength = 142;
// Room for the first-level text: a diagnostic record holds 511 bytes.
constexpr std::size_t kFirstLevelRoom = 1024;

bool acceptable(unsigned int rc) {
  return rc == 0 || rc == tqz::rc::kCharactersSubstituted || rc == tqz::rc::kBufferOverflow;
}

// Converts a text into a buffer of its own, growing it while the conversion
// says it was cut: a text can grow when it leaves EBCDIC.
unsigned int convertWhole(odbcComm& comm, const unsigned char* text, std::size_t length, std::string& out) {
  std::size_t room = length * 2 + 16;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<char> buffer(room);
    std::size_t written = room;
    const unsigned int rc = comm.e2a(text, buffer.data(), length, written);
    if (rc == tqz::rc::kBufferOverflow) {
      room *= 2;
      continue;
    }
    if (rc == 0 || rc == tqz::rc::kCharactersSubstituted) out.assign(buffer.data(), written);
    return rc;
  }
  return tqz::rc::kBufferOverflow;
}

constexpr std::size_t kBroken = static_cast<std::size_t>(-1);

std::atomic<odbchostmsg::StatementReplyHook> g_statementReply{nullptr};

// The length of a text parameter's text, which must lie inside the parameter.
std::size_t textLength(const unsigned char* p) {
  const std::uint32_t ll = ParameterPointers::ll(p);
  if (ll < kTextHead) return kBroken;
  const std::size_t length = getU16BE(p + 8);
  if (length > ll - kTextHead) return kBroken;
  return length;
}

class DatabaseServerMessages final : public HostMessageSource {
 public:
  unsigned int retrieveHostMessage(odbcComm& comm, const ServerReturnCodes&, bool withSecondLevel,
                                   HostMessage& out) override {
    unsigned int rc = 0;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcerr.HostErrorRetriever::retrieveHostMessage");
    // The reply of this request must not replace the codes of the error
    // being reported.
    struct Keep {
      odbcComm& c;
      ServerReturnCodes codes;
      std::uint32_t lastClass;
      std::int32_t lastRc;
      ~Keep() {
        if (c.diagnostics != nullptr) c.diagnostics->hostCodes = codes;
        c.lastErrorClass = lastClass;
        c.lastReturnCode = lastRc;
      }
    } keep{comm, comm.diagnostics != nullptr ? comm.diagnostics->hostCodes : ServerReturnCodes{},
           comm.lastErrorClass, comm.lastReturnCode};
    const std::uint32_t bitmap = (withSecondLevel ? 0xF0u : 0xE0u) << 24;
    if ((rc = comm.beginRequest(0xE004, 0x1F00, bitmap, odbcComm::kTemplateEnd)) != 0) return rc;
    ParameterPointers pp;
    if ((rc = comm.sendRcvDataStream(pp)) != 0) return rc;

    rc = odbchostmsg::readHostMessage(comm, pp, out);
    if (rc != 0) {
      comm.markDisconnected();
      if (comm.diagnostics != nullptr) comm.diagnostics->vstoreError(rc);
    }
    return rc;
  }

  bool lastReplySqlState(STATEMENT_INFO& statement, char (&state)[6]) override {
    const odbchostmsg::StatementReplyHook hook = g_statementReply.load(std::memory_order_acquire);
    if (hook == nullptr) return false;
    const odbchostmsg::StatementReply current = hook(statement);
    const ParameterPointers& pp = *current.reply;
    if (pp.sqlca == nullptr || ParameterPointers::ll(pp.sqlca) < kSqlcaLength) return false;
    std::size_t written = 5;
    char text[6] = {};
    if (current.comm->e2a(pp.sqlca + kSqlcaStateOffset, text, 5, written) != 0) return false;
    std::memcpy(state, text, 5);
    state[5] = '\0';
    return true;
  }
};

}  // namespace

unsigned int odbchostmsg::readHostMessage(odbcComm& comm, const ParameterPointers& pp, HostMessage& out) {
  if (pp.messageID != nullptr && ParameterPointers::ll(pp.messageID) >= kMessageIDHead + kMessageIDLength) {
    std::string id;
    if (acceptable(convertWhole(comm, pp.messageID + kMessageIDHead, kMessageIDLength, id))) out.messageId = id;
  }
  const std::size_t firstLength = pp.firstLevelText != nullptr ? textLength(pp.firstLevelText) : 0;
  const std::size_t secondLength = pp.secondLevelText != nullptr ? textLength(pp.secondLevelText) : 0;
  if (firstLength == kBroken || secondLength == kBroken) return odbcmsg::kMalformedReply;
  if (pp.firstLevelText != nullptr) {
    out.hasFirstLevel = true;
    std::vector<char> buffer(kFirstLevelRoom);
    std::size_t written = buffer.size();
    const unsigned int crc = comm.e2a(pp.firstLevelText + kTextHead, buffer.data(), firstLength, written);
    if (acceptable(crc))
      out.firstLevel.assign(buffer.data(), written);
    else
      out.firstLevelUnconvertible = true;
  }
  // The second-level text is converted into a buffer of its own: it can
  // grow on its way out of EBCDIC.
  if (pp.secondLevelText != nullptr) convertWhole(comm, pp.secondLevelText + kTextHead, secondLength, out.secondLevel);
  return 0;
}

void odbchostmsg::installStatementReplyHook(StatementReplyHook hook) {
  g_statementReply.store(hook, std::memory_order_release);
}

HostMessageSource& databaseServerMessages() {
  static DatabaseServerMessages& source = tqz::keep<DatabaseServerMessages>();
  return source;
}
