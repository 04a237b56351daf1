// What the connect runs on the host after the server attributes: host
// commands through QCMDEXC (host traces, query options), the transaction
// isolation, the XA and autocommit commit level, and the library list.
#include <cstring>
#include <string>

#include "base/util/byte_order.hpp"
#include "hostconv/helpers/tables.hpp"
#include "connection/odbcconn.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcmsgids.hpp"
#include "connection/odbcsa.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"
#include "platform/return_codes.hpp"

namespace {

constexpr std::uint16_t kDatabaseServer = 0xE004;
constexpr std::uint16_t kLibraryServer = 0xE005;
constexpr std::uint16_t kExecuteImmediate = 0x1806;
constexpr std::uint16_t kSetAttributes = 0x1F80;
constexpr std::uint16_t kAddLibraryList = 0x180C;
constexpr std::uint16_t kStatementText = 0x3807;
constexpr std::uint16_t kWorkloadCorrelator = 0x3831;

std::wstring wide(const char* text) {
  std::wstring out;
  for (const char* p = text; *p != '\0'; ++p) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
  return out;
}

}  // namespace

// One execute-immediate request whose text goes in code point 0x3807 in the
// connection's SQL encoding; the reply's class and return code are kept on
// pp for the caller.
static unsigned int executeText(CONNECT_INFO& c, const std::wstring& text, ParameterPointers& pp) {
  const std::size_t bytes = text.size() * sizeof(wchar_t);
  unsigned int rc = c.beginRequest(kDatabaseServer, kExecuteImmediate, 0x80000000u, 40 + 10 + text.size() * 3);
  if (rc == 0) rc = c.addVarStrParam(kStatementText, text.data(), bytes, c.unicodeSql);
  if (rc != 0) {
    return c.errList.fail(rc);
  }
  return c.sendRcvDataStream(pp);
}

unsigned int CONNECT_INFO::executeVelkCommand(const std::wstring& command) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.executeVelkCommand");
  // The whole command goes out, its apostrophes doubled inside the literal,
  // with the length the host reads: never cut.
  const std::wstring text = odbcconnect::qcmdexcText(command, opt.NAM != 0);
  ParameterPointers pp;
  rc = executeText(*this, text, pp);
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "rc: " << toDec(rc) << " class: " << toHex(pp.errorClass) << " lRc: "
           << toHex(static_cast<std::uint32_t>(pp.returnCode)) << " for cmd: " << odbctext::toNarrow(command).c_str()
           << std::endl;
  }
  // The host's class and return code are traced, not returned: the result
  // is that of the exchange.
  pp.freeServerDataStream();
  return rc;
}

// Sends the set-server-attributes request built on the connection and reads
// its reply; a reply with an error class is 30176 (stored), its class and
// return code kept on the connection.
static unsigned int exchangeAttributes(CONNECT_INFO& c) {
  ParameterPointers pp;
  unsigned int rc = c.sendRcvDataStream(pp);
  if (rc == 0 && pp.errorClass != 0) {
    c.lastErrorClass = pp.errorClass;
    c.lastReturnCode = pp.returnCode;
    c.errList.vstoreError(odbcmsg::kHostError);
    rc = odbcmsg::kHostError;
  }
  pp.freeServerDataStream();
  return rc;
}

unsigned int CONNECT_INFO::setVastrelCorrelator(const void* data) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.setVastrelCorrelator");
  if (!isConnected()) {
    return rc = errList.fail(odbcmsg::kConnectionNotOpen);
  }
  // The data carry their length in front, counting those two bytes; less
  // than that cannot even hold the length.
  const auto* bytes = static_cast<const unsigned char*>(data);
  const std::size_t length = bytes == nullptr ? 0 : tqz::base::getU16BE(bytes);
  if (length < 2) {
    return rc = errList.fail(odbcmsg::kInvalidNullPointer);
  }
  rc = beginRequest(kDatabaseServer, kSetAttributes, 0x80000000u, 40 + 6 + length);
  if (rc == 0) rc = addGenParam(kWorkloadCorrelator, bytes, length);
  if (rc != 0) {
    return errList.fail(rc);
  }
  rc = exchangeAttributes(*this);
  if (rc != 0 && !errList.errorStored) errList.vstoreError(rc);
  return rc;
}

static std::wstring jobNumber(const CONNECT_INFO& c) {
  ServerJobInfo job;
  std::memcpy(&job, c.serverJob, sizeof job);
  std::wstring number;
  for (unsigned char b : job.number) {
    const unsigned char a = tqz::hostconv::E2A[b];
    if (a == ' ' || a == '\0') break;
    number.push_back(static_cast<wchar_t>(a));
  }
  return number;
}

unsigned int CONNECT_INFO::startTraces(const ConnectKeywords& kw) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.startTraces");
  traceBits = opt.TRACE;
  const std::wstring job = jobNumber(*this);
  if (traceBits & 0x04) rc |= executeVelkCommand(L"STRDBG UPDPROD(*YES)");
  if (traceBits & 0x02)
    rc |= executeVelkCommand(L"STRDBMON OUTFILE(QUSRSYS/QODB" + job + L") JOB(*) TYPE(*DETAIL) INCSYSSQL(*YES)");
  if (traceBits & 0x30) {
    std::wstring command = L"STRTRC SSNID(QDPC" + job;
    if ((traceBits & 0x30) == 0x20) {
      command += L") JOB(*) MAXSTG(128000) JOBTRCTYPE(*TRCTYPE) TRCTYPE((*DBHSVR *INFO))";
    } else if ((traceBits & 0x30) == 0x30) {
      command += L") JOB(*) MAXSTG(128000) JOBTRCTYPE(*ALL) TRCTYPE((*DBHSVR *INFO))";
    } else {
      command += L") JOB(*) MAXSTG(128000)";
    }
    rc |= executeVelkCommand(command);
  }
  if (!kw.qaqqinilib.empty()) rc |= executeVelkCommand(L"CHGQRYA QRYOPTLIB(" + kw.qaqqinilib + L")");
  if (!kw.sqdiagcode.empty()) {
    const unsigned int added = executeVelkCommand(L"ADDENVVAR QQEV_SQL_SERVICE VALUE('" + kw.sqdiagcode + L"')");
    envVarAdded = true;
    rc |= added;
    if (added == 0) rc |= executeVelkCommand(L"CHGQRYA JOB(*)");
  }
  return rc;
}

unsigned int CONNECT_INFO::endTraces() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.endTraces");
  const std::wstring job = jobNumber(*this);
  if (traceBits & 0x04) rc |= executeVelkCommand(L"ENDDBG");
  if (traceBits & 0x30) {
    rc |= executeVelkCommand(L"ENDTRC SSNID(QDPC" + job +
                             L") DTAOPT(*LIB) DTALIB(QUSRSYS) RPLDTA(*YES) PRTTRC(*YES)");
    rc |= executeVelkCommand(L"DLTTRC DTAMBR(QDPC" + job + L") DTALIB(QUSRSYS)");
  }
  if (envVarAdded) {
    rc |= executeVelkCommand(L"RMVENVVAR ENVVAR(QQEV_SQL_SERVICE)");
    envVarAdded = false;
  }
  if (traceBits & 0x02) rc |= executeVelkCommand(L"ENDDBMON");
  if (traceBits & 0x08) rc |= executeVelkCommand(L"DSPJOBLOG JOB(*) OUTPUT(*PRINT)");
  return rc;
}

unsigned int CONNECT_INFO::setTransactionIfNeeded() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.setTransactionIfNeeded");
  const odbccommit::Level wanted = transactionLevelWanted();
  if (wanted.cmt() == hostIsolationLevel) return rc;
  const std::wstring text = L"SET TRANSACTION ISOLATION LEVEL " + wide(wanted.name());
  ParameterPointers pp;
  rc = executeText(*this, text, pp);
  if (rc == 0) {
    lastErrorClass = pp.errorClass;
    lastReturnCode = pp.returnCode;
    if (pp.errorClass != 0) {
      errList.vstoreError(pp.returnCode < 0 ? odbcmsg::kHostError : odbcmsg::warning(odbcmsg::kHostError));
      if (pp.returnCode < 0) rc = odbcmsg::kHostError;
    }
  }
  if (rc == 0) hostHasTransactionLevel(wanted);
  pp.freeServerDataStream();
  return rc;
}

unsigned int CONNECT_INFO::setHostAutocommitIsolationLevel(bool xa, int branch) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.setHostAutocommitIsolationLevel");
  rc = beginRequest(kDatabaseServer, kSetAttributes, 0x80000000u, 64);
  if (rc == 0 && xa) rc = addByteParam(0x3824, branch == 1 ? 0xE8 : 0xD5);
  const std::optional<std::uint16_t> word = hostCommitWordWanted(xa, branch);
  if (rc == 0 && word) rc = addShortParam(0x380E, *word);
  if (rc != 0) {
    return errList.fail(rc);
  }
  rc = exchangeAttributes(*this);
  if (rc == 0 && word) hostHasCommitWord(*word);
  return rc;
}

unsigned int CONNECT_INFO::processLibraryList(const LibraryList& list) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.processLibraryList");
  const std::vector<unsigned char> data =
      odbcconnect::buildLibraryListData(hostCCSIDWire, list, [this](const std::string& name, std::string& host) {
        // The names are the keyword's text, in no client code set: an
        // EBCDIC client's converter would read their ASCII as other letters.
        const std::wstring wide = odbctext::toWide(name);
        char out[40] = {};
        std::size_t length = sizeof out;
        if (w2e(wide.data(), out, wide.size() * sizeof(wchar_t), length) != 0) return false;
        host.assign(out, length);
        return true;
      });
  if (data.empty()) return rc;
  return rc = addLibraryList(data.data(), data.size());
}

unsigned int CONNECT_INFO::addLibraryList(const unsigned char* data, std::size_t length) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.addLibraryList");
  rc = beginRequest(kLibraryServer, kAddLibraryList, 0x80000000u, 40 + 6 + length);
  if (rc == 0) rc = addGenParam(0x3813, data, length);
  if (rc != 0) {
    return errList.fail(rc);
  }
  ParameterPointers pp;
  rc = issueDataStream(pp);
  pp.freeServerDataStream();
  return rc;
}
