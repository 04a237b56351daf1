// The connect sequence: the system object of the core library and its
// settings, the connect to the database server, the server attributes, XA,
// isolation, host traces and the library list; and disconnect.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>

#include <sqlext.h>

#include "base/util/winapi.hpp"
#include "comm/PiCoServer.hpp"
#include "comm/wait_bound.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcenv.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"
#include "connection/odbcpkg.hpp"
#include "connection/odbcsa.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"
#include "nls/workstation_codepage.hpp"
#include "platform/return_codes.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"
#include "tqznl.h"
#include "tqzxa.h"

namespace {

// The code set of the application's narrow text: the data source's CCSID
// when it names one, else the "Ansi Codepage" setting when it names one (819
// as much as any other), else the locale's. The settings read an ASCII
// locale (LANG unset or C) as 819 as well, which would take every byte above
// 0x7F of a parameter as a Latin-1 character and store what the application
// never wrote (UTF-8 'é' as 'Ã©'); such a locale's code set is ASCII (367),
// where those bytes are no characters and are refused, as they are in the
// SQL text. The settings read a code set they have no CCSID for (KOI8-U,
// ARMSCII-8) as 819 too, which would store KOI8-U's 'жъ' as 'Öß' with
// success; that one is left without a CCSID (0), for the connect to refuse.
// So the locale's code set is asked of the locale itself, and whether the
// setting is there of the setting itself, never read from the number the
// settings give. Where the code set came from names it in a refusal. A
// keyword of 2 or 3 names the workstation's or the ANSI code page, the
// locale's code set where no setting names another, and is refused as the
// locale's where that has no CCSID.
CONNECT_INFO::ClientCodeSetChoice chooseClientCodePage(std::uint32_t keyword) {
  using Choice = CONNECT_INFO::ClientCodeSetChoice;
  if (keyword != 0) {
    const std::uint32_t named = odbcComm::namedCodePage(keyword);
    return {named, named != 0 ? Choice::kKeyword : Choice::kLocale};
  }
  const unsigned long setting = tqz::nls::ansiCodePageOverride();
  if (setting != 0) return {static_cast<std::uint32_t>(setting), Choice::kSetting};
  return {static_cast<std::uint32_t>(odbctext::localeCcsid()), Choice::kLocale};
}

unsigned int unservedMessage(CONNECT_INFO::ClientCodeSetChoice::Source source) {
  using Choice = CONNECT_INFO::ClientCodeSetChoice;
  switch (source) {
    case Choice::kKeyword: return odbcmsg::kClientCodeSetUnserved;
    case Choice::kSetting: return odbcmsg::kAnsiCodePageUnserved;
    default: return odbcmsg::kLocaleCodeSetUnserved;
  }
}

// How a refusal names the client code set: the keyword and the setting by
// the number they hold, the locale's by the name the locale gives it, which
// is all the user knows of it (with its CCSID when it has one).
std::string unservedInsert(const CONNECT_INFO::ClientCodeSetChoice& choice) {
  if (choice.source != CONNECT_INFO::ClientCodeSetChoice::kLocale) return std::to_string(choice.ccsid);
  const std::string name = odbctext::localeCodeSetName();
  return choice.ccsid == 0 ? name : name + " (CCSID " + std::to_string(choice.ccsid) + ")";
}

constexpr unsigned long kCentral = 1;
constexpr unsigned long kSignon = 8;
constexpr unsigned long kDatabase = 5;
constexpr unsigned int kSignonCancelled = 8013;
constexpr std::size_t kDatabaseNameMax = 18;

void traceLine(const std::string& text) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text.c_str() << std::endl;
}

// A code of the core library that says the host could not be reached at all
// (no listener, no route, no such address): reported as a connection that
// could not be established.
bool isUnreachable(unsigned int rc) {
  switch (rc) {
    case tqz::rc::kWsaConnectionRefused:
    case tqz::rc::kWsaAddressNotAvailable:
    case 10050:  // network down
    case 10051:  // network unreachable
    case 10064:  // host down
    case 10065:  // host unreachable
    case 11001:  // host not found
    case 11004:  // no address for the name
      return true;
    default:
      return false;
  }
}

std::wstring upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return text;
}

// Releases and deletes the system object the connect created when the step
// ends with an error or with the user's cancel.
class ScopeDelSystem {
 public:
  explicit ScopeDelSystem(CONNECT_INFO& c) : c_(c) {}
  ~ScopeDelSystem() {
    if (keep_ || !c_.ownsSystem || c_.systemHandle == 0) return;
    c_.attachServer(nullptr, nullptr);
    if (c_.system != nullptr) {
      PiCoSystem::releaseObject(c_.system);
      c_.system = nullptr;
    }
    tqzCO_DeleteSystem(c_.systemHandle);
    c_.systemHandle = 0;
    c_.ownsSystem = false;
    c_.systemIsPrivate = false;
  }
  void keep() { keep_ = true; }

 private:
  CONNECT_INFO& c_;
  bool keep_ = false;
};

// The translation keywords: a library name goes to the attribute's own
// handling (which loads nothing), the option number to its attribute.
unsigned int applyTranslation(CONNECT_INFO& c, const ConnectKeywords& kw) {
  unsigned int rc = 0;
  if (!kw.xlatedll.empty() && (rc = c.setTranslateLib(kw.xlatedll)) != 0) return rc;
  if (kw.xlateopt.empty()) return rc;
  const unsigned long option = std::wcstoul(kw.xlateopt.c_str(), nullptr, 10);
  return c.setConnectAttr(SQL_ATTR_TRANSLATE_OPTION, reinterpret_cast<void*>(static_cast<std::uintptr_t>(option)), 0);
}

// What the statements' requests read of the connection's keywords and
// attributes, as the connect leaves them.
void fillRequestState(CONNECT_INFO& c) {
  ConnectionRequestState& r = c.req;
  r.lazyClose = c.opt.LAZYCLOSE;
  r.extColInfo = c.opt.EXTCOLINFO;
  r.blockFetch = c.opt.BLOCKFETCH;
  r.blockSize = c.opt.BLOCKSIZE;
  r.prefetch = c.opt.PREFETCH;
  r.connType = c.opt.CONNTYPE;
  r.allowProcCalls = c.opt.ALLOWPROCCALLS;
}

}  // namespace

unsigned int CONNECT_INFO::fullconnect(const ConnectKeywords& kw) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.fullconnect");
  // Refused before the host is asked anything: no statement could run. The
  // message names where the code set came from, the keyword, the setting or
  // the locale (whose code set may be one the driver has no CCSID for: 0).
  clientChoice = chooseClientCodePage(opt.CCSID);
  const std::uint32_t client = clientChoice.ccsid;
  if (isDoubleByteEbcdic(client)) {
    return rc = errList.fail(clientChoice.source == ClientCodeSetChoice::kKeyword
                                 ? odbcmsg::kClientCodeSetDoubleByte
                                 : odbcmsg::kAnsiCodePageDoubleByte,
                             client);
  }
  if (client == 0 || isNoNarrowCodeSet(client)) {
    return rc = errList.fail(unservedMessage(clientChoice.source), unservedInsert(clientChoice));
  }
  if (opt.NoAdoptAuthority != 0 && (kw.uid.empty() || kw.pwd.empty())) {
    errList.vstoreError(tqz::rc::kPasswordLevelOrConversion);
    return rc = tqz::rc::kPasswordLevelOrConversion;
  }
  bool created = false;
  if (systemHandle == 0) {
    rc = odbcCreatePrivateSystem(kw.system, systemHandle);
    if (rc != 0) {
      systemHandle = 0;
      return errList.fail(rc);
    }
    ownsSystem = true;
    systemIsPrivate = true;
    created = true;
  }
  ScopeDelSystem guard(*this);
  PiCoSystem* object = nullptr;
  if ((rc = PiCoSystem::getObject(systemHandle, &object)) != 0) {
    return errList.fail(rc);
  }
  struct Release {
    PiCoSystem*& object;
    ~Release() {
      if (object != nullptr) PiCoSystem::releaseObject(object);
    }
  } release{object};

  const std::uint32_t timeout = (kw.timeoutSet || !connectionTimeoutSet) ? opt.TIMEOUT : connectionTimeoutAttr;
  // The login time-out bounds the whole connect: TCP connects, sign-on,
  // password change, start-server and the exchanges after it, every attempt
  // together. Chosen nowhere (0 from the defaults), the system's configured
  // connect time-out stands in; chosen as 0, there is no bound, as ODBC has it.
  const std::uint32_t loginTimeout = (kw.loginTimeoutSet || !loginTimeoutSet) ? opt.LOGINTIMEOUT : loginTimeoutAttr;
  const bool loginChosen = kw.loginTimeoutSet || loginTimeoutSet || loginTimeout != 0;
  const std::uint64_t loginSeconds = loginChosen ? loginTimeout : object->getConnectTimeout();
  if (connectBound != nullptr) {
    const bool perWait = timeout != 0xFFFFFFFFu && timeout != 0;
    connectBound->arm(loginSeconds * 1000, perWait ? static_cast<std::uint64_t>(timeout) * 1000 : 0);
  }
  if (timeout != 0xFFFFFFFFu) {
    const unsigned int ms = timeout > UINT_MAX / 1000 ? UINT_MAX : timeout * 1000;
    for (unsigned long service : {kCentral, kSignon, kDatabase}) {
      object->setSendTimeout(ms, service);
      object->setReceiveTimeout(ms, service);
    }
  }
  if (opt.KEEPALIVE != 2) {
    for (unsigned long service : {kCentral, kSignon, kDatabase}) object->setKeepAlive(opt.KEEPALIVE != 0, service);
  }
  if (created) {
    if (!kw.newpwd.empty()) {
      rc = tqzCO_ChangePasswordW(systemHandle, kw.uid.c_str(), kw.pwd.get().c_str(), kw.newpwd.get().c_str(), 0);
      if (rc != 0) {
        return errList.fail(rc);
      }
    } else {
      if (!kw.uid.empty() && (rc = tqzCO_SetUserIDExW(systemHandle, kw.uid.c_str())) != 0) {
        return errList.fail(rc);
      }
      if (!kw.pwd.empty() && (rc = tqzCO_SetPasswordW(systemHandle, kw.pwd.get().c_str())) != 0) {
        return errList.fail(rc);
      }
    }
    unsigned long canModify = 0;
    if (tqzCO_CanModifyDefaultUserMode(systemHandle, &canModify) == 0 && canModify != 0) {
      switch (opt.SIGNON) {
        case 0: tqzCO_SetDefaultUserMode(systemHandle, 3); break;
        case 1: {
          wchar_t current[TQZCO_USERID_SIZE + 1] = {};
          if (tqzCO_GetDefaultUserIDW(systemHandle, current) != 0 || current[0] == L'\0')
            tqzCO_SetDefaultUserIDW(systemHandle, kw.uid.c_str());
          tqzCO_SetDefaultUserMode(systemHandle, 1);
          break;
        }
        case 2: tqzCO_SetDefaultUserMode(systemHandle, 2); break;
        case 4: tqzCO_SetDefaultUserMode(systemHandle, 4); break;
        default: break;
      }
    }
    tqzCO_SetPromptMode(systemHandle, (completionMode != 0 && promptFlag) ? 0 : 2);
    // An administrator's mandate wins: the choice is changed only where the
    // settings allow it, and TLS once chosen is never given up for clear.
    canModify = 0;
    if (opt.SSL <= 1 && tqzCO_CanModifyUseSecureSockets(systemHandle, &canModify) == 0 && canModify != 0)
      tqzCO_UseSecureSockets(systemHandle, opt.SSL);
  }
  if (loginChosen) tqzCO_SetConnectTimeout(systemHandle, loginTimeout);

  rc = tqzCO_Connect(systemHandle, kDatabase, 0);
  if (rc == kSignonCancelled) {
    errList.flags |= ERROR_LIST_INFO::kRecords | ERROR_LIST_INFO::kNoData;
    return rc = 0;
  }
  if (rc != 0) {
    const unsigned int core = rc;
    if (core == tqz::rc::kConnectTimeout || core == tqz::rc::kSendRecvTimeout) {
      rc = odbcmsg::kTimeoutExpired;
    } else if (isUnreachable(core)) {
      rc = odbcmsg::kConnectFailed;
    }
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "tqzCO_Connect rc=" << toDec(core) << std::endl;
    }
    // The driver's own message names the core code and what it means.
    std::string detail;
    if (rc != core) appendCommErrorText(core, detail);
    return errList.fail(rc, detail);
  }
  PiCoServerWorkQueue* serverQueue = object->getServerWorkQueue(kDatabase);
  attachServer(object, serverQueue);
  object = nullptr;  // the connection keeps the reference until it disconnects
  const unsigned long vrm = system->getHostVRM();
  hostVersion = static_cast<std::uint32_t>((vrm >> 16 & 0xFF) * 10 + (vrm >> 8 & 0xFF));
  hostVersionUnknown = (vrm >> 16) == 0;
  unsigned long ccsid = 0;
  if (tqzNL_GetHostCCSIDW(kw.system.c_str(), &ccsid) != 0 || ccsid == 0) ccsid = system->getHostCCSID();
  hostCCSID = static_cast<std::uint32_t>(ccsid != 0 ? ccsid : 37);
  hostCCSIDWire[0] = static_cast<unsigned char>(hostCCSID >> 8);
  hostCCSIDWire[1] = static_cast<unsigned char>(hostCCSID);
  dbcsCCSID = tqzNL_GetMatchingDBCS(hostCCSID);
  clientCodePage = client;
  setConvPtrs();
  wchar_t user[TQZCO_USERID_SIZE + 1] = {};
  if (tqzCO_GetUserIDPasswordW(systemHandle, user, nullptr) == 0) userID = user;
  guard.keep();
  return rc;
}

unsigned int CONNECT_INFO::updateConnectAttrs(const ConnectKeywords& kw, std::uint16_t chosenCmt) {
  settleCommitLevel(kw.cmtSet, chosenCmt);
  if (kw.databaseSet || !databaseNameSet) databaseName = upper(kw.database).substr(0, kDatabaseNameMax);
  unicodeSql = opt.UNICODESQL == 1 || (opt.UNICODESQL == 2 && wideApplication);
  if (kw.xaTxnTimeoutSet || !(xaTimeoutsSet & 1)) xaTxnTimeout = opt.XATXNTIMEOUT;
  if (kw.xaLockTimeoutSet || !(xaTimeoutsSet & 2)) xaLockTimeout = opt.XALOCKTIMEOUT;
  if (kw.xaLcsSet) xaLooselyCoupled = opt.XALCS;
  for (int i = 0; i < 5; ++i) {
    if (kw.clientInfoSet[i]) clientInfo[i] = kw.clientInfo[i];
  }
  if (!kw.clientInfoSet[2] && clientInfo[2].empty())
    clientInfo[2] = odbctext::toWide(AppName::the().substr(0, 255));
  concurrentAccessResolution = opt.CONCURRENTACCESSRESOLUTION;
  xmlDeclaration = opt.XMLDECLARATION;
  return 0;
}

unsigned int CONNECT_INFO::attemptConnection(const ConnectKeywords& kw) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.attemptConnection");
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "ODBC Application version: " << (environment->errList.odbcVersion3 ? "3.x " : "2.x ")
           << (wideApplication ? "Wide" : "Narrow") << std::endl;
  }
  if ((rc = fullconnect(kw)) != 0) return rc;
  if (errList.flags & ERROR_LIST_INFO::kNoData) return rc;
  // CMT as the user chose it: the second pass below starts from it again,
  // not from what autocommit forced in the first.
  const std::uint16_t chosenCmt = opt.CMT;
  updateConnectAttrs(kw, chosenCmt);
  fillRequestState(*this);
  libraries = odbcconnect::parseLibraryList(kw.dbq, defaultLibrary);
  if (!libraries.noDefault && !libraries.defaultLibrary.empty()) defaultLibrary = libraries.defaultLibrary;
  // A host whose version the core library did not know gets the attributes
  // in two requests; the connection's values are applied again between them.
  rc = odbcsa::exchangeServerAttributes(*this, defaultLibrary.empty() ? nullptr : defaultLibrary.c_str(),
                                        [&] { updateConnectAttrs(kw, chosenCmt); });
  if (rc != 0) return rc;
  // Which converters the client code set has only building them tells (the
  // host serves the tables), for the CCSID of the server job: without them
  // the narrow text would be read in another code set, or not at all.
  if (!hasClientConverters()) {
    return rc = errList.fail(unservedMessage(clientChoice.source), unservedInsert(clientChoice));
  }
  connectTick = tqz::winapi::GetTickCount();
  if ((rc = activateXA()) != 0) return rc;
  if (opt.TRUEAUTOCOMMIT == 2 && (rc = setTransactionIfNeeded()) != 0) {
    commDisconnect();
    return rc;
  }
  if ((rc = startTraces(kw)) != 0) return rc;
  if ((rc = processLibraryList(libraries)) != 0) return rc;
  reportHostSqlStates = opt.StradaSQLSTATES != 0;
  if (reportHostSqlStates) errList.flags |= ERROR_LIST_INFO::kHostSqlState;
  return rc = applyTranslation(*this, kw);
}

unsigned int CONNECT_INFO::guardedAttempt(const ConnectKeywords& kw) {
  const std::uint32_t savedIsolation = txnIsolation;
  const bool savedMetadataId = metadataId;
  tqz::comm::WaitBound bound;
  connectBound = &bound;
  struct Unhook {
    tqz::comm::WaitBound*& slot;
    ~Unhook() { slot = nullptr; }
  } unhook{connectBound};
  unsigned int rc = attemptConnection(kw);
  // A host that stops answering at any step of the connect is a time-out.
  if (rc == tqz::rc::kConnectTimeout || rc == tqz::rc::kSendRecvTimeout) {
    errList.yesclear();
    std::string detail;
    appendCommErrorText(rc, detail);
    errList.vstoreError(odbcmsg::kTimeoutExpired, detail);
    rc = odbcmsg::kTimeoutExpired;
  }
  if (rc != 0) {
    if (errList.flags & ERROR_LIST_INFO::kNeedData) {
      connState = kNeedData;
    } else {
      // Nothing of a failed attempt stays: a host link made before the
      // failure is closed and its system object released.
      if (systemHandle != 0) commDisconnect();
      resetDBCvars();
      txnIsolation = savedIsolation;
      metadataId = savedMetadataId;
    }
  } else if (errList.flags & ERROR_LIST_INFO::kNoData) {
    connState = kAllocated;
  } else {
    connState = kConnected;
    compression = opt.COMPRESSION != 0 ? 1 : 0;
    if (serverLevelChanged && !hostVersionUnknown && serverLevel != hostVersion && system != nullptr) {
      traceLine("server version was out of date from what comm told us");
      system->setHostVRM(static_cast<unsigned long>(serverLevel / 10) << 16 |
                         static_cast<unsigned long>(serverLevel % 10) << 8);
      tqzCO_Signon(systemHandle, 0);
    }
    if (opt.MAXFIELDLEN == 0) opt.MAXFIELDLEN = 32;
    keepAttributesAfterConnect();
    openCancelRoute();
  }
  // What the connect chose, or what a failed one put back.
  publishSettings();
  lastErrorClass = 0;
  lastReturnCode = 0;
  return rc;
}

std::wstring CONNECT_INFO::buildDriverConnectString() const {
  auto braced = [](const std::wstring& value) {
    std::wstring out = L"{";
    for (wchar_t c : value) {
      out.push_back(c);
      if (c == L'}') out.push_back(L'}');
    }
    out.push_back(L'}');
    return out;
  };
  std::wstring name;
  if (system != nullptr && system->getSystemNameW() != nullptr) name = system->getSystemNameW();
  return L"SYSTEM=" + braced(name) + L";UID=" + braced(userID) + L";DATABASE=" +
         braced(databaseName.substr(0, kDatabaseNameMax)) + L";";
}

unsigned int CONNECT_INFO::commDisconnect() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.commDisconnect");
  // A cancel under way on another thread has copied what it needs by the
  // time this returns; none starts after it.
  closeCancelRoute();
  if (xaFlag && xaRmid != 0) {
    tqzXA_deleteRMID(static_cast<int>(xaRmid));
    xaFlag = false;
  }
  markDisconnected();
  // Through the object the connection holds: an application's object
  // (attribute 1005) stays usable after the application deleted its handle.
  if (system != nullptr) rc = system->disconnect(kDatabase, 0);
  PiCoSystem* held = system;
  attachServer(nullptr, nullptr);
  if (held != nullptr) PiCoSystem::releaseObject(held);
  if (ownsSystem && systemHandle != 0) tqzCO_DeleteSystem(systemHandle);
  releaseAdoptedSystem();
  systemHandle = 0;
  ownsSystem = false;
  systemIsPrivate = false;
  return rc;
}

unsigned int CONNECT_INFO::disconnectAndCleanup() {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcconn.disconnectAndCleanup");
  if (isConnected()) endTraces();
  rc = commDisconnect();
  libraries = LibraryList{};
  defaultLibrary.clear();
  const std::uint32_t rmid = xaRmid;
  resetDBCvars();
  xaRmid = rmid;  // an RMID set by attribute stays for the next connect
  translateLib.clear();
  connState = kAllocated;
  return rc;
}
