// Storing diagnostics: a stored number becomes a record with SQLSTATE, native
// error, rank and text, inserted in row-then-rank order.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "hostconv/helpers/tables.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbcerr_tables.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"
#include "frame/odbctrcd.hpp"
#include "frame/odbcutil.hpp"
#include "platform/return_codes.hpp"
#include "platform/lasting.hpp"

namespace {

// Layout of an SQLCA parameter as received, counted from its LL.
constexpr std::size_t kSqlcaCodeOffset = 18;
constexpr std::size_t kSqlcaStateOffset = 137;
constexpr std::size_t kSqlcaLength = 142;
// Second-level host text goes into extra records of at most this many bytes.
constexpr std::size_t kSecondLevelPiece = 510;

// The empty record a store returns when it stored nothing; never written.
const ERROR_INFO& fallbackRecord() {
  static const ERROR_INFO record;
  return record;
}

// The message prefix and the database name: loaded at the first store of the
// process that finds the catalog, and kept. Without the catalog both stay
// empty, so the record holds one stand-in text, the one of its own message.
struct Prefixes {
  std::string prefix;
  std::string databaseName;
};
std::once_flag g_prefixOnce;
Prefixes& prefixes() {
  static Prefixes& p = tqz::keep<Prefixes>();
  return p;
}
const Prefixes& loadedPrefixes() {
  static const Prefixes& none = tqz::keep<Prefixes>();
  if (!odbcutil::catalogPresent()) return none;
  std::call_once(g_prefixOnce, [] {
    Prefixes& p = prefixes();
    p.prefix = odbcutil::messageText(odbcmsg::kPrefixVendor) + odbcutil::messageText(odbcmsg::kPrefixComponent);
    p.databaseName = odbcutil::messageText(odbcmsg::kDatabaseName);
  });
  return prefixes();
}

void setState(ERROR_INFO& record, const char* state) {
  std::size_t n = 0;
  while (n < 5 && state[n] != '\0') ++n;
  std::memcpy(record.sqlState, state, n);
  record.sqlState[n] = '\0';
}

std::uint32_t readBigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void traceText(const char* a, const std::string& b) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << a << b.c_str() << std::endl;
}

// The host-error helper of a list: its connection says where the host's
// texts come from and whether the second-level ones are wanted.
HostErrorRetriever retrieverFor(const ERROR_LIST_INFO& list) {
  const ERROR_LIST_INFO::ConnectionHook* hook = list.connectionHook;
  HostMessageSource* source = hook != nullptr && list.comm != nullptr ? hook->hostMessages(*list.comm) : nullptr;
  bool secondLevel = false;
  if (source != nullptr && list.statement != nullptr && list.statementHook != nullptr) {
    secondLevel = list.statementHook->secondLevelWanted(*list.statement);
  } else if (source != nullptr && list.connection != nullptr) {
    secondLevel = hook->secondLevelWanted(*list.connection);
  }
  return HostErrorRetriever(source, list.comm, secondLevel, list.odbcVersion3 != 0);
}

}  // namespace

void initializeDiagnosticStatics() {
  (void)prefixes();
  (void)fallbackRecord();
}

ERROR_LIST_INFO::ERROR_LIST_INFO(Kind listKind, odbcObject*, odbcRecursiveLock* ownerLock, CONNECT_INFO* conn,
                                 STATEMENT_INFO* stmt, odbcComm* commObject)
    : kind(listKind), lock(ownerLock), connection(conn), statement(stmt), comm(commObject) {
  try {
    records_.reserve(4);
  } catch (const std::bad_alloc&) {
  }
}

ERROR_LIST_INFO::~ERROR_LIST_INFO() = default;

void ERROR_LIST_INFO::yesclear() noexcept {
  records_.clear();
  flags &= static_cast<std::uint8_t>(
      ~(kRecords | kWarningStored | kNoData | kNeedData | kRowCountKnown | kRecordsRead));
  returnCode = 0;
  errorStored = false;
}

ERROR_LIST_INFO::Aside ERROR_LIST_INFO::setAside() noexcept {
  Aside aside;
  aside.records = std::move(records_);
  aside.returnCode = returnCode;
  aside.flags = flags;
  aside.errorStored = errorStored;
  yesclear();
  return aside;
}

void ERROR_LIST_INFO::putBack(Aside&& aside) noexcept {
  constexpr std::uint8_t kCall = kRecords | kWarningStored | kNoData | kRowCountKnown | kRecordsRead;
  records_ = std::move(aside.records);
  returnCode = aside.returnCode;
  flags = static_cast<std::uint8_t>((flags & ~kCall) | (aside.flags & kCall));
  errorStored = aside.errorStored;
}

const ERROR_INFO* ERROR_LIST_INFO::record(int n) const {
  if (n < 1 || n > count()) return nullptr;
  return records_[static_cast<std::size_t>(n - 1)].get();
}

bool ERROR_LIST_INFO::holds(unsigned int id) const {
  const auto native = static_cast<std::int32_t>(odbcmsg::withoutWarningBit(id));
  for (const auto& r : records_) {
    if (r->nativeError == native) return true;
  }
  return false;
}

const ERROR_INFO& ERROR_LIST_INFO::storeError(unsigned int id, const ErrInsert* inserts, std::size_t n) noexcept {
  struct Depth {
    std::uint32_t& depth;
    ~Depth() { --depth; }
  } depth{++nesting};
  if (nesting >= 3) return fallbackRecord();  // a third nested store is dropped
  try {
    return storeTheError(id, inserts, n);
  } catch (...) {
    if (odbctrace::on()) traceText("out of memory storing error", "");
    return fallbackRecord();
  }
}

const ERROR_INFO& ERROR_LIST_INFO::storeTheError(unsigned int id, const ErrInsert* inserts, std::size_t n) {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcerr.storeError");
  if (odbcmsg::isWarning(id)) {
    returnCode = 1;
    flags |= kWarningStored;
  } else {
    returnCode = -1;
    errorStored = true;
  }
  flags = static_cast<std::uint8_t>((flags | kRecords) & ~kRecordsRead);

  std::unique_ptr<ERROR_INFO> record(new (std::nothrow) ERROR_INFO);
  if (!record) {
    traceText("out of memory storing error", "");
    return fallbackRecord();
  }
  const Prefixes& p = loadedPrefixes();
  const unsigned int plain = odbcmsg::withoutWarningBit(id);
  record->nativeError = static_cast<std::int32_t>(plain);
  std::string text = p.prefix;
  std::vector<std::string> extraTexts;

  if (plain == odbcmsg::kHostError) {
    text += p.databaseName;
    storeHostError(*record, text, returnCode == 1 ? 16 : 6, extraTexts);
  } else if (plain == odbcmsg::kHostSqlca) {
    storeSqlcaError(*record, text, inserts, n);
    record->rank = returnCode == 1 ? 16 : 6;
  } else if (plain >= odbcmsg::kFirstDriverMessage) {
    storeDriverMessage(*record, text, plain, inserts, n);
  } else {
    storeCoreError(*record, text, plain);
  }

  ERROR_INFO* stored = record.get();
  const std::uint8_t rank = record->rank;
  finishAndInsertErr(std::move(record), text);
  for (const std::string& piece : extraTexts) {
    std::unique_ptr<ERROR_INFO> extra(new (std::nothrow) ERROR_INFO);
    if (!extra) break;
    extra->rank = rank;
    finishAndInsertErr(std::move(extra), piece);
  }
  return *stored;
}

void ERROR_LIST_INFO::storeDriverMessage(ERROR_INFO& record, std::string& text, unsigned int id,
                                         const ErrInsert* inserts, std::size_t n) {
  const odbcerr::StateRow& row = odbcerr::stateRowFor(id);
  record.rank = returnCode == 1 ? row.warningRank : row.errorRank;
  setState(record, odbcVersion3 ? row.state3 : row.state2);
  text += formatInserts(odbcutil::messageText(id), inserts, n);
  // A reply not in its form that made the driver drop the link: the
  // connection is gone, which is what 08S01 tells an application. (One the
  // driver read past keeps the link, and HY000.)
  if (id == odbcmsg::kMalformedReply && comm != nullptr && connectionHook != nullptr &&
      connectionHook->linkDropped(*comm))
    markLinkDropped(record, text);
}

void ERROR_LIST_INFO::markLinkDropped(ERROR_INFO& record, std::string& text) {
  setState(record, "08S01");
  text += ' ';
  text += odbcutil::messageText(odbcmsg::kDriverClosedLink);
}

void ERROR_LIST_INFO::linkDroppedAfterMalformedReply() noexcept {
  try {
    for (auto& r : records_) {
      if (r->nativeError != static_cast<std::int32_t>(odbcmsg::kMalformedReply) ||
          std::strcmp(r->sqlState, "08S01") == 0)
        continue;
      std::string text(r->text, r->textLength);
      markLinkDropped(*r, text);
      const std::size_t n = odbctext::wholeCharPrefix(text.data(), text.size(), ERROR_INFO::kMaxText);
      std::memcpy(r->text, text.data(), n);
      r->text[n] = '\0';
      r->textLength = static_cast<std::uint32_t>(n);
    }
  } catch (...) {
    // Out of memory: the records keep what they said.
  }
}

// A core-library return code: the communication error text, what the system
// object can add, and a state by the kind of code. The password given to
// the connect is never described.
void ERROR_LIST_INFO::storeCoreError(ERROR_INFO& record, std::string& text, unsigned int code) {
  text += odbcutil::messageText(odbcmsg::kCommunicationError);
  if (comm != nullptr && connectionHook != nullptr) connectionHook->appendCommErrorText(*comm, code, text);
  record.rank = 2;
  if (code == 10061 || code == 8500) {
    setState(record, "08004");
  } else if (code == tqz::rc::kSignonMalformedReply) {
    // The host's answer broke the protocol: nothing says the credentials
    // were wrong.
    setState(record, "08S01");
  } else if (code >= 8000 && code <= 8299) {
    setState(record, "28000");
  } else {
    setState(record, "08S01");
  }
}

void ERROR_LIST_INFO::storeHostError(ERROR_INFO& record, std::string& text, std::uint8_t rank,
                                     std::vector<std::string>& extraTexts) {
  const StatementHook* stmtHook = statement != nullptr ? statementHook : nullptr;
  bool known = false;
  if ((flags & kHostSqlState) && stmtHook != nullptr) {
    char state[6] = {};
    if (stmtHook->lastReplySqlState(*statement, state)) {
      setState(record, state);
      known = true;
    } else {
      traceText("couldn't get Strada SQL State.  SQLCA not present", "");
    }
  }
  const bool rowError = stmtHook != nullptr && stmtHook->fetchingRows(*statement);
  if (rowError) hostCodes.errorClass = 1;
  HostErrorRetriever retriever = retrieverFor(*this);
  if (retriever.retrieveServerError(record, hostCodes, text, known) != 0) {
    traceText("failed to retrieve host error", "");
  }
  if (rowError) {
    record.nativeError = -913;
    if (!known) setState(record, "42000");
  }
  record.rank = rank;
  // The second-level text follows in records of its own, cut on whole
  // characters.
  const std::string& second = retriever.secondLevel();
  std::size_t at = 0;
  while (at < second.size()) {
    std::size_t take = odbctext::wholeCharPrefix(second.data() + at, second.size() - at, kSecondLevelPiece);
    if (take == 0) take = 1;
    extraTexts.emplace_back(second, at, take);
    at += take;
  }
}

void ERROR_LIST_INFO::storeSqlcaError(ERROR_INFO& record, std::string& text, const ErrInsert* inserts,
                                      std::size_t n) {
  HostErrorRetriever retriever = retrieverFor(*this);
  if (retriever.retrieveServerError(record, hostCodes, text, false) != 0) {
    traceText("failed to retrieve host error", "");
  }
  const unsigned char* sqlca = (n > 0 && inserts[0].kind == ErrInsert::Bytes) ? inserts[0].bytes : nullptr;
  // The SQLCA's own length bounds what is read of it.
  if (sqlca != nullptr && readBigEndian32(sqlca) >= kSqlcaLength) {
    char state[6] = {};
    for (std::size_t i = 0; i < 5; ++i) {
      state[i] = static_cast<char>(tqz::hostconv::E2A[sqlca[kSqlcaStateOffset + i]]);
    }
    setState(record, state);
    record.nativeError = static_cast<std::int32_t>(readBigEndian32(sqlca + kSqlcaCodeOffset));
  } else if (record.sqlState[0] == '\0') {
    setState(record, odbcVersion3 ? "HY000" : "S1000");
  }
}

void ERROR_LIST_INFO::finishAndInsertErr(std::unique_ptr<ERROR_INFO> record, const std::string& text) {
  const std::size_t n = odbctext::wholeCharPrefix(text.data(), text.size(), ERROR_INFO::kMaxText);
  std::memcpy(record->text, text.data(), n);
  record->text[n] = '\0';
  record->textLength = static_cast<std::uint32_t>(n);
  if (statement != nullptr && statementHook != nullptr) statementHook->placeRecord(*statement, *record);
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord line(dTraceODBC);
    line << "err: " << record->text;
    if (connection != nullptr && connectionHook != nullptr) {
      line << " dsn: " << connectionHook->dataSourceName(*connection).c_str()
           << " sys: " << connectionHook->systemName(*connection).c_str();
      line << " row: " << toDec(record->hasRow ? record->rowNumber : -1LL)
           << " col: " << toDec(record->columnNumber);
    }
    line << std::endl;
  }
  insertInOrder(std::move(record));
}

void ERROR_LIST_INFO::retell(const std::vector<ERROR_INFO>& told) noexcept {
  try {
    for (const ERROR_INFO& r : told) {
      insertInOrder(std::make_unique<ERROR_INFO>(r));
      returnCode = -1;
      errorStored = true;
      flags = static_cast<std::uint8_t>((flags | kRecords) & ~kRecordsRead);
    }
  } catch (...) {
    // Out of memory: the call fails all the same, with what was stored.
  }
}

void ERROR_LIST_INFO::insertInOrder(std::unique_ptr<ERROR_INFO> record) {
  // Before the first record of a later row, or of the same row with a
  // greater rank; a record without a row counts as one after every row.
  auto rowKey = [](const ERROR_INFO& r) { return r.hasRow ? r.rowNumber : INT64_MAX; };
  const std::int64_t key = rowKey(*record);
  auto goesBefore = [&](const ERROR_INFO& other) {
    return rowKey(other) > key || (rowKey(other) == key && other.rank > record->rank);
  };
  auto it = records_.begin();
  while (it != records_.end() && !goesBefore(**it)) ++it;
  records_.insert(it, std::move(record));
}
