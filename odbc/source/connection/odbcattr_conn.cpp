// Connection attributes: stored on the connection, handed to its statements,
// or, once connected, told to the host with one set-server-attributes code
// point and kept only when the host accepts it.
#include <sqlext.h>

#include <cstring>
#include <cwchar>

#include "base/util/byte_order.hpp"
#include "frame/odbcattrnames.hpp"
#include "connection/odbcconn.hpp"
#include "datastream/odbcds_reply.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"

namespace {

constexpr std::uint16_t kDatabaseServer = 0xE004;
constexpr std::uint16_t kSetAttributes = 0x1F80;
// A limit in bytes: with a 4-byte wchar_t it is 255 characters. wideArgument cuts longer client
// information to it without a warning.
constexpr std::size_t kMaxClientInfoBytes = 1020;
// Also in bytes, 18 characters with a 4-byte wchar_t. A longer database name is refused, not cut.
constexpr std::size_t kMaxDatabaseBytes = 72;

// ODBC passes integer attributes in the pointer argument itself, so the pointer's bits are the
// value and nothing is dereferenced. A caller's -1 arrives as a huge unsigned number, which the
// range checks in applyAttribute must expect.
std::uint64_t asNumber(void* value) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value)); }

unsigned int refuse(ERROR_LIST_INFO& errors, unsigned int id) {
  return errors.fail(id);
}

// Wide text of `length` bytes (SQL_NTS or 0: up to the terminator), cut to
// whole characters within limit bytes.
std::wstring wideArgument(const void* value, long length, std::size_t limit) {
  // The pointer must not be null, since wcslen reads it at once; callers check first. A negative
  // length other than SQL_NTS gives an empty string, and a length that ends inside a character
  // loses that part: 10 bytes make 2 characters of 4 bytes.
  const auto* text = static_cast<const wchar_t*>(value);
  std::size_t chars = length == SQL_NTS || length == 0 ? std::wcslen(text)
                      : length > 0                     ? static_cast<std::size_t>(length) / sizeof(wchar_t)
                                                       : 0;
  if (chars > limit / sizeof(wchar_t)) chars = limit / sizeof(wchar_t);
  return std::wstring(text, chars);
}

// The result indexes both clientInfo and kClientInfoCP, so the order here and the order of that
// table must change together. The -1 must never reach either array: both callers come from case
// labels that list just these five numbers.
int clientInfoIndex(std::int32_t attribute) {
  switch (attribute) {
    case 1281: return 0;
    case 1282: return 1;
    case 1283: return 2;
    case 1284: return 3;
    case 2511: return 4;
    default: return -1;
  }
}
// Indexed by clientInfoIndex: 1281 is sent as 0x3839 and 2511, the last, as 0x383B. The code
// points do not ascend with the attribute numbers, so they cannot be computed from them.
constexpr std::uint16_t kClientInfoCP[5] = {0x3839, 0x383A, 0x3838, 0x3837, 0x383B};

// The numbers ODBC gives connection and statement attributes, and those the
// driver gives its own; any other is an application's mistake, refused
// rather than accepted and ignored.
bool isKnownConnectAttribute(std::int32_t a) {
  // Being known does not mean having an effect. The test is reached only from the default case of
  // applyAttribute, after the attributes with a case of their own are gone, and decides between
  // ignoring a number and refusing it.
  if ((a >= -2 && a <= 123) || (a >= 1207 && a <= 1209) || (a >= 10001 && a <= 10014)) return true;
  if ((a >= 1281 && a <= 1284) || (a >= 2100 && a <= 2111) || (a >= 2139 && a <= 2149)) return true;
  switch (a) {
    case 1005: case 1006: case 1014: case 1204: case 2114: case 2115: case 2116: case 2117: case 2118: case 2119:
    case 2459: case 2511: case 2595:
      return true;
    default:
      return false;
  }
}

// applyAttribute asks this before its switch, so a number accepted here never reaches a case
// there. A new connection-level case must not use one of these numbers.
bool isStatementOnly(std::int32_t a) {
  return a == -2 || a == -1 || a == 10 || a == 11 || a == 12 || (a >= 15 && a <= 27) || (a >= 10010 && a <= 10013);
}

}  // namespace

// Gives one value to the connection's statements and, with toDefaults, first to stmtDefaults. The
// defaults come first so that a value they refuse touches no statement. A statement that refuses
// ends the loop, and the defaults and the statements before it keep the new value.
unsigned int CONNECT_INFO::applyToStatements(std::int32_t attribute, void* value, bool toDefaults) {
  const std::uint64_t n = asNumber(value);
  unsigned int rc = 0;
  if (toDefaults) {
    const bool allowStatic = (opt.DEBUG & 0x20u) == 0;
    // Cursor type and concurrency have a setter of their own, which also takes whether static
    // cursors are allowed; bit 0x20 of DEBUG turns that off.
    rc = attribute == SQL_ATTR_CURSOR_TYPE || attribute == SQL_ATTR_CONCURRENCY
             ? stmtDefaults.setCursorAttr(allowStatic, 0, attribute, n, errList)
             : stmtDefaults.setAttr(attribute, n, errList);
    // A warning means the defaults took the value, perhaps changed, so the statements still get
    // their turn. The method then returns 0 and not the warning code.
    if (rc != 0 && !odbcmsg::isWarning(rc)) return rc;
  }
  // Loaded once, so that one call uses the same hook for all statements. The acquire order makes
  // visible what was written before the hook was published with release order.
  const StatementsHook* hook = statementsHook.load(std::memory_order_acquire);
  for (STATEMENT_INFO* s : statements) {
    const unsigned int r = hook->setAttribute(*s, attribute, value);
    if (r != 0) {
      // The statement's refusal is the connection's.
      return refuse(errList, odbcmsg::withoutWarningBit(r));
    }
  }
  return 0;
}

// Sends the one-code-point request just built (unless building it failed)
// and reads the host's answer: an error class other than 0 is a refusal.
static unsigned int exchangeOneAttribute(CONNECT_INFO& c, unsigned int rc) {
  // A request that could not be built is not sent; its rc goes straight to the error handling
  // below.
  if (rc == 0) {
    ParameterPointers pp;
    rc = c.sendRcvDataStream(pp);
    if (rc == 0 && pp.errorClass != 0) {
      // The host's class and code stay on the connection, because the returned kHostError alone
      // does not tell which refusal it was.
      c.lastErrorClass = pp.errorClass;
      c.lastReturnCode = pp.returnCode;
      rc = odbcmsg::kHostError;
    }
    // Runs after a failed exchange too, so the reply's storage is given back on both paths.
    pp.freeServerDataStream();
  }
  // A lower layer may already have stored its diagnostic. The check keeps one failure from being
  // recorded twice.
  if (rc != 0 && !c.errList.errorStored) c.errList.vstoreError(rc);
  return rc;
}

unsigned int CONNECT_INFO::sendConAttrToHost(std::uint16_t codePoint, const std::wstring& value) {
  // The size hint is 64 bytes plus 4 for each character: 255 characters ask for 1084 bytes.
  unsigned int rc = beginRequest(kDatabaseServer, kSetAttributes, 0x80000000u, 64 + value.size() * 4);
  if (rc == 0) rc = addVarStrParam(codePoint, value.data(), value.size() * sizeof(wchar_t), false);
  return exchangeOneAttribute(*this, rc);
}

// The overloads differ only in the width of the value, so the caller's cast picks the parameter's
// size on the wire: two bytes here, one byte in the next. Changing a cast at a call site changes
// what the host receives.
unsigned int CONNECT_INFO::sendConAttrToHost(std::uint16_t codePoint, std::uint16_t value) {
  unsigned int rc = beginRequest(kDatabaseServer, kSetAttributes, 0x80000000u, 64);
  if (rc == 0) rc = addShortParam(codePoint, value);
  return exchangeOneAttribute(*this, rc);
}

unsigned int CONNECT_INFO::sendConAttrToHost(std::uint16_t codePoint, std::uint8_t value) {
  unsigned int rc = beginRequest(kDatabaseServer, kSetAttributes, 0x80000000u, 64);
  if (rc == 0) rc = addByteParam(codePoint, value);
  return exchangeOneAttribute(*this, rc);
}

// Only the name is stored; no library is loaded here.
unsigned int CONNECT_INFO::setTranslateLib(const std::wstring& name) {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcattr.setTranslateLib");
  translateLib = name;
  return 0;
}

// The settings are published on failure too, because a refused call can still have changed
// something: applyToStatements sets the defaults before a statement gets to refuse.
unsigned int CONNECT_INFO::setConnectAttr(std::int32_t attribute, void* value, long length) {
  const unsigned int rc = applyAttribute(attribute, value, length);
  publishSettings();
  return rc;
}

// The trace holds the address of rc, which is why the returns assign to rc even where a plain
// return would give the same result. Value is read as a number through n or as a pointer to text,
// depending on the attribute. Cases that need the host store the new value only after it accepts,
// or put the old one back.
unsigned int CONNECT_INFO::applyAttribute(std::int32_t attribute, void* value, long length) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcattr.setConnectAttr");
  odbcattrnames::traceAttribute(attribute);
  const std::uint64_t n = asNumber(value);
  const bool open = connState == kConnected;
  auto fail = [&](unsigned int id) { return rc = refuse(errList, id); };
  // With toDefaults false only the statements that exist now get the value; stmtDefaults stays as
  // it is.
  if (isStatementOnly(attribute)) return rc = applyToStatements(attribute, value, false);
  switch (attribute) {
    case SQL_ATTR_QUERY_TIMEOUT:
      // A QUERYTIMEOUT option of 0 turns the attribute off for the whole connection, before the
      // defaults or a statement see it.
      if (opt.QUERYTIMEOUT == 0) return fail(odbcmsg::kNotSupported);
      return rc = applyToStatements(attribute, value, true);
    case SQL_MAX_ROWS: case SQL_NOSCAN: case SQL_MAX_LENGTH: case SQL_KEYSET_SIZE: case SQL_ROWSET_SIZE:
    case SQL_ATTR_CURSOR_TYPE: case SQL_ATTR_CONCURRENCY:
      return rc = applyToStatements(attribute, value, true);
    case SQL_ATTR_ASYNC_ENABLE:
      // Switching asynchronous mode off is accepted because it is never on. A value of 1 is valid
      // but not supported; anything else is an invalid value.
      if (n == 0) return 0;
      return fail(n == 1 ? odbcmsg::kNotSupported : odbcmsg::kDescOtherConnection);
    case SQL_BIND_TYPE:
      // The connection keeps this default in its own field and not in stmtDefaults, hence the
      // false. The statements get it under its statement attribute name.
      defaultBindType = static_cast<std::uint32_t>(n);
      return rc = applyToStatements(SQL_ATTR_ROW_BIND_TYPE, value, false);
    case SQL_ATTR_ACCESS_MODE: accessMode = static_cast<std::uint32_t>(n); return 0;
    case SQL_ATTR_LOGIN_TIMEOUT:
      loginTimeoutAttr = static_cast<std::uint32_t>(n);
      // Tells a timeout of 0 that the application chose from one it never set.
      loginTimeoutSet = true;
      return 0;
    case SQL_ATTR_TRANSLATE_LIB:
      if (value == nullptr) return fail(odbcmsg::kInvalidNullPointer);
      return rc = setTranslateLib(wideArgument(value, length, 4096));
    case SQL_ATTR_TRANSLATE_OPTION: translateOptionValue = static_cast<std::uint32_t>(n); return 0;
    case SQL_ATTR_QUIET_MODE: quietMode = n; return 0;
    case SQL_ATTR_PACKET_SIZE: return fail(odbcmsg::kNotSupported);
    case SQL_ATTR_CONNECTION_TIMEOUT:
      connectionTimeoutSet = true;
      // Very large values, -1 included, become 0. Others are capped at 4294967, the largest number
      // of seconds whose milliseconds fit in 32 bits: 4294967000 fits, 4294968000 does not. So
      // 5000000 is stored as 4294967. Both changes leave a warning in errList while the call
      // returns 0.
      if (n >= 0xFFFFFFFFu) {
        connectionTimeoutAttr = 0;
        errList.vstoreError(odbcmsg::warning(odbcmsg::kOptionValueChanged));
      } else if (n >= 4294968u) {
        connectionTimeoutAttr = 4294967u;
        errList.vstoreError(odbcmsg::warning(odbcmsg::kOptionValueChanged));
      } else {
        connectionTimeoutAttr = static_cast<std::uint32_t>(n);
      }
      return 0;
    case 115: ansiApplication = n == 1; return 0;
    case SQL_ATTR_CURRENT_CATALOG: {
      if (value == nullptr) return fail(odbcmsg::kInvalidNullPointer);
      // The length counts bytes, not characters. A negative length other than SQL_NTS counts as an
      // empty name.
      const std::size_t bytes = length == SQL_NTS || length == 0
                                    ? std::wcslen(static_cast<const wchar_t*>(value)) * sizeof(wchar_t)
                                    : length > 0 ? static_cast<std::size_t>(length) : 0;
      if (bytes > kMaxDatabaseBytes) return fail(odbcmsg::kNotSupported);
      std::wstring name(static_cast<const wchar_t*>(value), bytes / sizeof(wchar_t));
      // The database cannot change under an open connection, but naming the current one again is
      // accepted.
      if (open && name != databaseName) return fail(odbcmsg::kNotSupported);
      // Statements of an open connection read the name: the same name
      // again leaves it unwritten.
      if (!open) databaseName = name;
      databaseNameSet = true;
      return 0;
    }
    case SQL_ATTR_AUTOCOMMIT: {
      // Only SQL_AUTOCOMMIT_OFF and SQL_AUTOCOMMIT_ON name a mode.
      if (n > 1) return fail(odbcmsg::kDescOtherConnection);
      // Inside a distributed or XA transaction the commit belongs to the transaction manager.
      // Asking for on is answered with success and changes nothing; asking for off is refused.
      // connectAttrValue matches this for an enlisted connection by reporting on.
      if (enlistedInDtc || xaRmid != 0) return n == 1 ? 0u : fail(odbcmsg::kAttributeCannotBeSetNow);
      const bool on = n != 0;
      if (!open) {
        autocommit = on;
        return 0;
      }
      // No change means no exchange with the host, and above all no commit.
      if (on == autocommit) return 0;
      const bool old = autocommit;
      if (on) {
        // Asked before the commit, which would make the answer false; the warning at the end
        // depends on it.
        const bool hadWork = hasUncommittedWork();
        if (hadWork || opt.TRUEAUTOCOMMIT == 2) {
          // The pending work is committed while autocommit is still off. If that fails, the mode
          // has not been touched and there is nothing to restore.
          if ((rc = odbcCommit()) != 0) return rc;
        }
        if (opt.TRUEAUTOCOMMIT == 2) {
          autocommit = true;
          commitModeFollowsCmt();
          rc = setTransactionIfNeeded();
        } else {
          autocommit = true;
          rc = setHostAutocommitIsolationLevel(true, 1);
        }
        if (rc != 0) {
          // Only the mode goes back. Work committed above stays committed.
          autocommit = old;
          return rc;
        }
        // The commit noted what it ended.
        if (hadWork) errList.vstoreError(odbcmsg::warning(odbcmsg::kCommittedBeforeAutocommit));
        return 0;
      }
      autocommit = false;
      // Switching off takes the same two routes as switching on: TRUEAUTOCOMMIT 2 goes through
      // setTransactionIfNeeded, other values set the host's autocommit directly, here with 0 for
      // off.
      rc = opt.TRUEAUTOCOMMIT == 2 ? setTransactionIfNeeded() : setHostAutocommitIsolationLevel(true, 0);
      if (rc != 0) {
        autocommit = old;
        return rc;
      }
      // The user chose no commitment control and named no isolation since:
      // the host commits each statement, so a rollback will undo nothing.
      if (commitControlOff && txnIsolation == 0) errList.vstoreError(odbcmsg::warning(odbcmsg::kNoCommitmentControl));
      return rc;
    }
    case SQL_ATTR_TXN_ISOLATION: {
      // The levels are single bits, so a combination such as 3 is refused. 0 stands for no level
      // named.
      if (n != 0 && n != 1 && n != 2 && n != 4 && n != 8) return fail(odbcmsg::kInvalidNullPointer);
      // Both the level and its set flag are saved, so that a refusal by the host leaves no trace
      // of the attempt.
      const std::uint32_t old = txnIsolation;
      const bool oldSet = txnIsolationSet;
      txnIsolation = static_cast<std::uint32_t>(n);
      txnIsolationSet = true;
      if (!open) return 0;
      // Without TRUEAUTOCOMMIT 2 the host is told only if the level really changed and matters
      // now. With commitment control off, autocommit on and no XA resource manager, the new level
      // is just stored.
      if (opt.TRUEAUTOCOMMIT == 2) {
        rc = setTransactionIfNeeded();
      } else if (old != txnIsolation && (!commitControlOff || !autocommit || xaRmid != 0)) {
        rc = setHostAutocommitIsolationLevel(false, 0);
      }
      if (rc != 0) {
        txnIsolation = old;
        txnIsolationSet = oldSet;
      }
      return rc;
    }
    case 1005: return rc = setSystemObject(n);
    case 1006: datalinkAsType = n != 0; return 0;
    case 1207: return rc = enlistInDtc(n);
    case 2100: case 2101: return rc = setPackageAttr(attribute, value, length);
    case 1204: cursorHold = n != 0 ? 1 : 0; return 0;
    case 1281: case 1282: case 1283: case 1284: case 2511: {
      if (!open) return fail(odbcmsg::kConnectionNotOpen);
      if (value == nullptr) return fail(odbcmsg::kInvalidNullPointer);
      const int i = clientInfoIndex(attribute);
      // The text is cut before it is compared, so two texts that differ only past the limit count
      // as equal and the second is not sent.
      std::wstring text = wideArgument(value, length, kMaxClientInfoBytes);
      if (text == clientInfo[i]) return 0;
      // The copy is written only after the host accepts. Writing it earlier would make a repeated
      // call after a refusal look unchanged and skip the send.
      if ((rc = sendConAttrToHost(kClientInfoCP[i], text)) != 0) return rc;
      clientInfo[i] = text;
      return 0;
    }
    case 2595:
      if (n > 3) return fail(odbcmsg::kInvalidNullPointer);
      // Before the connection is open the value is only stored. Once open, a changed value goes to
      // the host first, and a refusal keeps the old one.
      if (open && n != concurrentAccessResolution &&
          (rc = sendConAttrToHost(0x3840, static_cast<std::uint16_t>(n))) != 0)
        return rc;
      concurrentAccessResolution = static_cast<std::uint32_t>(n);
      return 0;
    case SQL_ATTR_METADATA_ID: metadataId = n != 0; return 0;
    case 2102: option2102 = n != 0; return 0;
    case 2104: option2104 = n != 0; return 0;
    // Values outside 2 to 9999 are replaced by 512 without a warning: 1 and 10000 both become 512,
    // 9999 stays.
    case 2105: option2105 = n >= 2 && n <= 9999 ? static_cast<std::uint32_t>(n) : 512; return 0;
    case 2106:
      if (!open) return fail(odbcmsg::kConnectionNotOpen);
      compression = n != 0 ? 1 : 0;
      return 0;
    case 2107: option2107 = n == 1; return 0;
    case 2108: opt.TRUEAUTOCOMMIT = n == 1 ? 1 : 0; return 0;
    case 2109: opt.TRIMCHAR = n != 0; return 0;
    case 2116: {
      // The data carry their own length in front; a buffer the application
      // says is shorter than that is not read past its end.
      const auto* bytes = static_cast<const unsigned char*>(value);
      if (!open) return fail(odbcmsg::kConnectionNotOpen);
      // The test for length below 2 must come first, since reading the prefix takes two bytes. A
      // buffer of 10 bytes whose prefix says 12 is refused. A negative length, such as SQL_NTS,
      // claims no size and skips the check; a null pointer is passed on.
      if (bytes != nullptr && length >= 0 && (length < 2 || tqz::base::getU16BE(bytes) > length))
        return fail(odbcmsg::kInvalidNullPointer);
      return rc = setVastrelCorrelator(value);
    }
    case 2117:
      if (n > 1) return fail(odbcmsg::kInvalidNullPointer);
      opt.EXTCOLINFO = static_cast<std::uint16_t>(n);
      opt.DEBUG = static_cast<std::uint32_t>(n);
      // Statements prepared from now on ask for the extended information or not.
      req.extColInfo = opt.EXTCOLINFO;
      return 0;
    case 2119: opt.DEBUG = static_cast<std::uint32_t>(n); return 0;
    case 2140: case 2141: {
      if (enlistedInDtc) return fail(odbcmsg::kNotSupported);
      // With a resource manager already set, it is updated first, and the field changes only if
      // that succeeds. Without one the value waits in the field.
      if (xaRmid != 0 && (rc = updateTheRMID(xaRmid, static_cast<std::uint32_t>(attribute),
                                             static_cast<std::uint32_t>(n))) != 0)
        return rc;
      (attribute == 2140 ? xaTxnTimeout : xaLockTimeout) = static_cast<std::uint32_t>(n);
      // Bit 1 marks the transaction timeout and bit 2 the lock timeout as chosen, so 3 means both.
      // The bits tell a chosen 0 from an untouched field.
      xaTimeoutsSet |= attribute == 2140 ? 1 : 2;
      return 0;
    }
    case 2142:
      // XA work can start only from autocommit mode. Once xaRmid is set, the autocommit case above
      // refuses to switch the mode off.
      if (!autocommit) return fail(odbcmsg::kAttributeCannotBeSetNow);
      return rc = setXArmid(static_cast<std::uint32_t>(n));
    case 2144: xaLooselyCoupled = n != 0; return 0;
    case 2145:
      // 4 and 5 are refused, although 6 and 7 are accepted. Each accepted value fits the single
      // byte sent to the host.
      if (!(n <= 3 || n == 6 || n == 7)) return fail(odbcmsg::kInvalidNullPointer);
      if (open && (rc = sendConAttrToHost(0x3844, static_cast<std::uint8_t>(n))) != 0) return rc;
      xmlDeclaration = static_cast<std::uint32_t>(n);
      return 0;
    case 2146:
      if (n > 1) return fail(odbcmsg::kInvalidNullPointer);
      if (open && (rc = sendConAttrToHost(0x3843, static_cast<std::uint8_t>(n == 0 ? 0xE8 : 0xD5))) != 0) return rc;
      xmlParse = n == 1;
      return 0;
    case 2147:
      // A code page without converters leaves the old ones in place, at
      // every moment: every later conversion would fail otherwise.
      if (!setClientCodePage(static_cast<std::uint32_t>(n))) return fail(odbcmsg::kDescOtherConnection);
      return 0;
    case 2149:
      if (n > 7) return fail(odbcmsg::kInvalidNullPointer);
      opt.DATETIMETOCHAR = static_cast<std::uint32_t>(n);
      return 0;
    case SQL_ATTR_RESET_CONNECTION:
      if (n != SQL_RESET_CONNECTION_YES) return fail(odbcmsg::kDescOtherConnection);
      return rc = resetConnection();
    default:
      // The other numbers ODBC or the driver give (13, 14, 28 to 100, 104,
      // 105, 110, 114, those only read) are accepted and ignored.
      if (!isKnownConnectAttribute(attribute)) return fail(odbcmsg::kInvalidAttribute);
      return 0;
  }
}

// Finds the value and its kind without touching the application's buffer; getConnectAttr does the
// copying. On a nonzero return, out holds nothing to use.
unsigned int CONNECT_INFO::connectAttrValue(std::int32_t attribute, AttrValue& out) {
  odbcattrnames::traceAttribute(attribute);
  const bool open = connState == kConnected;
  auto number = [&](std::uint64_t v) {
    out.kind = AttrValue::kNumber32;
    out.number = v;
    return 0u;
  };
  // narrow2 marks texts that an ODBC 2 application receives as narrow characters; the others go
  // out wide for both versions.
  auto text = [&](const std::wstring& t, bool narrow2 = false) {
    out.kind = AttrValue::kText;
    out.text = t;
    out.narrowForOdbc2 = narrow2;
    return 0u;
  };
  switch (attribute) {
    case SQL_ATTR_ASYNC_ENABLE: case SQL_ATTR_PACKET_SIZE: return refuse(errList, odbcmsg::kNotSupported);
    case SQL_ATTR_ACCESS_MODE: return number(accessMode);
    case SQL_ATTR_AUTOCOMMIT: return number(enlistedInDtc ? 1 : autocommit ? 1 : 0);
    case SQL_ATTR_LOGIN_TIMEOUT: return number(loginTimeoutAttr);
    case SQL_ATTR_TRANSLATE_LIB: return text(translateLib);
    case SQL_ATTR_TRANSLATE_OPTION: return number(translateOptionValue);
    // 0, no level named, is reported as 1, since ODBC has no number for it. Attribute 2139 returns
    // the stored value unchanged.
    case SQL_ATTR_TXN_ISOLATION: return number(txnIsolation == 0 ? 1 : txnIsolation);
    case SQL_ATTR_CURRENT_CATALOG: return text(databaseName);
    case SQL_ATTR_QUIET_MODE:
      out.kind = AttrValue::kNumber64;
      out.number = quietMode;
      return 0;
    // Returns the value after capping, so an application that set 5000000 reads 4294967.
    case SQL_ATTR_CONNECTION_TIMEOUT: return number(connectionTimeoutAttr);
    case 1204: return number(cursorHold != 0 ? 1 : 0);
    case 1281: case 1282: case 1283: case 1284: case 2511:
      if (!open) return refuse(errList, odbcmsg::kConnectionNotOpen);
      return text(clientInfo[clientInfoIndex(attribute)]);
    case 2595: return number(concurrentAccessResolution);
    case 10001: return number(flag10001);
    case SQL_ATTR_METADATA_ID: return number(metadataId ? 1 : 0);
    case 2100: return text(odbctext::toWide(package.library), true);
    case 2101: return text(odbctext::toWide(package.currentName()), true);
    case 2102: return number(option2102);
    case 2103:
      if (!open) return refuse(errList, odbcmsg::kConnectionNotOpen);
      return number(hostCCSID);
    case 2104: return number(option2104);
    case 2106:
      if (!open) return refuse(errList, odbcmsg::kConnectionNotOpen);
      return number(compression);
    case 2107: return number(option2107);
    case 2108: return number(opt.TRUEAUTOCOMMIT);
    case 2119: return number(opt.DEBUG);
    case 2139: return number(txnIsolation);
    case 2140: return number(xaTxnTimeout);
    case 2141: return number(xaLockTimeout);
    case 2142: return number(xaRmid);
    // This and the other texts about the host's job are refused while there is no connection.
    case 2110:
      if (!open) return refuse(errList, odbcmsg::kConnectionNotOpen);
      return text(serverJobIdentifier(), true);
    case 2111:
      if (!open) return refuse(errList, odbcmsg::kConnectionNotOpen);
      return text(defaultLibraryText());
    case 2143: return text(L"libtqzcore.so", true);
    case 2148:
      if (!open) return refuse(errList, odbcmsg::kConnectionNotOpen);
      return text(serverJobText(), true);
    case 2144: return number(xaLooselyCoupled);
    case 2145: return number(xmlDeclaration);
    case 2146: return number(xmlParse ? 1 : 0);
    case 2147: return number(clientCodePage);
    case 2149: return number(opt.DATETIMETOCHAR);
    case SQL_ATTR_CONNECTION_DEAD:
      // A connection that is not open is refused and not reported as dead; only an open one is
      // tested.
      if (!open) return refuse(errList, odbcmsg::kConnectionNotOpen);
      return number(connectionDead() ? SQL_CD_TRUE : SQL_CD_FALSE);
    // Some attributes can be set but not read, 2105 and 2117 for example, and they end here. So do
    // those that applyAttribute accepts and ignores.
    default: return refuse(errList, odbcmsg::kInvalidAttribute);
  }
}

// Passes the value out by its kind. A null out is allowed and yields only the length. outLength is
// in bytes for each kind and is left alone when the attribute is refused.
unsigned int CONNECT_INFO::getConnectAttr(std::int32_t attribute, void* out, long bufferLength, long& outLength) {
  unsigned int rc = 0;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::UInt, &rc, "odbcattr.getConnectAttr");
  AttrValue v;
  if ((rc = connectAttrValue(attribute, v)) != 0) return rc;
  if (v.kind == AttrValue::kNumber32) {
    const auto n = static_cast<std::uint32_t>(v.number);
    // Copied bytewise, because the application's pointer need not be aligned. bufferLength is not
    // consulted for numbers, so the buffer must hold 4 bytes, or 8 for the 64-bit kind.
    if (out != nullptr) std::memcpy(out, &n, 4);
    outLength = 4;
    return 0;
  }
  if (v.kind == AttrValue::kNumber64) {
    if (out != nullptr) std::memcpy(out, &v.number, 8);
    outLength = 8;
    return 0;
  }
  // A null buffer or a length of 0 or less gives capacity 0, so no text is copied into it.
  const std::size_t capacity = out != nullptr && bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : 0;
  if (v.narrowForOdbc2 && !errList.odbcVersion3) {
    const odbctext::Put put = odbctext::putNarrow(v.text, static_cast<char*>(out), capacity);
    // Reports the full length and not the part that fitted, so the application can call again with
    // a large enough buffer.
    outLength = static_cast<long>(put.fullUnits);
    if (put.truncated && out != nullptr) errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
    return 0;
  }
  // Capacity goes in as whole characters and the length comes back as bytes: with a 4-byte wchar_t
  // a buffer of 50 bytes counts as 12 units, and a text of 20 characters reports 80.
  const odbctext::Put put = odbctext::putWide(v.text, static_cast<wchar_t*>(out), capacity / sizeof(wchar_t));
  outLength = static_cast<long>(put.fullUnits * sizeof(wchar_t));
  // Truncation is a warning in errList while the call returns 0. Asking only for the length, with
  // a null out, raises none.
  if (put.truncated && out != nullptr) errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  return 0;
}
