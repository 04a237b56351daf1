#pragma once
// The connection handle object: its statements and descriptors, the
// request-parameter-block ids of its statements, its state and the options
// other parts of the driver read. The keyword set, the connect sequence and
// the attributes fill the rest.
#include <sql.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "frame/odbclock.hpp"
#include "conversions/odbcconv_context.hpp"
#include "connection/odbccommit.hpp"
#include "datastream/odbccomm.hpp"
#include "connection/odbcconnect.hpp"
#include "frame/odbcerr.hpp"
#include "connection/odbcmts.hpp"
#include "connection/odbcpkg.hpp"
#include "connection/odbcstmtattr.hpp"
#include "datastream/odbcreq.hpp"

class ENVIRONMENT_INFO;
namespace tqz::comm {
class WaitBound;
}
class STATEMENT_INFO;
class stKeyword;
class DESCRIPTOR_INFO_USER;
struct ParameterPointers;
struct ConnectionSettings;

// A system object for one of the driver's own connections: never the
// application's, so no attribute can hand it to another connection.
unsigned int odbcCreatePrivateSystem(const std::wstring& systemName, unsigned long& handle);

class CONNECT_INFO : public odbcComm {
 public:
  // Connection states.
  static constexpr std::uint8_t kAllocated = 2;
  static constexpr std::uint8_t kNeedData = 3;
  static constexpr std::uint8_t kConnected = 4;
  // Request-parameter-block ids run from 2 to 32766.
  static constexpr std::uint16_t kFirstRpb = 2;
  static constexpr std::size_t kMaxRpbIds = 32765;

  explicit CONNECT_INFO(ENVIRONMENT_INFO* environment);
  ~CONNECT_INFO() override;

  // " comm rc=N - " and the core library's text for the code (message 30098
  // for 8500); for sign-on codes also the prompt mode and the host's address
  // (odbcconn_errtext.cpp).
  bool appendCommErrorText(unsigned int code, std::string& text) override;

  // Frees a statement of this connection (StatementsHook::freeStatement); 0.
  // Caller holds the table lock.
  unsigned int freeStmtHandle(STATEMENT_INFO* statement) {
    statementsHook.load(std::memory_order_acquire)->freeStatement(*this, *statement);
    return 0;
  }

  // A free request-parameter-block id (2 to 32766), or 0 when none is left.
  std::uint16_t findRPB();
  void freeRPB(std::uint16_t id);
  std::size_t rpbIdsInUse() const;

  // The number of the next cursor name of this connection (1 the first).
  std::uint32_t nextCursorNumber();

  // Returns what a connect fills to its construction defaults.
  void resetDBCvars();

  // Connection options other parts of the driver read, by their connection
  // keywords (defaults as the keyword table gives them).
  // Those that change a conversion (DFT, DSP, TFT, TSP, TSFT, DEC,
  // DECFLOATROUNDMODE, MAPDECIMALFLOATDESCRIBE, ALLOWUNSCHAR, ALWAYSCALCLEN,
  // TRIMCHAR, DBCSNoTruncErr, DEBUG) are the conversions' own set.
  struct Options : ConversionOptions {
    std::uint16_t CURSORSENSITIVITY = 0;         // 0-2
    std::uint32_t DATETIMETOCHAR = 0;            // bits 1, 2, 4
    std::uint32_t XMLDECLARATION = 7;            // bit set 0-7
    // How descriptions are reported.
    std::uint16_t DELIMITNAMES = 0;              // 1: enclose unusual column names in quotes
    std::uint16_t TRANSLATE = 0;                 // 1: CCSID 65535 data is translated as the job's
    std::uint16_t EXTTYPE = 0;                   // 1: LOB and DATALINK columns report extended types
    std::uint16_t GRAPHIC = 0;                   // 0-3
    std::uint16_t REPORTTYPES = 0;
    // What the set-server-attributes request sends.
    std::uint16_t CMT = 2;                       // commit mode 0-4
    std::uint16_t NAM = 0;                       // naming 0-1
    std::uint16_t XDYNAMIC = 1;
    std::uint16_t CONCURRENCY = 0;
    std::uint16_t SORTWEIGHT = 0;
    std::uint16_t UNICODESQL = 0;                // 0-2
    std::uint16_t TRUEAUTOCOMMIT = 0;            // 0-2
    std::uint16_t HEXPARSEROPT = 0;
    std::uint16_t MAXDECPREC = 31;               // 0-63
    std::uint16_t MAXDECSCALE = 31;              // 0-63
    std::uint16_t MINDIVSCALE = 0;               // 0-9
    std::uint16_t QUERYOPTIMIZEGOAL = 0;         // 0-2
    std::uint16_t QUERYTIMEOUT = 1;              // 0-1; 2 once the host takes query time-outs
    std::uint16_t COMPRESSION = 1;
    std::uint32_t MAXFIELDLEN = 32;              // kilobytes
    std::uint32_t DECFLOATERROROPTION = 0;
    std::uint32_t CONCURRENTACCESSRESOLUTION = 0;
    // What the connect sequence reads.
    std::uint16_t BLOCKSIZE = 256;               // kilobytes, 1-8192
    std::uint16_t LAZYCLOSE = 0;
    std::uint16_t LIBVIEW = 0;                   // 0-2
    std::uint16_t REMARKS = 0;
    std::uint16_t CONNTYPE = 0;                  // 0-2
    std::uint16_t PREFETCH = 1;
    std::uint16_t SSL = 2;                       // 0 clear, 1 TLS, 2 as configured
    std::uint16_t SIGNON = 3;                    // 0-4
    std::uint16_t SEARCHPATTERN = 1;
    std::uint16_t BLOCKFETCH = 1;
    std::uint32_t TRACE = 0;                     // host trace bits
    std::uint32_t CCSID = 0;                     // client code page; 0 the process's
    std::uint16_t StradaSQLSTATES = 0;
    std::uint16_t ALLOWPROCCALLS = 0;
    std::uint16_t EXTCOLINFO = 0;
    std::uint32_t CATALOGOPTIONS = 3;
    std::uint32_t XATXNTIMEOUT = 0;
    std::uint32_t XALOCKTIMEOUT = 0;
    std::uint16_t XALCS = 1;
    std::uint16_t XMLCURIMPPARSE = 0;
    std::uint16_t KEEPALIVE = 2;                 // 0 off, 1 on, 2 as configured
    std::uint32_t TIMEOUT = 0xFFFFFFFFu;         // seconds; -1 leaves the system object's
    std::uint32_t LOGINTIMEOUT = 0;              // seconds
    std::uint16_t ConvertLiterals = 0;
    std::uint16_t NoAdoptAuthority = 0;
    // Texts the keyword set keeps.
    std::string SORTTYPE = "0";
    std::string LANGUAGEID;
    std::string SORTTABLE;
    std::string QRYSTGLMT = "-1";
    std::string PKG = "A/DEFAULT(QEV),2,0,1,0,512";
    std::string DFTPKGLIB = "QGPL";
  };

  // The request to the host and its reply, with the host-error mapping
  // (no class 1 exceptions). 0 or a stored message number.
  unsigned int issueDataStream(ParameterPointers& pp);

  odbcRecursiveLock ownLock;
  // Guards every statement's cursor name while one of them compares its new
  // name with the others'; taken last, nothing is locked under it.
  std::mutex cursorNameLock;
  ENVIRONMENT_INFO* environment;
  ERROR_LIST_INFO errList;
  std::vector<STATEMENT_INFO*> statements;          // in allocation order
  std::vector<DESCRIPTOR_INFO_USER*> descriptors;   // in allocation order
  std::uint8_t connState = kAllocated;
  std::string dataSourceName;  // shown in diagnostics
  std::string systemName;      // shown in diagnostics
  std::string libraryList;     // DBQ as the keyword set normalised it
  bool defaultPackageLibraryFromConnString = false;  // DFTPKGLIB came from the connection string
  bool secondLevelText = false;  // ask the host for second-level texts of its errors
  MTS_INFO mts;
  Options opt;

  // ---- what the set-server-attributes exchange sends and learns
  std::uint16_t commitMode = 2;          // the CMT the session opened with (settleCommitLevel)
  // Written under the connection's lock; read by statements under their own.
  std::atomic<bool> autocommit{true};
  bool unicodeSql = false;               // SQL text goes out in UTF-16
  bool request380D = false;              // a connection attribute asked for code point 0x380D
  // Read by every statement's prepare; cleared by the package creation of
  // whichever statement comes first.
  std::atomic<bool> usesPackage{false};
  std::uint32_t concurrentAccessResolution = 0;
  std::uint32_t xmlDeclaration = 7;
  std::wstring databaseName;             // the relational database name, at most 18 characters
  // Client information: user ID, workstation, application, accounting, program ID.
  std::wstring clientInfo[5];
  packageRegInfo package;
  std::string dbmsVersion;               // "07.01.0000"
  unsigned char serverJob[32] = {};      // job name 10, user 10, number 6 (EBCDIC), and 6 more bytes
  bool hostVersionUnknown = false;       // the core library did not know the host's version at connect
  // ---- what new statements start from (statement options set on the connection)
  STATEMENT_ATTRIBUTES stmtDefaults;
  // ---- what descriptors read
  std::uint32_t defaultBindType = 0;     // connection option SQL_BIND_TYPE
  std::uint32_t dbcsCCSID = 13488;       // CCSID of the host's graphic data by default
  bool datalinkAsType = false;           // connection attribute 1006: DATALINK reports its own type
  // ---- what the statement requests read and keep (odbcreq.hpp)
  ConnectionRequestState req;
  // Package requests (odbcreq_pkg.cpp), sent on the given object's data
  // stream, for the package the settings of its call name. 0 or the message
  // number stored on that object's list (the statement whose call sends
  // them: no call on a statement writes a record of the connection's).
  unsigned int createPkg(odbcComm& comm, const ConnectionSettings& settings);
  unsigned int setPkgAttribute(odbcComm& comm, std::uint16_t value);
  unsigned int getPkgInfo(odbcComm& comm, const ConnectionSettings& settings, ParameterPointers& pp);
  // Whether the cache holds a statement with this text (false also when no
  // cache is kept); out receives copies of what the statement needs.
  bool cachedInfo(const wchar_t* text, std::size_t bytes, odbcComm& comm, PackageCacheHit& out);

  // ---- the settings the calls of statements read (odbcconn_settings.cpp)
  // The copy in force: never null, never changed once published; with the
  // number of its publication, which grows with each.
  std::shared_ptr<const ConnectionSettings> settings() const;
  std::shared_ptr<const ConnectionSettings> settings(std::uint64_t& publication) const;
  // The number of the copy in force, read without the lock: a statement that
  // holds the copy of that number needs no other, and every call of every
  // statement asks.
  std::uint64_t settingsPublication() const noexcept {
    return settingsPublication_.load(std::memory_order_acquire);
  }
  // Publishes a copy of the settings as they stand: every writer of one of
  // them runs it before the call that wrote ends (setConnectAttr, the
  // connect, the end of a transaction). Caller holds ownLock.
  void publishSettings();

  // ---- connect, disconnect, host commands (odbcconnect*.cpp, odbchostcmd.cpp)
  // SQLConnect, SQLDriverConnect and SQLBrowseConnect once their keyword set
  // is built: kw holds what the connect reads. 0 or a stored message number.
  unsigned int attemptConnection(const ConnectKeywords& kw);
  unsigned int fullconnect(const ConnectKeywords& kw);
  // chosenCmt: CMT as the user chose it, before the connect settled it.
  unsigned int updateConnectAttrs(const ConnectKeywords& kw, std::uint16_t chosenCmt);
  // The attempt under the guard of the connect entry points: on success the
  // state becomes connected, on failure the connection's values go back.
  unsigned int guardedAttempt(const ConnectKeywords& kw);
  unsigned int setTransactionIfNeeded();
  unsigned int setHostAutocommitIsolationLevel(bool xa, int branch);

  // ---- the commit level (odbccommit_conn.cpp): after the keywords, only
  // these write opt.CMT (the CMT in force), commitMode, hostIsolationLevel
  // and commitControlOff; the rules are odbccommit's.
  void settleCommitLevel(bool cmtOnConnString, std::uint16_t chosenCmt);
  void forgetCommitLevel();  // a connection that is no longer open
  odbccommit::Level transactionLevelWanted() const;
  void hostHasTransactionLevel(odbccommit::Level level);
  std::optional<std::uint16_t> hostCommitWordWanted(bool xa, int branch) const;
  void hostHasCommitWord(std::uint16_t word);
  // TRUEAUTOCOMMIT 2: autocommit turned on takes the CMT in force as the
  // commit mode; a transaction ended returns the CMT in force to it.
  void commitModeFollowsCmt();
  void cmtFollowsCommitMode();
  unsigned int startTraces(const ConnectKeywords& kw);
  unsigned int endTraces();
  unsigned int executeVelkCommand(const std::wstring& command);
  // The workload correlator (connection attribute 2116): data that begin
  // with their own length (2 bytes, big-endian, counting those two bytes),
  // sent whole as code point 0x3831 of one set-server-attributes request.
  // 0 or a stored message number.
  unsigned int setVastrelCorrelator(const void* data);
  unsigned int processLibraryList(const LibraryList& list);
  unsigned int addLibraryList(const unsigned char* data, std::size_t length);
  // "SYSTEM=…;UID=…;DATABASE=…;" with braced values and no password.
  std::wstring buildDriverConnectString() const;
  unsigned int commDisconnect();
  unsigned int disconnectAndCleanup();
  // The connect entry points' work (odbcconnect_entry.cpp): a null text
  // is an argument not given. The out strings are the whole texts; the
  // entry points cut them to the application's buffers.
  unsigned int sqlConnect(const std::wstring* dsn, const std::wstring* uid, const std::wstring* pwd);
  // out (null: not wanted) receives the input string once connected.
  unsigned int odbcDriverConnect(const std::wstring& in, std::wstring* out, int completion);
  unsigned int odbcBrowseConnect(const std::wstring& in, std::wstring& out);
  // SQLDisconnect's work in two steps: the first (under the handle-table
  // lock) refuses a disconnect inside a transaction, drops a pending
  // browse or frees the statements (freeStmtHandles); the second closes the
  // host link.
  unsigned int disconnectPrepare();
  // Frees every statement, last made first: 0, or 30184 (stored) when one
  // could not be freed; those before it are gone. Caller holds the
  // handle-table lock.
  unsigned int freeStmtHandles();
  unsigned int disconnectFinish();
  // A cancel of the request the connection's host job is running goes over
  // an internal connection of its own (HostJobCancel, odbcconn_cancel.hpp).
  // It runs without the connection's lock, while another thread may be
  // connecting, changing attributes or disconnecting: it reads nothing of
  // the connection but its cancel route.
  // What a cancel needs of the connection, taken as the connect completes
  // (openCancelRoute) and dropped before the host link closes
  // (closeCancelRoute), both under the route's own lock; a cancel takes a
  // copy of it and of the system object under that lock, so nothing it
  // reads is rewritten or freed while it reads.
  struct CancelRoute {
    Options opt;
    std::wstring systemName;
    std::wstring databaseName;
    unsigned char serverJob[32] = {};
  };
  enum class RouteTaken { kNoLink, kTaken, kFailed };
  // kTaken: route and systemCopy (a new system object, the caller's to
  // delete) filled; kNoLink: the link is not open; kFailed: no memory or no
  // copy of the system object.
  RouteTaken takeCancelRoute(CancelRoute& route, unsigned long& systemCopy);
  void openCancelRoute() noexcept;
  void closeCancelRoute() noexcept;
  // ---- end of transaction (odbctxn.cpp)
  unsigned int odbcCommit();
  unsigned int odbcRollback();
  unsigned int endTransaction(unsigned int completionType);
  // The transaction's work, by the tickets of the requests that carried it
  // (odbcComm::lastTicket): a statement notes its work under manual commit
  // whenever it gets to it, a commit or rollback notes its own ticket once
  // it succeeded, and so it ends only what reached the host before it.
  // Written by any thread of the connection, each under its own lock.
  void noteWork(std::uint64_t ticket) noexcept;
  void noteEnded(std::uint64_t ticket) noexcept;
  // Nothing sent so far is left for a transaction to end: the host
  // committed it itself, or the connection is reset.
  void forgetWork() noexcept;
  bool hasUncommittedWork() const noexcept;
  // What the connection asks of its statements, which live above it:
  // statements/ installs the hook as each statement of the connection is made
  // (odbcstmt_connhook.cpp). Null while the connection never had a statement:
  // then there is nothing to walk.
  class StatementsHook {
   public:
    // One statement attribute on one statement, under the statement's own
    // lock; 0 or the statement's message id (stored on the statement).
    virtual unsigned int setAttribute(STATEMENT_INFO& s, std::int32_t attribute, void* value) const = 0;
    // The statement leaves the connection's list, it and its four implicit
    // descriptors leave the handle table, and its creation reference goes.
    virtual void freeStatement(CONNECT_INFO& c, STATEMENT_INFO& s) const = 0;
    // The transaction's end closed every cursor on the host: each statement
    // back to allocated, its position gone, each under its own lock.
    virtual void cursorsClosed(CONNECT_INFO& c) const = 0;
    // A pooled connection's reset: each statement's cursor closed and what
    // the host keeps for it let go, each under its own lock. 0 or the first
    // message number (a warning counts for nothing).
    virtual unsigned int releaseAll(CONNECT_INFO& c) const = 0;

   protected:
    ~StatementsHook() = default;
  };
  std::atomic<const StatementsHook*> statementsHook{nullptr};
  // ---- XA (odbcmts.cpp)
  unsigned int activateXA();
  std::size_t addTheRMID(std::uint32_t rmid, char* openString);
  unsigned int updateTheRMID(std::uint32_t rmid, std::uint32_t attribute, std::uint32_t value);
  unsigned int setXArmid(std::uint32_t rmid);
  // The XA open information of the connection; only the time-out named
  // (2140 or 2141) when one is given.
  void buildXaOptions(void* options, std::uint32_t onlyAttribute = 0) const;
  // ---- connection attributes (odbcattr_conn.cpp). Text values are 4-byte
  // wide characters, lengths in bytes (SQL_NTS: up to the terminator).
  struct AttrValue {
    enum Kind { kNumber32, kNumber64, kText } kind = kNumber32;
    std::uint64_t number = 0;
    std::wstring text;
    bool narrowForOdbc2 = false;  // returned as narrow text to an ODBC 2 application
  };
  // Publishes the settings once the attribute is set, whatever the outcome.
  unsigned int setConnectAttr(std::int32_t attribute, void* value, long length);
  // The value of an attribute, or a stored message id.
  unsigned int connectAttrValue(std::int32_t attribute, AttrValue& out);
  unsigned int getConnectAttr(std::int32_t attribute, void* out, long bufferLength, long& outLength);
  // One set-server-attributes request with one code point; 30176 (stored)
  // when the host refuses it.
  unsigned int sendConAttrToHost(std::uint16_t codePoint, const std::wstring& value);
  unsigned int sendConAttrToHost(std::uint16_t codePoint, std::uint16_t value);
  unsigned int sendConAttrToHost(std::uint16_t codePoint, std::uint8_t value);
  unsigned int setTranslateLib(const std::wstring& name);
  // Applies a statement attribute to the defaults (when asked) and every
  // statement, each under its own lock; stops at the first failure.
  unsigned int applyToStatements(std::int32_t attribute, void* value, bool toDefaults);
  std::uint32_t accessMode = 0;           // SQL_ATTR_ACCESS_MODE
  std::uint32_t translateOptionValue = 0; // SQL_ATTR_TRANSLATE_OPTION
  std::uint64_t quietMode = 0;            // SQL_ATTR_QUIET_MODE
  bool ansiApplication = false;           // SQL_ATTR_ANSI_APP 1
  bool enlistedInDtc = false;
  bool xmlParse = false;                  // attribute 2146
  std::uint32_t option2102 = 0, option2104 = 0, option2105 = 512, option2107 = 0, flag10001 = 0;
  std::wstring translateLib;

  // ---- resetting a pooled connection and telling a dead one
  // (odbcattr_reset.cpp). What an application can change through the
  // attributes, as it stood right after the connect.
  struct ChangeableAttributes {
    bool autocommit = true;
    std::uint32_t txnIsolation = 0;
    bool txnIsolationSet = false;
    std::uint32_t accessMode = 0, loginTimeout = 0, connectionTimeout = 0, translateOption = 0;
    bool loginTimeoutSet = false, connectionTimeoutSet = false;
    std::wstring translateLib;
    std::uint64_t quietMode = 0;
    std::wstring clientInfo[5];
    std::uint32_t concurrentAccessResolution = 0, xmlDeclaration = 7, clientCodePage = 0;
    bool xmlParse = false, metadataId = false, datalinkAsType = false;
    std::uint16_t cursorHold = 1;
    std::uint32_t option2102 = 0, option2104 = 0, option2105 = 512, option2107 = 0;
    std::uint16_t trueAutocommit = 0, trimChar = 0, extColInfo = 0;
    std::uint32_t debug = 0, datetimeToChar = 0, defaultBindType = 0;
    std::uint8_t compression = 1;
    std::uint32_t xaTxnTimeout = 0, xaLockTimeout = 0;
    std::uint16_t xaLooselyCoupled = 0;
    std::uint8_t xaTimeoutsSet = 0;
    STATEMENT_ATTRIBUTES stmtDefaults;
  };
  // Taken once a connect has succeeded.
  void keepAttributesAfterConnect();
  // SQL_ATTR_RESET_CONNECTION: the open work rolled back, every cursor
  // closed and the statements' host-side state freed, and every changeable
  // attribute back to its value after the connect, told to the host where
  // the host holds it. 0 or the first stored message number.
  unsigned int resetConnection();
  // SQL_ATTR_CONNECTION_DEAD: whether the host link is known to be gone
  // (a failed send or receive, or the host's close), without a request.
  bool connectionDead();
  ChangeableAttributes afterConnect;
  bool afterConnectKept = false;

  // ---- the application's system object, enlistment, package and job
  // (odbcattr_connmore.cpp). Attribute 1005: a live object the application
  // made through the C interface, held by one use until disconnect or free;
  // anything else is 30070 and changes nothing; 30033 while open.
  unsigned int setSystemObject(std::uint64_t objectHandle);
  void releaseAdoptedSystem();
  unsigned int enlistInDtc(std::uint64_t value);                       // 1207
  unsigned int setPackageAttr(std::int32_t attribute, const void* value, long length);  // 2100, 2101
  std::wstring serverJobIdentifier() const;  // 2110: the 26 characters of the job
  std::wstring serverJobText() const;        // 2148: "number/user/name"
  std::wstring defaultLibraryText() const;   // 2111: DBQ up to its first comma
  PiCoSystem* adoptedSystem = nullptr;

  unsigned long systemHandle = 0;        // of the system object; 0 when not connected
  bool ownsSystem = false;               // this connection created the system object
  // A system object the driver created for a connection is its own: no
  // application may reach it through the connection's attributes.
  bool systemIsPrivate = false;
  std::uint32_t hostVersion = 0;         // version x 10 + release
  std::int16_t completionMode = -1;      // of the last SQLDriverConnect
  bool promptFlag = false;
  std::uint16_t hostIsolationLevel = 0;  // the host's level, as a CMT index (odbccommit::Level)
  std::uint32_t txnIsolation = SQL_TXN_READ_UNCOMMITTED;  // SQL_ATTR_TXN_ISOLATION
  bool txnIsolationSet = false;          // the application set it
  bool commitControlOff = false;         // the user chose CMT 0: no commitment control
  bool metadataId = false;               // SQL_ATTR_METADATA_ID
  std::uint32_t connectionTimeoutAttr = 0;
  bool connectionTimeoutSet = false;
  std::uint32_t loginTimeoutAttr = 0;
  bool loginTimeoutSet = false;
  // The bound of the connect attempt under way (the login time-out over the
  // whole sequence): armed by fullconnect once the time-outs are known.
  tqz::comm::WaitBound* connectBound = nullptr;
  bool databaseNameSet = false;          // the application named a database
  // XA: resource-manager ID (0: none), time-outs, loosely-coupled branches,
  // which time-outs the application set (1 transaction, 2 lock).
  std::uint32_t xaRmid = 0;
  std::uint32_t xaTxnTimeout = 0;
  std::uint32_t xaLockTimeout = 0;
  std::uint16_t xaLooselyCoupled = 0;
  std::uint8_t xaTimeoutsSet = 0;
  bool xaFlag = false;
  LibraryList libraries;
  std::string defaultLibrary;            // narrow, in capitals
  // The client code set the connect chose and where it came from, which a
  // refusal of it names.
  struct ClientCodeSetChoice {
    enum Source { kKeyword, kSetting, kLocale };
    std::uint32_t ccsid = 0;
    Source source = kLocale;
  };
  ClientCodeSetChoice clientChoice;
  std::uint32_t traceBits = 0;           // TRACE of the connect
  bool envVarAdded = false;
  std::uint32_t connectTick = 0;
  std::uint16_t cursorHold = 1;          // connection attribute 1204
  bool forceCommit = false;              // a connection attribute forces the host commit
  bool reportHostSqlStates = false;
  std::wstring userID;                   // the user ID the connect signed on with
  bool wideApplication = false;          // the application called a W function to connect
  std::unique_ptr<stKeyword> browseKeywords;  // kept while a browse connect needs more keys
  // The user's library list of the catalog functions, read from the host
  // (or taken from DBQ) once a connection; names in the client's form,
  // without quotes. Never refreshed while the connection lives. The catalog
  // calls of several statements read and fill it, so it is reached under its
  // own lock, and readers take a copy.
  class UserLibraryList {
   public:
    bool cached() const {
      std::lock_guard<std::mutex> hold(lock_);
      return cached_;
    }
    std::vector<std::wstring> names() const {
      std::lock_guard<std::mutex> hold(lock_);
      return names_;
    }
    void store(std::vector<std::wstring> names, bool cached) {
      std::lock_guard<std::mutex> hold(lock_);
      names_ = std::move(names);
      cached_ = cached;
    }

   private:
    mutable std::mutex lock_;
    bool cached_ = false;
    std::vector<std::wstring> names_;
  } userLibraryList;

 private:
  mutable std::mutex rpbLock_;
  std::vector<std::uint64_t> rpbBits_;
  std::size_t rpbSize_ = 0;  // ids the set holds (used or not)
  std::size_t rpbUsed_ = 0;
  std::uint32_t cursorCounter_ = 0;
  std::atomic<std::uint64_t> lastWork_{0};  // the highest ticket of work noted
  std::atomic<std::uint64_t> ended_{0};     // the highest ticket of a transaction's end
  // Guards settings_ alone; taken last, nothing is waited for under it.
  mutable std::mutex settingsLock_;
  std::shared_ptr<const ConnectionSettings> settings_;
  std::atomic<std::uint64_t> settingsPublication_{0};  // written under settingsLock_
  unsigned int applyAttribute(std::int32_t attribute, void* value, long length);
  // Taken last: nothing is waited for under it but the copy of the system
  // object a cancel makes.
  std::mutex cancelRouteLock_;
  bool linkOpenForCancel_ = false;
  std::unique_ptr<const CancelRoute> cancelRoute_;  // null on a failed copy
};

// What the calls of a connection's statements read of the connection's
// settings, as one value: the connection replaces the whole copy under its
// lock whenever a call on it changed one, and a statement takes the copy in
// force as its outermost call begins (STATEMENT_INFO::callBegins) and reads
// it to the call's end. So a statement call never reads a setting while it
// is written, nor two settings of two different moments; a setting changed
// while the call runs counts from the statement's next call.
struct ConnectionSettings {
  CONNECT_INFO::Options opt;
  std::uint32_t accessMode = 0;      // SQL_ATTR_ACCESS_MODE
  std::uint32_t xmlDeclaration = 7;  // attribute 2145
  std::uint32_t clientCodePage = 0;  // the connection's (attribute 2147)
  std::uint16_t extColInfo = 0;      // prepares ask for extended column information (attribute 2117)
  bool secondLevelText = false;      // host errors with their second-level texts (attribute 2102)
  bool datalinkAsType = false;       // attribute 1006
  // What tells whether the host ends a transaction by itself.
  std::uint32_t txnIsolation = 0;
  std::uint16_t commitMode = 2;
  bool forceCommit = false;
  // The package as one pair, the name with its suffix, and what its
  // registration asks: its cached statements, the action on a failed create.
  std::string packageLibrary;
  std::string packageName;
  bool packageCacheWanted = false;
  std::uint32_t packageErrorAction = 1;
};
