#pragma once
// The diagnostics list of a handle object (ERROR_LIST_INFO) and its records.
// Driver code reports a failure by storing a driver message number, a core
// library return code or a host error on the list of the handle it works for
// and returning the number; the entry point turns the list's state into the
// SQLRETURN and the application reads the records back.
#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "frame/odbclock.hpp"

class odbcObject;
class odbcComm;
class CONNECT_INFO;
class STATEMENT_INFO;

// One diagnostic record.
struct ERROR_INFO {
  static constexpr std::uint64_t kNoColumn = 0xFFFFFFFFu;
  static constexpr std::size_t kMaxText = 511;  // bytes of text in the process code set

  std::uint64_t columnNumber = kNoColumn;
  std::int32_t nativeError = 0;
  bool hasRow = false;
  std::int64_t rowNumber = 0;  // meaningful when hasRow
  char text[kMaxText + 1] = {};
  std::uint32_t textLength = 0;
  char sqlState[6] = {};
  std::uint8_t rank = 0;
};

// Error class and return code of the last host reply.
struct ServerReturnCodes {
  std::uint32_t errorClass = 0;
  std::int32_t returnCode = 0;
};

// One insert of a stored message: %1 is the first. Texts are copied when the
// message is formatted, so temporaries are fine.
struct ErrInsert {
  enum Kind { Text, WideText, Signed, Unsigned, Bytes } kind = Text;
  const char* text = nullptr;
  const wchar_t* wide = nullptr;
  const unsigned char* bytes = nullptr;
  long long sval = 0;
  unsigned long long uval = 0;

  ErrInsert(const char* t) : kind(Text), text(t) {}
  ErrInsert(const std::string& t) : kind(Text), text(t.c_str()) {}
  ErrInsert(const wchar_t* t) : kind(WideText), wide(t) {}
  ErrInsert(const unsigned char* b) : kind(Bytes), bytes(b) {}
  ErrInsert(const void* b) : kind(Bytes), bytes(static_cast<const unsigned char*>(b)) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  ErrInsert(T v) : kind(Signed), sval(v) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T>, int> = 0>
  ErrInsert(T v) : kind(Unsigned), uval(v) {}
};

// Texts of the host's message for the last error, in the process code set.
struct HostMessage {
  std::string messageId;            // 7 characters ("SQL0204"), empty when the reply had none
  bool hasFirstLevel = false;
  bool firstLevelUnconvertible = false;
  std::string firstLevel;
  std::string secondLevel;          // empty when the reply had none
};

// What the diagnostics need of the host: its message texts for the last
// error and the SQLSTATE of a statement's last reply. The database-server
// layer provides it; without one no host request is made.
class HostMessageSource {
 public:
  virtual ~HostMessageSource() = default;
  // Asks the host for the texts of the last error; 0 or a return code.
  virtual unsigned int retrieveHostMessage(odbcComm& comm, const ServerReturnCodes& codes, bool withSecondLevel,
                                           HostMessage& out) = 0;
  // The SQLSTATE field of the SQLCA of the statement's last reply, converted
  // from the host CCSID; false when that reply holds no SQLCA.
  virtual bool lastReplySqlState(STATEMENT_INFO& statement, char (&state)[6]) = 0;
};

class ERROR_LIST_INFO {
 public:
  enum Kind : unsigned char { kPlaceholder = 0, kEnvironment = 1, kConnection = 2, kStatement = 3, kDescriptor = 4 };
  enum Flag : std::uint8_t {
    kRecords = 0x01,
    kWarningStored = 0x02,
    kNoData = 0x04,
    kNeedData = 0x08,
    kRowCountKnown = 0x10,
    kHostSqlState = 0x20,
    // A record has been read (SQLGetDiagRec, or a record's field) since the
    // last one was stored: an idle cancel clears only such records.
    kRecordsRead = 0x40,
  };

  // owner: the object whose list this is. For a statement the connection is
  // the statement's; for an allocated descriptor it is the descriptor's.
  ERROR_LIST_INFO(Kind kind, odbcObject* owner, odbcRecursiveLock* lock, CONNECT_INFO* connection,
                  STATEMENT_INFO* statement, odbcComm* comm);
  ERROR_LIST_INFO(const ERROR_LIST_INFO&) = delete;
  ERROR_LIST_INFO& operator=(const ERROR_LIST_INFO&) = delete;
  ~ERROR_LIST_INFO();

  // Stores one diagnostic for a driver message number (warning bit for a
  // warning), a core-library return code (below 30000), 30176 (the host error
  // of the last reply) or 30995 (the first insert points at an SQLCA as
  // received). The inserts fill %1, %2, ... of the message text. Returns the
  // record, or the shared empty record when nothing could be stored (no
  // memory, or a third store nested in the reporting of another one). Never
  // throws.
  template <class... Args>
  const ERROR_INFO& vstoreError(unsigned int id, const Args&... inserts) noexcept {
    const std::array<ErrInsert, sizeof...(Args)> list{ErrInsert(inserts)...};
    return storeError(id, list.data(), list.size());
  }
  const ERROR_INFO& storeError(unsigned int id, const ErrInsert* inserts, std::size_t count) noexcept;

  // Stores the record and gives its number back as the result of the failing
  // method, which the call's boundary turns into its SQLRETURN (odbcReturn):
  // `return errList.fail(odbcmsg::kInvalidBufferLength, length);`.
  template <class... Args>
  unsigned int fail(unsigned int id, const Args&... inserts) noexcept {
    vstoreError(id, inserts...);
    return id;
  }

  // Deletes every record; clears flags 0x01 to 0x10, kRecordsRead and the
  // return code.
  void yesclear() noexcept;
  // A record was handed to the application (a diagnostics call, under the
  // list's lock).
  void recordRead() noexcept { flags |= kRecordsRead; }

  // The records of a call and the header fields they make (return code,
  // flags), taken off the list while other work stores on it, so that they
  // can stand again unmixed with what that work stored.
  struct Aside {
    std::vector<std::unique_ptr<ERROR_INFO>> records;
    std::int32_t returnCode = 0;
    std::uint8_t flags = 0;
    bool errorStored = false;
  };
  // Leaves the list as yesclear does.
  Aside setAside() noexcept;
  // Drops whatever the list holds now for what was set aside, as it was;
  // kNeedData stays as the list has it (it tells where the statement stands
  // in a dialogue of data at execution, which the work may have ended).
  void putBack(Aside&& aside) noexcept;

  // Stores again, as they were (text, state, row and column), records the
  // list held for an earlier call, as errors of this one: a refusal that a
  // later call tells again.
  void retell(const std::vector<ERROR_INFO>& told) noexcept;

  // The link was dropped after a reply not in its form that this list had
  // already reported (30187): those records become 08S01 and say that the
  // driver closed the connection, as records stored after the drop do.
  void linkDroppedAfterMalformedReply() noexcept;

  // The record n (1 the first), or null.
  const ERROR_INFO* record(int n) const;
  // Whether a record of the driver message number (warning bit or not) is
  // on the list.
  bool holds(unsigned int id) const;
  int count() const { return static_cast<int>(records_.size()); }

  // SQLGetDiagRec on wide text: SQLSTATE into 6 characters, the text into
  // capacity characters (terminator included) on whole characters. Returns
  // whether the text was cut; *textLength gets the whole text's length.
  bool getDiagRec(int n, wchar_t* state, SQLINTEGER* native, wchar_t* text, std::size_t capacity,
                  std::size_t* textLength) const;
  // SQLGetDiagField on wide text (lengths in bytes). Returns 0, 30002 (value
  // cut) or 30042 (no such field or no value).
  unsigned int getDiagField(int n, SQLSMALLINT identifier, SQLPOINTER value, SQLLEN bufferLength,
                            SQLLEN* length) const;
  // Whether an identifier names a field of a record (4, 5, 6, 8, 9, 10, 11,
  // -1248, -1247) rather than of the header.
  static bool isRecordField(SQLSMALLINT identifier);
  // Whether a field's value is text.
  static bool isTextField(SQLSMALLINT identifier);

  // The whole text of record n as wide text.
  std::wstring wideText(const ERROR_INFO& record) const;

  // What the list needs of its connection and of the object that talks to
  // the host for it (comm); both live above this area, whose connection
  // area installs the hook on every list that has a connection.
  class ConnectionHook {
   public:
    // Whether the driver gave the connection's link up since it was attached.
    virtual bool linkDropped(odbcComm& comm) const = 0;
    // Appends what the connection's system object tells of a core-library
    // return code (never anything about the password).
    virtual void appendCommErrorText(odbcComm& comm, unsigned int code, std::string& text) const = 0;
    // Where the host's message texts come from; null: no host request is made.
    virtual HostMessageSource* hostMessages(odbcComm& comm) const = 0;
    // Whether the application asked for the host's second-level texts too,
    // as the connection's settings in force say.
    virtual bool secondLevelWanted(const CONNECT_INFO& connection) const = 0;
    // The names the records show: the data source's and the system's.
    virtual const std::string& dataSourceName(const CONNECT_INFO& connection) const = 0;
    virtual const std::string& systemName(const CONNECT_INFO& connection) const = 0;

   protected:
    ~ConnectionHook() = default;
  };
  // What the list of a statement needs of it; the statements area installs
  // it when it makes the statement.
  class StatementHook {
   public:
    // The SQLSTATE of the SQLCA of the statement's last reply; false when
    // that reply holds none.
    virtual bool lastReplySqlState(STATEMENT_INFO& statement, char (&state)[6]) const = 0;
    // Whether rows are being fetched: a host error then counts as a row's.
    virtual bool fetchingRows(const STATEMENT_INFO& statement) const = 0;
    // Gives a record the row (1 the first) and column the statement works on.
    virtual void placeRecord(const STATEMENT_INFO& statement, ERROR_INFO& record) const = 0;
    // The row count, and the cursor's (-1 where the cursor cannot know it).
    virtual SQLLEN rowCount(const STATEMENT_INFO& statement) const = 0;
    virtual SQLLEN cursorRowCount(const STATEMENT_INFO& statement) const = 0;
    // The ODBC dynamic function code of the statement's SQL.
    virtual std::int32_t statementKind(const STATEMENT_INFO& statement) const = 0;
    // Whether the host's second-level texts are wanted, as the settings the
    // statement's call took say.
    virtual bool secondLevelWanted(const STATEMENT_INFO& statement) const = 0;

   protected:
    ~StatementHook() = default;
  };

  Kind kind;
  odbcRecursiveLock* lock;
  CONNECT_INFO* connection;
  STATEMENT_INFO* statement;
  odbcComm* comm;
  std::int32_t returnCode = 0;        // 0 empty, 1 the last record a warning, -1 an error
  std::uint32_t nesting = 0;          // stores in progress on this list
  ServerReturnCodes hostCodes;        // written by the reply parser
  std::uint8_t odbcVersion3 = 1;      // 1: ODBC 3 SQLSTATEs, 0: ODBC 2
  std::uint8_t flags = 0;
  bool errorStored = false;           // an error (not only warnings) was stored since the last clear
  // Set by the area of the list's owner; without one the list reports as
  // if it had no connection (or no statement).
  const ConnectionHook* connectionHook = nullptr;
  const StatementHook* statementHook = nullptr;

 private:
  const ERROR_INFO& storeTheError(unsigned int id, const ErrInsert* inserts, std::size_t count);
  void finishAndInsertErr(std::unique_ptr<ERROR_INFO> record, const std::string& text);
  void storeHostError(ERROR_INFO& record, std::string& text, std::uint8_t rank,
                      std::vector<std::string>& extraTexts);
  void storeCoreError(ERROR_INFO& record, std::string& text, unsigned int code);
  void storeSqlcaError(ERROR_INFO& record, std::string& text, const ErrInsert* inserts, std::size_t count);
  void storeDriverMessage(ERROR_INFO& record, std::string& text, unsigned int id, const ErrInsert* inserts,
                          std::size_t count);
  void markLinkDropped(ERROR_INFO& record, std::string& text);
  void insertInOrder(std::unique_ptr<ERROR_INFO> record);

  std::vector<std::unique_ptr<ERROR_INFO>> records_;
};

// The short-lived helper of one host-error store: fetches the host's message
// texts and maps the host's return codes to a native error and SQLSTATE.
// source and comm are the list's (source null: no host request is made).
class HostErrorRetriever {
 public:
  HostErrorRetriever(HostMessageSource* source, odbcComm* comm, bool withSecondLevel, bool odbc3)
      : source_(source), comm_(comm), withSecondLevel_(withSecondLevel), odbc3_(odbc3) {}

  // Fills the record's native error and (unless known) SQLSTATE from the
  // host codes and appends the host's message to text. Returns the host
  // request's result (0 when it succeeded or none was needed).
  unsigned int retrieveServerError(ERROR_INFO& record, const ServerReturnCodes& codes, std::string& text,
                                   bool sqlStateKnown);
  // The driver message number and SQLSTATE of a host SQLCODE.
  unsigned int hostCodeToMsgID(std::int32_t sqlcode, char (&state)[6]) const;
  // The second-level text the last request brought (process code set).
  const std::string& secondLevel() const { return secondLevel_; }

 private:
  unsigned int retrieveHostMessage(const ServerReturnCodes& codes, std::string& text);

  HostMessageSource* source_;
  odbcComm* comm_;
  bool withSecondLevel_;
  bool odbc3_;
  std::string secondLevel_;
};

// The SQLRETURN of a call whose method returned methodResult: SQL_ERROR
// exactly when the method failed (its number is stored as an error when no
// error was), else SQL_NO_DATA or SQL_NEED_DATA by the flags, else
// SQL_SUCCESS_WITH_INFO when a record exists, else SQL_SUCCESS.
SQLRETURN odbcReturn(ERROR_LIST_INFO& list, unsigned int methodResult) noexcept;

// Message inserts: "%1" to "%9", optionally followed by "!d!", "!i!" or
// "!u!"; an insert past the count is empty; "%%" is a percent sign.
std::string formatInserts(const std::string& pattern, const ErrInsert* inserts, std::size_t count);
