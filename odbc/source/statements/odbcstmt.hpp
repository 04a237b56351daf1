#pragma once
// The statement handle object: its state, its implicit descriptors, the
// current row and column diagnostics report, and the fields the conversions
// read.
#include <sql.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "frame/odbclock.hpp"
#include "base/util/byte_order.hpp"
#include "datastream/odbccomm.hpp"
#include "datastream/odbcds_reply.hpp"
#include "conversions/odbcconv_context.hpp"
#include "statements/odbcappbuf.hpp"
#include "statements/odbcdesc.hpp"
#include "statements/odbcexec_dae.hpp"
#include "frame/odbcerr.hpp"
#include "statements/odbcfetch_lob.hpp"
#include "statements/odbcfetch.hpp"
#include "connection/odbcstmtattr.hpp"
#include "datastream/odbcreq.hpp"

class CONNECT_INFO;
struct ConnectionSettings;
struct szbufSQLCat;

// Where a raw field of the procedure-columns raw road lies in a row, as the
// prepare described it.
struct ProcColRawField {
  std::uint32_t offset;
  std::uint32_t length;   // a varying field's bytes after its length prefix
  std::int16_t type;      // host type, nullable bit cleared
  std::uint16_t ccsid;
};

// A statement is the context its conversions run in: it fills the context
// once, when it is made (odbcstmt.cpp), and keeps its fields current.
class STATEMENT_INFO : public odbcComm, public ConversionContext {
 public:
  // Statement states (2 is never used).
  static constexpr std::uint16_t kAllocated = 1;
  static constexpr std::uint16_t kPrepared = 3;
  static constexpr std::uint16_t kExecuted = 4;
  static constexpr std::uint16_t kResultOpen = 5;
  static constexpr std::uint16_t kFetched = 6;
  static constexpr std::uint16_t kExtendedFetched = 7;
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // Takes a request-parameter-block id from the connection; valid() is
  // false when none was left.
  explicit STATEMENT_INFO(CONNECT_INFO* connection);
  ~STATEMENT_INFO() override;
  bool valid() const { return rpbId != 0; }

  // The entry check of the catalog functions: 30022 outside states 1 to 4.
  unsigned int checkStateAndReset();

  // The request to the host and its reply into the current reply record,
  // with the host-error mapping of statements. 0 or a stored message number.
  unsigned int issueDataStream();

  ParameterPointers& currentReply() { return replies[currentReplyIndex]; }

  // A call on the statement (the outermost of calls made inside one
  // another) keeps what it works with until it ends: each user descriptor
  // attached to the statement is referenced and locked, after the
  // statement's own lock (the one lock order, frame/odbcObject.hpp), so
  // another thread's SQLFreeHandle cannot free it under the call and a
  // statement that shares it cannot write it meanwhile. One the application
  // freed before the call gives way to the implicit descriptor here.
  void callBegins() noexcept override;
  void callEnds() noexcept override;
  // The start of a call that works on the statement's own state alone (a
  // cancel of an idle statement): the settings in force, and no descriptor
  // held, so another statement's call through a shared descriptor never
  // holds it up. Ended by callEnds.
  void ownStateCallBegins() noexcept;
  // The calls through the statement's handle, counted for a cancel; what a
  // call opens (holdsOwnWork) a cancel made while it ran leaves alone, and a
  // call that a cancel may end defers to the cancels made before it.
  CallWay callEnters(odbcCallEntry& entry, bool cancellable, bool locked) noexcept override;
  void callDefers(odbcCallEntry& entry) noexcept override;
  bool callRuns(odbcCallEntry& entry) noexcept override;
  bool callStarts(odbcCallEntry& entry) noexcept override;
  void callDone(odbcCallEntry& entry) override;
  void callLeaves(odbcCallEntry& entry) noexcept override;
  // An open cursor or a data-at-execution dialogue: what a cancel of the
  // idle statement ends (endOwnWork, with the statement's lock held: the
  // dialogue's end, or the cursor's close as SQL_CLOSE closes it; 0 or the
  // close's failure).
  bool holdsOwnWork() const noexcept { return state >= kResultOpen || awaitingData(); }
  unsigned int endOwnWork();

  // The connection's settings as the statement's call took them
  // (ConnectionSettings); the conversions read them through their context.
  const ConnectionSettings& settings() const { return *settings_; }
  std::shared_ptr<const ConnectionSettings> settingsShared() const { return settings_; }
  // The copy in force taken afresh, for a call that works on the statement
  // outside any call of its own (a call on one of its implicit descriptors),
  // with the statement's lock held: a call under way keeps the copy it
  // began with.
  void takeSettingsBetweenCalls() noexcept;

  odbcRecursiveLock ownLock;  // shared with the implicit descriptors
  CONNECT_INFO* connection;
  // Set once SQLFreeHandle (or the disconnect) took the statement out of the
  // handle table; a call that referenced it before then finds it here.
  std::atomic<bool> freed{false};
  ERROR_LIST_INFO errList;       // shared with the implicit descriptors
  // The cursor name: at most 128 bytes and its terminator.
  static constexpr std::size_t kCursorNameMax = 128;
  char cursorName[kCursorNameMax + 1] = {};
  std::uint16_t state = kAllocated;
  // The row (0-based) and the column or parameter being worked on; kNone
  // between calls. The conversions take the column as the insert of their
  // messages.
  std::uint32_t currentRow = kNone;
  std::uint32_t rowCount = 0;
  // The row count as the application reads it: the host's 32-bit "unknown"
  // (all bits set) is -1, never 4,294,967,295.
  SQLLEN rowCountValue() const { return rowCount == kNone ? SQLLEN{-1} : static_cast<SQLLEN>(rowCount); }
  // (currentColumn, the column or parameter being worked on, is the
  // conversion context's: the conversions take it as their messages' insert.)
  // Set while rows are being fetched (a host error then counts as a row error).
  bool fetchingRows = false;
  // The ODBC dynamic function code of the statement's SQL (set by the parser).
  std::int32_t statementKind = 0;
  // Cursor attributes and limits (from the connection's defaults), and
  // whether the application set the cursor sensitivity.
  STATEMENT_ATTRIBUTES attrs;
  std::uint32_t& cursorType = attrs.cursorType;  // the name the statement requests read
  bool cursorSensitivitySet = false;
  // What the conversions read of the statement (the client CCSID, the date
  // and time format codes in effect for its data) is its conversion context's.

  // The statement's two reply records; currentReplyIndex names the one in use.
  ParameterPointers replies[2];
  std::uint8_t currentReplyIndex = 0;

  DESCRIPTOR_INFO appRowDesc;
  DESCRIPTOR_INFO appParamDesc;
  DESCRIPTOR_INFO impRowDesc;
  DESCRIPTOR_INFO impParamDesc;
  std::uint16_t rpbId = 0;

  // ---- statement attributes (odbcattr_stmt.cpp): 0 or a stored message id.
  unsigned int setAttr(int attribute, void* value, long length, ERROR_LIST_INFO& errors);
  unsigned int getAttr(int attribute, void* out, long bufferLength, long& outLength);
  // What the statement requests read of the attributes (req): all of them
  // when the statement is made from its connection's defaults, then the ones
  // an attribute set changed.
  void applyConnectionDefaults();
  void feedRequestState(int attribute);
  unsigned int setAttrValue(int attribute, void* value, long length, ERROR_LIST_INFO& errors);
  // What the attributes store on the statement itself.
  SQLUSMALLINT* rowStatusPtr = nullptr;   // SQL_ATTR_ROW_STATUS_PTR
  SQLULEN* rowsFetchedPtr = nullptr;      // SQL_ATTR_ROWS_FETCHED_PTR
  std::uint64_t currentRowNumber = 0;     // SQL_ATTR_ROW_NUMBER once rows are fetched
  bool metadataId = false;                // SQL_ATTR_METADATA_ID
  std::uint32_t option2118 = 0;           // the driver's three-valued statement option
  std::uint32_t option2459 = 0;
  std::uint32_t option1014 = 0;
  std::uint32_t option2114 = 0;
  bool flag2115 = false;

  // ---- descriptors (odbcdesc_bind.cpp)
  // The current descriptor of a role (10010 to 10013). An attached user
  // descriptor the application has freed since gives way to the implicit
  // one here. Caller holds the statement's lock.
  DESCRIPTOR_INFO& currentDesc(std::uint32_t attribute);
  // An implicit descriptor, or one the application allocated that is still
  // there, is used as it is; currentDesc looks after one that was freed.
  DESCRIPTOR_INFO& ard() { return described(DESCRIPTOR_INFO::kAppRow); }
  DESCRIPTOR_INFO& apd() { return described(DESCRIPTOR_INFO::kAppParam); }
  DESCRIPTOR_INFO& ird() { return described(DESCRIPTOR_INFO::kImpRow); }
  DESCRIPTOR_INFO& ipd() { return described(DESCRIPTOR_INFO::kImpParam); }
  DESCRIPTOR_INFO& implicitDesc(std::uint32_t attribute);
  // Attaches the descriptor (resolved and referenced by the caller before
  // it took this statement's lock; null handle: back to the implicit one).
  // 0, -2 or a stored message id. Caller holds the statement's lock.
  unsigned int attachDescriptor(int attribute, void* handle, DESCRIPTOR_INFO* resolved);
  unsigned int bindParam(unsigned int parameter, int ioType, int cType, int sqlType, unsigned long columnSize,
                         int decimalDigits, void* data, long bufferLength, long* strLenOrInd);

  // ---- column metadata from the host's formats (odbcdesc_build.cpp, odbcdesc_ext.cpp)
  unsigned int odbcDescBldDescrFromDtaFmtStrm(DESCRIPTOR_INFO& desc, const unsigned char* format,
                                              const unsigned char* resultData);
  unsigned int odbcDescBldExtColInfoDescr(const unsigned char* extColInfo);
  unsigned int descBldColsFromCache(const unsigned char* sqlda, std::size_t bytes);
  unsigned int descBldParamsFromCache(const unsigned char* sqlda, std::size_t bytes);
  // Encloses the name in double quotes unless it is delimited already or an
  // ordinary identifier; the name keeps within its capacity.
  void updateColToDelimitNames_describe(std::wstring& name) const;

  // ---- what the descriptions read and set
  std::uint8_t dateSeparator = 1;
  std::uint8_t timeSeparator = 0;
  std::uint32_t rowLength = 0;            // of the host's result rows
  std::uint32_t lobLocatorColumns = 0;
  bool locatorParameters = false;         // a parameter is sent as a LOB locator
  bool hasOutputParameters = false;
  bool returnValueMarker = false;         // a CALL whose first marker takes the return value
  bool callWithResultSets = false;
  bool readOnly = false;                  // FOR READ ONLY / FOR FETCH ONLY
  bool paramFormatSent = false;
  std::uint16_t resultKind = 0;
  std::uint32_t parseFlags = 0;           // 0x04 INSERT, 0x40 MERGE: datetime parameters keep a character type

  // ---- requests to the database server (odbcreq_*.cpp). Each returns 0 or
  // the message number it stored.
  StatementRequestState req;
  // The read-only rule and the server cursor type the requests send.
  bool isReadOnlyCursor() const;
  std::uint16_t calculateServerCursorTypeToUse();
  unsigned int createSQLRPB();
  // A null name is not sent.
  unsigned int changeSQLRPB(const char* statementName, std::size_t nameLength, const char* cursor,
                            std::size_t cursorLength);
  unsigned int deleteSQLRPB();
  unsigned int createPMDesc(const unsigned char* format, std::size_t length);
  unsigned int deletePMDesc();
  unsigned int deleteORS();
  unsigned int prepDesc(const wchar_t* text, std::size_t bytes);
  unsigned int refuseSubstitutedText();
  unsigned int flowExecute(const unsigned char* data, std::size_t length, std::uint32_t extraBits);
  unsigned int execImmediate(const wchar_t* text, std::size_t bytes);
  unsigned int odbcOpen(const unsigned char* data, std::size_t length);
  // asWarning: a host failure is stored as a warning and returned with the warning bit.
  unsigned int odbcClose(std::uint8_t reason, bool asWarning = false);
  unsigned int setCursorPos(std::uint16_t orientation, std::int32_t offset);
  // A piece of a LOB parameter through its locator: start (CP 0x381A) and
  // length (CP 0x3819) count characters for a double-byte locator, else
  // bytes; the data is already in the column's host type and CCSID.
  unsigned int writeLOBData(std::uint32_t locator, std::uint32_t start, std::uint32_t length,
                            const unsigned char* hostData, std::size_t bytes, std::uint16_t ccsid);
  void updateBlockingFactor(std::uint16_t orientation);
  // A result set made ready for fetching: rows 0 takes the row count from
  // the reply's result data and the row length from its data format.
  unsigned int odbcPrepareForFetch(std::uint16_t subKind, std::uint32_t rows, std::uint32_t rowLengthGiven);
  void updateRowsProcessedPtr();
  // ---- prepare (odbcprep.cpp, odbcprep_describe.cpp)
  // The statement text parsed, checked, named and prepared (or, for a simple
  // statement run by SQLExecDirect, executed) on the host. internalCall is
  // set only by catalog functions that call host procedures.
  unsigned int prepare(const wchar_t* text, std::size_t bytes, bool internalCall);
  unsigned int prepareStmt(const wchar_t* text, std::size_t bytes, bool internalCall);
  unsigned int odbcPrePrepare(const wchar_t* text, std::size_t bytes, bool internalCall);
  bool isThisStmtGoingInPackage() const;
  bool IsStmtPrepAndExecType() const;
  bool IsStmtPrepareable();
  unsigned int describeParam(unsigned int number, SQLSMALLINT& type, SQLULEN& size, SQLSMALLINT& digits,
                             SQLSMALLINT& nullable);
  unsigned int closeCursor(std::uint8_t reason);
  // ---- SQLFreeStmt's SQL_UNBIND and SQL_RESET_PARAMS (odbcstmt_free.cpp)
  unsigned int unbind();
  unsigned int resetParams();
  // The text that was sent to the host at the last prepare.
  std::wstring preparedText;
  bool noScan = false;                  // SQL_ATTR_NOSCAN: the text goes as the application gave it
  std::uint32_t paramsetSize = 1;       // SQL_ATTR_PARAMSET_SIZE

  // ---- data at execution (odbcexec_dae.cpp). 0 or the message id posted.
  // SQLParamData: the token of the next parameter that needs data, or null
  // once the statement ran.
  unsigned int paramData(void*& token);
  // SQLPutData: one part of the current parameter's value.
  unsigned int putData(const void* data, SQLLEN length);
  // Whether the statement waits for SQLParamData or SQLPutData, and the end
  // of that dialogue by SQLCancel (odbcexec_dae_cancel.cpp): it works on the
  // statement's own state alone, never on a descriptor.
  bool awaitingData() const noexcept { return state == kExecuted && delayedParamState == 2; }
  void endDataAtExec();
  // The values of the statement's data-at-execution dialogue, by parameter
  // number (index 0 unused; empty while no value was asked for in parts).
  // Each execute starts with none.
  std::vector<odbcexec::DataAtExecValue> dataAtExecValues;
  // The parameter array size the execute that began the dialogue validated.
  // The dialogue ends with it: the descriptor may be shared, and another
  // statement may set its array size meanwhile, for its own executes.
  std::uint64_t dataAtExecArraySize = 1;
  // The array size an execute works with: the dialogue's while one is on,
  // else the parameter descriptor's (0 read as 1).
  std::uint64_t paramArraySize();
  // The value of a parameter: null when it has none (`made`: made if need be).
  odbcexec::DataAtExecValue* dataAtExecValue(std::uint32_t parameter);
  odbcexec::DataAtExecValue& madeDataAtExecValue(std::uint32_t parameter);
  // The length a value sent in parts goes with, settled before it is sent:
  // 0 or 30038 posted (an octet length that is neither SQL_NTS, a length
  // nor a data-at-execution length, without a null indicator).
  unsigned int settleDataAtExecLength(std::uint32_t parameter, const COLUMN_INFO& app);
  // ---- execute and parameters (odbcexec.cpp, odbcexec_params.cpp). Each
  // returns 0 or the message id it posted.
  // SQLExecute, and SQLExecDirect after its prepare.
  unsigned int odbcExecute();
  // SQLExecDirect: the text in 4-byte characters, its length in characters
  // (a null text or 0 characters is 30038).
  unsigned int execDirect(const wchar_t* text, std::size_t chars);
  unsigned int validateParameters();
  unsigned int execute();
  // The marker format (built anew) and the value buffer (paramValues, kept
  // while its size holds) of the bound parameters; nothing is sent.
  unsigned int buildParamData(std::vector<unsigned char>& format, std::size_t& valueLength);
  // Fills the 64-byte entries of the marker format (bytes: the room behind
  // the 16-byte header) and sets paramRowLength.
  unsigned int buildXParamFormat(unsigned char* entries, std::size_t bytes);
  // Indicators and rows of the value buffer (both zero-filled by the caller).
  unsigned int setParamValues(unsigned char* indicators, unsigned char* rows);
  // LOB values ahead through their locators. A seam: nothing is sent yet.
  unsigned int handlePMLocator();
  // Output parameters of a CALL from the reply. A seam: none are read yet.
  unsigned int prmOutput();
  // The whole value behind an output parameter's locator, appended to `into`
  // as the LOB type's own form (u32 length, bytes).
  unsigned int readOutputLob(std::uint32_t locator, std::int16_t locatorType,
                             std::vector<std::vector<unsigned char>>& into);
  // Status of each parameter row and the processed count. Without a
  // failure rows below done are 0 (SQL_PARAM_SUCCESS) and processed is done;
  // with one, rows below done take `before`, row done 5 (SQL_PARAM_ERROR),
  // the rest 7 (SQL_PARAM_UNUSED), and processed is done + 1.
  void updateParmStatusArray(std::uint64_t done, std::uint64_t rows, bool failed,
                             std::uint16_t before = SQL_PARAM_SUCCESS);
  void setInTransaction();
  // The markers sent to the host: the return value of ?=CALL is not.
  std::uint32_t sentParameterCount() const { return req.markerCount - (returnValueMarker && req.markerCount > 0 ? 1u : 0u); }
  // Record number of the first sent marker.
  std::uint32_t firstSentParameter() const { return returnValueMarker ? 2u : 1u; }
  // The indicator and octet-length slots of row r of a record (none when
  // the record has no such pointer).
  odbcappbuf::LengthSlot paramIndicatorAt(const COLUMN_INFO& app, std::uint64_t row);
  odbcappbuf::LengthSlot paramOctetLengthAt(const COLUMN_INFO& app, std::uint64_t row);

  std::int32_t delayedParam = -1;         // the data-at-execution parameter being filled, -1 none
  std::uint16_t delayedParamState = 0;    // 0 none, 2 waiting for SQLPutData, 1 complete and executed
  std::uint32_t paramRowLength = 0;       // bytes of one row of sent parameter values
  std::uint32_t rowsSent = 1;             // rows of the value buffer last sent
  // Rows of an INSERT or MERGE the application marked SQL_PARAM_IGNORE are
  // not sent: when any is, paramRowsRun holds the application's row number
  // of each row sent, in order (chosen again at each execute).
  bool paramRowsChosen = false;
  std::vector<std::uint32_t> paramRowsRun;
  void chooseParamRows();
  bool paramRowIgnored(std::uint64_t row) const;
  std::uint64_t appParamRow(std::uint64_t sentRow) const { return paramRowsChosen ? paramRowsRun[sentRow] : sentRow; }
  // The value buffer, kept while its size holds, and the marker format last
  // sent (resent whenever what would be sent differs).
  std::unique_ptr<unsigned char[]> paramValues;
  std::uint32_t paramValuesSize = 0;
  std::vector<unsigned char> paramFormatLastSent;
  // The format each execute builds (and compares with the one sent): kept,
  // so its buffer is reused from one execute to the next.
  std::vector<unsigned char> paramFormatBuilt;

  // The rules that read the current reply, apart from the exchange (a fuzz
  // target feeds them bytes): execute and execute immediate (438 and 443
  // without a message, pending codes, rows of a block INSERT; rc is the
  // exchange's result), and open. Every fixed offset is checked against its
  // parameter's LL first (30187).
  unsigned int executeReplyRule(unsigned int rc);
  unsigned int openReplyRule(bool prefetch);
  // Whether the open would prefetch, with the reason it would not (null when it would).
  bool prefetchWanted(const char** reason) const;

  // ---- cursor names (odbcstmt_cursorname.cpp). The name is stored in the
  // process code set; lengths count characters.
  // The name widened into buffer (bufferBytes: its size in bytes, 0 for
  // none), cut with 01004 when it does not fit; nameLength the whole name's.
  unsigned int getCursorName(wchar_t* buffer, std::size_t bufferBytes, std::size_t& nameLength);
  // Caller holds the connection's lock and this statement's: every other
  // statement's lock is taken in turn for the uniqueness check.
  unsigned int setCursorName(const wchar_t* name, std::size_t length);
  // Gives the statement a name of the driver's making (ASCII text).
  void nameCursor(const char* ascii);
  // SQLSetPos and SQLMoreResults (odbcstmt_position.cpp).
  unsigned int setPos(unsigned long row, unsigned int operation);
  unsigned int moreResults();
  // The next result set of a CALL, opened: its columns and first block.
  unsigned int openNextResultSet();
  // SQL_REFRESH of row 1: one positioned fetch of the rowset's first row
  // into the bound buffers (odbcfetch_scroll.cpp).
  unsigned int refreshFirstRow();
  // A piece of a LOB through its locator (odbcfetch_lob.cpp): length and
  // offset count characters when lobDoubleByte is set, else bytes; length 0
  // asks for the LOB's length only. The reply stays in replies[1] and
  // lobChunk points into it; 30187 for a reply that is not held to what was
  // asked.
  unsigned int fetchRtvLOBData(std::uint32_t locator, std::uint32_t length, std::uint32_t offset);
  // `units` of a LOB from `offset` (both in the LOB's units), read in as many
  // pieces as the host sends and stored in `into` as the LOB type's own form
  // (u32 length, the bytes); 30187 when the host stops short.
  unsigned int readLobValue(std::uint32_t locator, std::uint32_t offset, std::uint32_t units,
                            std::vector<unsigned char>& into);
  // Converts a LOB value held in the LOB type's own form (valueType 404, 408
  // or 412), from byte `skip` of its data on; consumed: the bytes taken.
  unsigned int convertLobValue(std::int16_t valueType, COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn,
                               const std::vector<unsigned char>& value, std::uint32_t skip, unsigned char* target,
                               SQLLEN targetLength, SQLLEN& outLength, std::uint32_t& consumed);
  bool lobDoubleByte = false;
  odbclob::LobChunk lobChunk;
  std::vector<unsigned char> lobPiece;  // a bound LOB column's piece, reused row after row
  // ---- what catalog results keep on the statement (catalog/odbccat_stmt.hpp
  // declares the catalog functions themselves).
  // What the SQL road of SQLStatistics binds (kept until the next catalog call).
  struct CatalogBinds {
    char schema[132] = {};
    char table[132] = {};
    SQLSMALLINT unique = 0;
    SQLLEN nts[3] = {SQL_NTS, SQL_NTS, 0};
  };
  std::unique_ptr<CatalogBinds> catalogBinds;
  // The procedure-columns raw road's fields as the prepare described them.
  std::vector<ProcColRawField> procColRaw;
  std::uint32_t procColRawRowLength = 0;
  // SQLTables by SQL whose rows must show delimited names: set before the
  // text runs, cleared with the cursor. While set, each block's TABLE_SCHEM
  // and TABLE_NAME are copied into delimited form by the catalog fetch hook;
  // the described host type and length are kept to read the next block.
  struct DelimitedNames {
    bool on = false;
    bool saved = false;
    std::int16_t type[2] = {};
    std::uint32_t length[2] = {};
  } delimitedNames;
  // How the blocks of a catalog result are taken: catalog/ installs it when
  // it opens such a result, and the fetch asks it of every block it takes,
  // knowing nothing of catalog/. Null until the statement opened one.
  class CatalogFetchHook {
   public:
    // Before the block in the current reply is described: true when the
    // hook took the block itself, its outcome in rc.
    virtual bool takeRawBlock(STATEMENT_INFO& s, unsigned int& rc) const = 0;
    // Once the block was taken as any result's: 0 or a stored message number.
    virtual unsigned int blockTaken(STATEMENT_INFO& s) const = 0;

   protected:
    ~CatalogFetchHook() = default;
  };
  const CatalogFetchHook* catalogFetchHook = nullptr;
  // ---- fetch and get data (odbcfetch*.cpp, odbcgetdata.cpp, odbcdescribecol.cpp).
  // Each returns 0 or the message id it stored; SQL_NO_DATA is the no-data flag.
  odbcfetch::FetchState fetch;
  // The open succeeded (odbcOpen): the fetch starts over, with the block a
  // prefetch brought in the current reply.
  unsigned int cursorOpened();
  unsigned int fetchScroll(std::uint16_t orientation, long offset);
  unsigned int extendedFetch(std::uint16_t orientation, long offset, SQLULEN* rowCount, SQLUSMALLINT* rowStatus);
  unsigned int doFetch(std::uint32_t rowsetSize, std::uint16_t orientation, long offset, SQLULEN* rowsFetched,
                       SQLUSMALLINT* rowStatus);
  unsigned int fillExtReceivingBuffer();
  unsigned int odbcExtFetch();
  // What the fetch reply in the current reply record says: the reply's
  // class and return code kept, the cursor's state moved, its block taken
  // (rowset: the rows the fetch asked for). 0, 30176 for a host error or
  // the end of the data, or 30187.
  unsigned int takeFetchReply(std::uint32_t rowset);
  unsigned int goOverBoundCols(long bindOffset);
  unsigned int processRemainingRows(unsigned long columns, long bindOffset);
  unsigned int getColData(unsigned long column, COLUMN_INFO& appColumn, long bindOffset, unsigned int endRow,
                          char* data, unsigned int firstRow);
  unsigned int odbcGetData(unsigned long column, short cType, char* target, long bufferLength, long* indicator);
  // LOB columns by locator (odbcgetdata_lob.cpp): a bound LOB column of one
  // row (value: the 4-byte locator in the block; out: the output length; a
  // warning when the value was cut);
  // SQLGetData of a LOB column (state: 0 nothing handed out yet, 1 parts
  // handed out, 2 all).
  unsigned int boundLobValue(COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn, const unsigned char* value,
                             SQLLEN bytes, unsigned char* target, SQLLEN bufferLength, SQLLEN& outLength);
  unsigned int getLobData(std::uint32_t column, COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn,
                          const unsigned char* value, SQLLEN bytes, char* target, long bufferLength, long* indicator,
                          std::uint8_t& state);
  // The next part of the whole LOB value kept in fetch.lobValue, and the next
  // part of one read from the host as far as the buffer holds.
  unsigned int getKeptLobData(std::int16_t valueType, COLUMN_INFO& hostColumn, COLUMN_INFO& appColumn, char* target,
                              long bufferLength, long* indicator, std::uint8_t& state);
  unsigned int getLobPart(std::uint32_t locator, std::int16_t valueType, COLUMN_INFO& hostColumn,
                          COLUMN_INFO& appColumn, char* target, long bufferLength, long* indicator,
                          std::uint8_t& state);
  unsigned int describeCol(unsigned long column, wchar_t* name, short nameChars, short& nameLength, short& type,
                           SQLULEN& size, short& digits, short& nullable);
  unsigned int colAttribute(unsigned long column, unsigned int field, wchar_t* text, long bufferLength,
                            short& stringLength, SQLLEN* number);
  unsigned int fetchBaseNamesFromAlias();
  // Positions a scrollable host cursor for an orientation other than NEXT
  // before the fetch request (odbcfetch_orient.cpp); absoluteRow > 0 asks
  // the fetch itself for that row. 0, 30176 for the end, or a failure.
  unsigned int positionForFetch(std::uint32_t& absoluteRow);
  // One positioning request (scroll option, offset cut to 32 bits keeping
  // its sign): noRow when the host found no row there, a negative return
  // code stored as the error.
  unsigned int moveHostCursor(std::uint16_t option, std::int64_t offset, bool& noRow);
  // The block in the current reply becomes the one rows are taken from
  // (the records point into it). 0 or 30187.
  unsigned int takeBlock();
  // Where a column's value of a block row lies and how many bytes are
  // readable there (null for NULL); false (30187 stored) when the block
  // breaks its layout.
  bool valueAt(COLUMN_INFO& hostColumn, std::uint32_t column, std::uint32_t row, const unsigned char*& value,
               SQLLEN& bytes, bool& isNull);
  // A column's place in every row of a block of fixed-length rows (valid
  // false: the rows are read through valueAt).
  struct FixedPlace {
    bool valid = false;
    std::uint64_t rowLength = 0;
    std::uint64_t offset = 0;
    SQLLEN bytes = 0;
    // What valueAt gives for a row of the block (which the caller checked
    // lies inside it): NULL by the indicator, else the value's bytes.
    bool isNullAt(const COLUMN_INFO& h, std::uint64_t row) const {
      return h.replyIndicator != nullptr &&
             static_cast<std::int16_t>(tqz::base::getU16BE(h.replyIndicator + row * h.indicatorStride)) < 0;
    }
    const unsigned char* valueAt(const unsigned char* rowData, std::uint64_t row) const {
      return rowData + row * rowLength + offset;
    }
  };
  FixedPlace fixedPlace(const COLUMN_INFO& hostColumn, std::uint32_t column) const;

 private:
  // Starts a statement request: both result-set handles and the block's
  // handle carry the statement's number, the marker descriptor's handle
  // too when pmHandle is set.
  unsigned int beginStatementRequest(std::uint16_t requestID, std::uint32_t bitmap, std::size_t estimate,
                                     bool pmHandle = false);
  unsigned int addRpbCommon(bool create, const char* statementName, std::size_t nameLength, const char* cursor,
                            std::size_t cursorLength);

  std::string savedCursorName_;  // the application's, while CRSR names stand in for a remote connection
  unsigned callDepth_ = 0;       // calls on the statement under way on the thread that holds its lock
  std::shared_ptr<const ConnectionSettings> settings_;  // never null
  std::uint64_t settingsTaken_ = 0;                     // its publication's number
  void takeConnectionSettings() noexcept;
  // The user descriptors the call under way holds (odbcdesc_bind.cpp), in
  // the order their locks were taken, each with a reference of the call's.
  DESCRIPTOR_INFO_USER* held_[4] = {};
  unsigned heldCount_ = 0;
  // At a call's start: references and locks the attached user descriptors
  // in the order of their locks; false, with nothing held, when wait is
  // false and one is busy, or when a cancel ended the running call while it
  // waited for one. One found freed once it is locked is let go, and
  // its slots go back to the implicit descriptors.
  bool holdDescriptors(bool wait) noexcept;
  // The wait for a descriptor's lock: false when a cancel ended the running
  // call meanwhile (nothing taken).
  bool waitForDescriptor(odbcRecursiveLock& descriptorLock) noexcept;
  // Inside a call: holds one more user descriptor, its lock taken in order
  // with those held (which are let go and taken again for it).
  void holdAlso(DESCRIPTOR_INFO_USER* extra) noexcept;
  void letDescriptorsGo() noexcept;
  // Whether the call under way holds this user descriptor.
  bool holds(const DESCRIPTOR_INFO* descriptor) const noexcept;
  // Whether a current descriptor is one the application allocated: kept
  // with current_, which every call asks.
  bool userDescriptorAttached() const noexcept { return userSlots_ != 0; }
  void noteUserSlots() noexcept;
  std::uint8_t userSlots_ = 0;
  DESCRIPTOR_INFO* current_[4] = {&appRowDesc, &appParamDesc, &impRowDesc, &impParamDesc};
  DESCRIPTOR_INFO& described(std::uint32_t role) {
    DESCRIPTOR_INFO* d = current_[role - DESCRIPTOR_INFO::kAppRow];
    return d->allocType != DESCRIPTOR_INFO::kAllocUser ? *d : currentDesc(role);
  }
};

namespace odbcstmt {

// Ends, as it goes, a call on the statement that callBegins (or
// ownStateCallBegins) began.
class CallEnd {
 public:
  explicit CallEnd(STATEMENT_INFO& s) noexcept : s_(s) {}
  CallEnd(const CallEnd&) = delete;
  CallEnd& operator=(const CallEnd&) = delete;
  ~CallEnd() { s_.callEnds(); }

 private:
  STATEMENT_INFO& s_;
};

// The connection's settings a descriptor's field access reads: the copy its
// statement's call took, or for a descriptor the application allocated, the
// copy in force.
std::shared_ptr<const ConnectionSettings> settingsOf(const DESCRIPTOR_INFO& descriptor);

}  // namespace odbcstmt
