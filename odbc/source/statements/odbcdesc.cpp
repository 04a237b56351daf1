// Descriptor records, the record list, and the operations that bind and
// copy: setCount, bindCol and copy.
#include "statements/odbcdesc.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "connection/odbcconn.hpp"
#include "connection/odbcconn_diaghook.hpp"
#include "conversions/odbcconv.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Leaves before the record is built when tracing is off, so the number is not formatted for
// nothing.
void traceValue(const char* text, unsigned long value) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << toDec(value) << std::endl;
}

}  // namespace

// Sets only the fields that matter to the type and leaves the others at their old values. A type
// not listed here keeps all its sizes.
void setDefaultSizes(COLUMN_INFO& record) {
  switch (record.type) {
    case SQL_CHAR:
    case SQL_WCHAR:
      record.columnLength = 1;
      record.precision = 0;
      break;
    case SQL_NUMERIC:
      record.precision = 63;
      record.scale = 0;
      break;
    case SQL_REAL:
      record.precision = 53;
      break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
      record.precision = 0;
      break;
    case SQL_TYPE_TIMESTAMP:
      record.precision = 6;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- the list

unsigned int COLUMN_LIST::atLeast(unsigned long n, ERROR_LIST_INFO& list) {
  // Refusing large counts first also keeps the n + 1 below from wrapping round to 0.
  if (n > kMaxRecords) {
    return list.fail(odbcmsg::kOutOfMemory);
  }
  try {
    // Record 0 is the bookmark, so n columns need n + 1 entries: asking for 3 on an empty list
    // creates records 0 to 3. If memory runs out partway, the entries already added stay, but
    // count keeps its old value.
    records_.reserve(n + 1);
    while (records_.size() < n + 1) {
      auto record = std::make_unique<COLUMN_INFO>();
      if (owner_->isApplication()) record->type = SQL_C_DEFAULT;
      if (owner_->descKind == DESCRIPTOR_INFO::kImpParam) record->parameterType = SQL_PARAM_INPUT;
      records_.push_back(std::move(record));
    }
  } catch (const std::bad_alloc&) {
    return list.fail(odbcmsg::kOutOfMemory);
  }
  (void)connection_;
  // The count becomes exactly n, even when that is lower than before. Entries past it are not
  // removed, so the list may hold more records than the count says.
  count = n;
  return 0;
}

// ---------------------------------------------------------------- descriptor

DESCRIPTOR_INFO::DESCRIPTOR_INFO(CONNECT_INFO* conn, STATEMENT_INFO* stmt, odbcRecursiveLock* objectLock,
                                 ERROR_LIST_INFO* list, std::uint8_t howAllocated, std::uint32_t kindOfDescriptor)
    : odbcObject(kKindDesc, stmt != nullptr ? static_cast<odbcObject*>(stmt) : static_cast<odbcObject*>(conn),
                 objectLock, list),
      connection(conn),
      statement(stmt),
      bindType(conn->defaultBindType),
      allocType(howAllocated),
      descKind(kindOfDescriptor),
      records(this, conn) {}

DESCRIPTOR_INFO::~DESCRIPTOR_INFO() = default;

// A descriptor the application allocated has no statement, so there are no statement settings to
// take over.
void DESCRIPTOR_INFO::callBegins() noexcept {
  if (statement != nullptr) statement->takeSettingsBetweenCalls();
}

// An implicit descriptor follows its statement's code page, which attribute 2147 can change; a
// user descriptor follows the connection's.
std::uint32_t DESCRIPTOR_INFO::clientCodePage() const {
  return statement != nullptr ? statement->clientCodePage : connection->settings()->clientCodePage;
}

unsigned int DESCRIPTOR_INFO::setCount(unsigned long n, ERROR_LIST_INFO& list) {
  traceValue("odbcdesc.setCount - SQL_DESC_COUNT - value: ", n);
  const unsigned int rc = records.atLeast(n, list);
  if (rc == 0) records.count = n;
  return rc;
}

// Binds one column of the descriptor, or unbinds it when data is null. The checks on column number
// and C type come before any record is changed, so a refused call leaves the old binding in place.
unsigned int DESCRIPTOR_INFO::bindCol(unsigned long column, int cType, void* data, long bufferLength,
                                      long* indicator, unsigned long hint, ERROR_LIST_INFO& list) {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcdesc.bindCol");
  // Column 0 is the bookmark, and bookmarks are never on here.
  if (column == 0) {
    return list.fail(odbcmsg::kInvalidDescriptorIndex);
  }
  if (data == nullptr) {
    if (column <= records.count && column < records.allocated()) records[column].dataPtr = nullptr;
    // Unbinding the highest column lowers the count to the next one still bound. With columns 1, 2
    // and 5 bound, unbinding 5 skips 4 and 3 and leaves a count of 2; with none bound it ends at
    // 0.
    if (column == records.count) {
      unsigned long highest = column;
      while (highest > 0 && records[highest].dataPtr == nullptr) --highest;
      records.count = highest;
    }
    return 0;
  }
  if (cType == SQL_DATE || cType == SQL_TIME || cType == SQL_TIMESTAMP) {
    cType += 82;  // the ODBC 2 codes 9, 10, 11 become 91, 92, 93
  } else if (cType != SQL_C_DEFAULT && internalCtype(static_cast<std::int16_t>(cType)) == 0) {
    return list.fail(odbcmsg::kInvalidCType);
  }
  if (column > records.count) {
    // Records are created up to the hint in one go, so binding columns one after another does not
    // grow the list each time.
    if (column > records.allocatedHint) {
      const unsigned long grow = std::max(column, hint);
      const unsigned int rc = records.atLeast(grow, list);
      if (rc != 0) return rc;
      records.allocatedHint = grow;
    }
    // Growing to the hint also raised the count, and this call sets it back. Binding column 3 with
    // a hint of 10 creates records 0 to 10 and leaves a count of 3.
    const unsigned int rc = records.atLeast(column, list);
    if (rc != 0) return rc;
  }
  COLUMN_INFO& r = records[column];
  r.type = static_cast<std::int16_t>(cType);
  r.dataPtr = data;
  // Has to run before the length is stored, because it sets a character column's length to 1.
  setDefaultSizes(r);
  r.columnLength = static_cast<std::uint64_t>(bufferLength);
  r.iOctetLength_ = bufferLength;
  // The caller's one pointer serves as both length and indicator.
  r.octetLengthPtr = reinterpret_cast<SQLLEN*>(indicator);
  r.indicatorPtr = reinterpret_cast<SQLLEN*>(indicator);
  // Wide text has a fixed CCSID, narrow text takes the client code page in effect at bind time,
  // and other types carry none.
  r.ccsid = cType == SQL_C_WCHAR ? 1202 : cType == SQL_C_CHAR ? static_cast<std::uint16_t>(clientCodePage()) : 0;
  return 0;
}

// Takes over the source's header fields and records. Errors go to this descriptor's own
// diagnostics, and a failed setCount returns before any header field has changed.
unsigned int DESCRIPTOR_INFO::copy(const DESCRIPTOR_INFO& source) {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcdesc.copy");
  if (&source == this) return 0;
  const unsigned int rc = setCount(static_cast<unsigned long>(source.records.count), *diagnostics);
  if (rc != 0) return rc;
  arraySize = source.arraySize;
  rowLength = source.rowLength;
  arrayStatusPtr = source.arrayStatusPtr;
  bindOffsetPtr = source.bindOffsetPtr;
  bindType = source.bindType;
  rowsProcessedPtr = source.rowsProcessedPtr;
  const bool rowToParam = source.descKind == kAppRow && descKind == kAppParam;
  const std::size_t have = source.records.allocated();
  // Counts down from the last record to 0, so the bookmark record is copied too: a count of 2
  // visits 2, 1 and 0. Numbers the source has no record for are skipped.
  for (std::size_t n = static_cast<std::size_t>(records.count) + 1; n-- > 0;) {
    if (n >= have) continue;
    const COLUMN_INFO& from = source.records[n];
    COLUMN_INFO& to = records[n];
    // Copies the pointers and not the data, so both descriptors then refer to the same application
    // buffers.
    to = from;
    if (source.isImplementation()) {
      // What an implementation record points at is the host's reply or the
      // statement's own data; no application buffer may come to point there.
      to.dataPtr = nullptr;
      to.indicatorPtr = nullptr;
      to.octetLengthPtr = nullptr;
      to.replyIndicator = nullptr;
      to.rowStride = 0;
      to.indicatorStride = 0;
    }
    // Row bindings reused as parameters must be marked as bound, which a plain copy of the record
    // would not do.
    if (rowToParam && from.dataPtr != nullptr) to.flags |= COLUMN_INFO::kBound;
  }
  return 0;
}

// ---------------------------------------------------------------- user descriptors

DESCRIPTOR_INFO_USER::DESCRIPTOR_INFO_USER(CONNECT_INFO* conn)
    : DESCRIPTOR_INFO(conn, nullptr, &ownLock, &errList, kAllocUser, kAppRow),
      errList(ERROR_LIST_INFO::kDescriptor, this, &ownLock, conn, nullptr, conn) {
  // The base class received the addresses of ownLock and errList before either was constructed, so
  // its constructor must not use them. The list is ready from here on.
  errList.odbcVersion3 = conn->errList.odbcVersion3;
  odbcconn::installDiagnosticsHook(errList);
}

DESCRIPTOR_INFO_USER::~DESCRIPTOR_INFO_USER() = default;

namespace odbcdesc {

// Sizes are in bytes and outLength is the full length without the terminator, even when the text
// is cut. With a 2-byte wchar_t, five characters and an 8-byte buffer, three characters and the
// terminator are written, outLength is 10 and the truncation warning is returned. A buffer too
// small for one character is left untouched.
unsigned int putText(const std::wstring& text, void* value, long bufferLength, unsigned long& outLength) {
  outLength = static_cast<unsigned long>(text.size() * sizeof(wchar_t));
  if (value == nullptr) return 0;
  if (bufferLength < static_cast<long>(sizeof(wchar_t))) {
    return text.empty() ? 0 : odbcmsg::warning(odbcmsg::kStringTruncated);
  }
  const std::size_t room = static_cast<std::size_t>(bufferLength) / sizeof(wchar_t) - 1;
  const std::size_t chars = std::min(room, text.size());
  auto* out = static_cast<wchar_t*>(value);
  std::wmemcpy(out, text.data(), chars);
  out[chars] = L'\0';
  return chars < text.size() ? odbcmsg::warning(odbcmsg::kStringTruncated) : 0;
}

// Relaxed ordering is enough to add a reference, but the caller must already be sure the
// descriptor is alive.
void holdAttached(DESCRIPTOR_INFO* descriptor) { descriptor->refCount.fetch_add(1, std::memory_order_relaxed); }

void releaseAttached(DESCRIPTOR_INFO* descriptor) { odbcObject::dropCreationReference(descriptor); }

}  // namespace odbcdesc
