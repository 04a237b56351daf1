// The three ways to connect (SQLConnect, SQLDriverConnect, SQLBrowseConnect)
// as the wide entry points call them, over the keyword set; and
// SQLDisconnect's work.
#include <cstring>

#include "base/settings/ini_snapshot.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcwipe.hpp"
#include "connection/odbckwd.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"

namespace {

void traceLine(const char* text) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << std::endl;
}

// Narrow text of a value that may be a password: wiped when it goes.
struct NarrowSecret {
  std::string text;
  explicit NarrowSecret(const std::wstring& wide) : text(odbctext::toNarrow(wide)) {}
  ~NarrowSecret() {
    if (text.capacity() > 0) odbcwipe::wipe(&text[0], text.capacity());
  }
};

std::wstring wideValue(const stKeyword& k, std::size_t row) {
  return odbctext::toWide(k.value(row), k.length(row));
}

// A connection string that could not be read: 30137 names where the pair
// that is not well formed begins (never its text, which may hold a password).
void storeParseError(ERROR_LIST_INFO& errList, const stKeyword& k, unsigned int rc) {
  if (rc == odbcmsg::kMalformedConnString)
    errList.vstoreError(rc, k.malformedPosition());
  else
    errList.vstoreError(rc);
}

const char* const kCompletionNames[4] = {"=SQL_DRIVER_NOPROMPT", "=SQL_DRIVER_COMPLETE", "=SQL_DRIVER_PROMPT",
                                         "=SQL_DRIVER_COMPLETE_REQUIRED"};

}  // namespace

// What the connect reads of a keyword set, after setDBCValuesFromKwds.
ConnectKeywords connectKeywordsFrom(const stKeyword& k) {
  ConnectKeywords kw;
  kw.dsn = wideValue(k, KW_DSN);
  kw.system = wideValue(k, KW_SYSTEM);
  kw.uid = wideValue(k, KW_UID);
  kw.pwd.assign(wideValue(k, KW_PWD));
  kw.newpwd.assign(wideValue(k, KW_NEWPWD));
  kw.database = wideValue(k, KW_DATABASE);
  kw.dbq.assign(k.value(KW_DBQ), k.length(KW_DBQ));
  kw.qaqqinilib = wideValue(k, KW_QAQQINILIB);
  kw.sqdiagcode = wideValue(k, KW_SQDIAGCODE);
  kw.xlatedll = wideValue(k, KW_XLATEDLL);
  kw.xlateopt = wideValue(k, KW_XLATEOPT);
  kw.timeoutSet = k.setOnConnString(KW_TIMEOUT);
  kw.loginTimeoutSet = k.setOnConnString(KW_LOGINTIMEOUT);
  kw.databaseSet = k.setOnConnString(KW_DATABASE);
  kw.cmtSet = k.setOnConnString(KW_CMT);
  kw.xaTxnTimeoutSet = k.setOnConnString(KW_XATXNTIMEOUT);
  kw.xaLockTimeoutSet = k.setOnConnString(KW_XALOCKTIMEOUT);
  kw.xaLcsSet = k.setOnConnString(KW_XALCS);
  const std::size_t client[5] = {KW_CLIENTUSERID, KW_CLIENTWRKSTNNAME, KW_CLIENTAPPLNAME, KW_CLIENTACCTSTR,
                                 KW_CLIENTPROGRAMID};
  for (int i = 0; i < 5; ++i) {
    kw.clientInfoSet[i] = k.setBySource(client[i]);
    kw.clientInfo[i] = wideValue(k, client[i]);
  }
  return kw;
}

// The keyword set of one attempt: odbc.ini read, defaults set, values
// handed to the connection, and the connect run under the guard.
static unsigned int connectWith(CONNECT_INFO& c, stKeyword& k) {
  // The connect reads a hundred and more settings: each settings file is
  // looked at once for all of them (ini_snapshot.hpp).
  tqz::ini::SnapshotScope settings;
  k.upperCase(KW_DATABASE);
  k.setDBCValuesFromKwds(c);
  k.traceKeywords();
  const ConnectKeywords kw = connectKeywordsFrom(k);
  return c.guardedAttempt(kw);
}

unsigned int CONNECT_INFO::sqlConnect(const std::wstring* dsn, const std::wstring* uid, const std::wstring* pwd) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.sqlConnect");
  if (connState != kAllocated) {
    return rc = errList.fail(odbcmsg::kFunctionSequence);
  }
  stKeyword k(&errList);
  const std::string name = dsn == nullptr || dsn->empty() ? std::string("Default") : odbctext::toNarrow(*dsn);
  if ((rc = k.storeValue(KW_DSN, name.data(), name.size())) != 0) {
    return errList.fail(rc);
  }
  if (uid != nullptr) {
    const std::string text = odbctext::toNarrow(*uid);
    if ((rc = k.storeValue(KW_UID, text.data(), text.size())) != 0) {
      return errList.fail(rc);
    }
  }
  if (pwd != nullptr) {
    NarrowSecret text(*pwd);
    if ((rc = k.storeValue(KW_PWD, text.text.data(), text.text.size())) != 0) {
      return errList.fail(rc);
    }
  }
  k.buildKeywordStructures();
  if ((rc = k.verifyRequiredKeys()) != 0) {
    return errList.fail(rc);
  }
  promptFlag = true;
  completionMode = -1;
  traceLine("SQLConnectPromptMode: PROMPT");
  return rc = connectWith(*this, k);
}

unsigned int CONNECT_INFO::odbcDriverConnect(const std::wstring& in, std::wstring* out, int completion) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.odbcDriverConnect");
  if (connState != kAllocated) {
    return rc = errList.fail(odbcmsg::kFunctionSequence);
  }
  NarrowSecret text(in);
  if (odbctrace::on()) traceConnStringWithoutPWD(text.text.data(), text.text.size());
  stKeyword k(&errList);
  if ((rc = k.parseConnectionString(text.text.data(), text.text.size())) != 0) {
    storeParseError(errList, k, rc);
    return rc;
  }
  k.buildKeywordStructures();
  completionMode = static_cast<std::int16_t>(completion);
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "DriverConnect prompt mode: " << toDec(completion)
           << (completion >= 0 && completion <= 3 ? kCompletionNames[completion] : "") << std::endl;
  }
  switch (completion) {
    case SQL_DRIVER_NOPROMPT:
      if ((rc = k.verifyRequiredKeys()) != 0) {
        return errList.fail(rc);
      }
      break;
    case SQL_DRIVER_COMPLETE:
    case SQL_DRIVER_COMPLETE_REQUIRED:
      // The driver shows no dialogs: what is missing cannot be asked for.
      if (k.verifyRequiredKeys() != 0) {
        return rc = errList.fail(odbcmsg::kNoDialogs);
      }
      break;
    default:
      return rc = errList.fail(odbcmsg::kNoDialogs);
  }
  if ((rc = connectWith(*this, k)) != 0) return rc;
  if (out != nullptr && !(errList.flags & ERROR_LIST_INFO::kNoData)) *out = in;
  return rc;
}

unsigned int CONNECT_INFO::odbcBrowseConnect(const std::wstring& in, std::wstring& out) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.odbcBrowseConnect");
  if (connState == kConnected) {
    return rc = errList.fail(odbcmsg::kFunctionSequence);
  }
  if (!browseKeywords) browseKeywords.reset(new stKeyword(&errList));
  stKeyword& k = *browseKeywords;
  NarrowSecret text(in);
  if (odbctrace::on()) traceConnStringWithoutPWD(text.text.data(), text.text.size());
  if ((rc = k.parseConnectionString(text.text.data(), text.text.size())) != 0) {
    storeParseError(errList, k, rc);
    return rc;
  }
  if (k.verifyRequiredKeys() != 0) {
    const std::size_t needed = k.buildOutStringForAllMissingKeys(nullptr, 0);
    std::string missing(needed + 1, '\0');
    k.buildOutStringForAllMissingKeys(&missing[0], missing.size());
    missing.resize(needed);
    out = odbctext::toWide(missing);
    errList.flags |= ERROR_LIST_INFO::kRecords | ERROR_LIST_INFO::kNeedData;
    connState = kNeedData;
    return rc;
  }
  k.buildKeywordStructures();
  rc = connectWith(*this, k);
  if (rc == 0 && !(errList.flags & ERROR_LIST_INFO::kNoData)) {
    const std::size_t needed = k.buildFullOutString(nullptr, 0, true, nullptr);
    std::string full(needed + 1, '\0');
    k.buildFullOutString(&full[0], full.size(), true, nullptr);
    full.resize(needed);
    out = odbctext::toWide(full);
  }
  if (connState != kNeedData) browseKeywords.reset();
  return rc;
}

// Connected, but a communication failure has cut the host link.
static bool linkLost(CONNECT_INFO& c) { return c.connState == CONNECT_INFO::kConnected && !c.isConnected(); }

unsigned int CONNECT_INFO::freeStmtHandles() {
  while (!statements.empty()) {
    if (freeStmtHandle(statements.back()) != 0) return errList.fail(odbcmsg::kStatementNotFreed);
  }
  return 0;
}

unsigned int CONNECT_INFO::disconnectPrepare() {
  // Work on a link that is gone went with the host's job: nothing is left
  // to end, and refusing would keep the handles from ever being freed.
  if (hasUncommittedWork() && !linkLost(*this)) {
    return errList.fail(odbcmsg::kTransactionInProgress);
  }
  if (connState == kNeedData) {
    browseKeywords.reset();
    connState = kAllocated;
    return 0;
  }
  // A connection that never connected has nothing to close.
  if (connState == kAllocated && systemHandle == 0) return 0;
  return freeStmtHandles();
}

// The connection is reset whatever the host link does: a link already lost,
// or a host that fails the end of the job, is a warning (01002), never a
// failure that would leave the driver manager holding a connection it can
// neither use nor free.
unsigned int CONNECT_INFO::disconnectFinish() {
  if (connState == kAllocated && systemHandle == 0) return 0;
  const bool lost = linkLost(*this);
  mts.Cleanup();
  if (disconnectAndCleanup() != 0 || lost) {
    errList.yesclear();
    errList.vstoreError(odbcmsg::warning(odbcmsg::kLinkAlreadyLost));
  }
  return 0;
}
