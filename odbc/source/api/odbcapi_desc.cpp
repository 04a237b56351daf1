// The descriptor entry points: SQLCopyDesc, SQLGetDescField,
// SQLSetDescField, SQLGetDescRec and SQLSetDescRec, each with its wide twin
// and its narrow and UTF-16 forms where it carries text; and the attaching
// of a descriptor to a statement for the statement-attribute entry point.
#include <string>
#include <vector>

#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "handles/odbcdefines.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctext.hpp"

namespace odbcapi {
namespace {

// Reads, writes and copies descriptor contents and ties a descriptor to a statement. The exported
// functions mostly just pick a form and a trace name for a shared helper, which works on the
// DESCRIPTOR_INFO behind the handle and reports through its diagnostics list. Wide reads go
// directly into the caller's buffer; narrow and UTF-16 reads take the whole wide text into a
// temporary first, and putForm converts it. SQLCopyDesc involves two descriptors, so it does the
// locking, list clearing and call bracketing itself instead of using odbcentry::call.
enum class Form { Wide, Narrow, Utf16 };

// Tells which fields need converting for the narrow and UTF-16 forms. The range tests rely on the
// numbering of the ODBC constants: 14 to 18 run from the type name through table, schema and
// catalog name to the label, and 27 to 29 are the literal prefix, literal suffix and local type
// name. A text field not matched here would reach a narrow caller as raw wchar_t.
bool isTextField(SQLSMALLINT field) {
  return (field >= SQL_DESC_TYPE_NAME && field <= SQL_DESC_LABEL) || field == SQL_DESC_BASE_COLUMN_NAME ||
         field == SQL_DESC_BASE_TABLE_NAME || (field >= SQL_DESC_LITERAL_PREFIX && field <= SQL_DESC_LOCAL_TYPE_NAME) ||
         field == SQL_DESC_NAME;
}

// Writes a whole wide text into the application's buffer of bufferLength
// bytes in the form's unit; 30002 is stored when it was cut.
SQLINTEGER putForm(Form form, const std::wstring& whole, SQLPOINTER value, SQLINTEGER bufferLength,
                   ERROR_LIST_INFO& list) {
  // A zero or negative length gives no room, so the text is only measured.
  const std::size_t bytes = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : 0;
  odbctext::Put put;
  std::size_t unit = 1;
  if (form == Form::Narrow) {
    put = odbctext::putNarrow(whole, static_cast<char*>(value), value != nullptr ? bytes : 0);
  } else {
    unit = sizeof(SQLWCHAR);
    // Whole units only: with two-byte units, 9 bytes hold 4 and the odd byte stays unused.
    put = odbctext::putUtf16(whole, static_cast<SQLWCHAR*>(value), value != nullptr ? bytes / unit : 0);
  }
  // With a null value the caller only asks for the length, so no warning is stored.
  if (value != nullptr && put.truncated) list.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
  // The full length goes back in bytes, cut or not: ten ASCII characters give 10 in the narrow
  // form and 20 in two-byte units.
  return static_cast<SQLINTEGER>(put.fullUnits * unit);
}

SQLRETURN getDescField(const char* name, Form form, SQLHDESC handle, SQLSMALLINT record, SQLSMALLINT field,
                       SQLPOINTER value, SQLINTEGER bufferLength, SQLINTEGER* length) {
  return odbcentry::call(name, handle, kKindDesc, [&](odbcObject& object) -> unsigned int {
    auto& desc = static_cast<DESCRIPTOR_INFO&>(object);
    ERROR_LIST_INFO& list = *object.diagnostics;
    unsigned long out = 0;
    // Numbers, pointers and wide text need no conversion, so the descriptor writes straight into
    // the caller's buffer.
    if (form == Form::Wide || !isTextField(field)) {
      const unsigned int rc = desc.getField(record, field, value, bufferLength, out, list);
      // On an error or when there is no data, the caller's length keeps its old value.
      if (rc == 0 && length != nullptr && !(list.flags & ERROR_LIST_INFO::kNoData)) {
        *length = static_cast<SQLINTEGER>(out);
      }
      return rc;
    }
    // The whole text first, then in the form's unit.
    unsigned int rc = desc.getField(record, field, nullptr, 0, out, list);
    // The read above only measured. Stopping here leaves the caller's buffer and length untouched.
    if (rc != 0 || (list.flags & ERROR_LIST_INFO::kNoData)) return rc;
    // out counts bytes, and one element is added for the terminator. With a four-byte wchar_t, a
    // 10-character name gives 40 bytes and a vector of 11.
    std::vector<wchar_t> whole(out / sizeof(wchar_t) + 1);
    rc = desc.getField(record, field, whole.data(), static_cast<int>(whole.size() * sizeof(wchar_t)), out, list);
    if (rc != 0) return rc;
    // The string is built from the length of the second read, so the terminator and any spare
    // elements are left out of the conversion.
    const SQLINTEGER full =
        putForm(form, std::wstring(whole.data(), out / sizeof(wchar_t)), value, bufferLength, list);
    if (length != nullptr) *length = full;
    return 0;
  });
}

SQLRETURN setDescField(const char* name, SQLHDESC handle, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                       SQLINTEGER length) {
  return odbcentry::call(name, handle, kKindDesc, [&](odbcObject& object) -> unsigned int {
    auto& desc = static_cast<DESCRIPTOR_INFO&>(object);
    ERROR_LIST_INFO& list = *object.diagnostics;
    // An implementation row descriptor describes the result set, so the application may set only
    // these two pointers in it. The test comes before the trace and the set, so a refused call
    // changes no field.
    if (desc.descKind == DESCRIPTOR_INFO::kImpRow && field != SQL_DESC_ARRAY_STATUS_PTR &&
        field != SQL_DESC_ROWS_PROCESSED_PTR) {
      return list.fail(odbcmsg::kDescImpRowTarget);
    }
    // Decided once, so the entry and end records stay paired even if tracing is switched while the
    // field is being set.
    const bool count = field == SQL_DESC_COUNT && odbctrace::on();
    if (count) {
      PiSvTrcData::ScopedRecord r(dTraceODBC);
      // This is the count the descriptor holds before the change, not the value passed in; the end
      // record shows what it became.
      r << "odbcdesc.SetDescField Entry - SQL_DESC_COUNT - value: " << toDec(desc.records.count) << std::endl;
    }
    // ODBC's special negative lengths, such as SQL_NTS (-3), go on as 0; cast directly to unsigned
    // long they would become huge.
    const unsigned int rc =
        desc.setField(record, field, value, static_cast<unsigned long>(length < 0 ? 0 : length), list);
    if (count) {
      PiSvTrcData::ScopedRecord r(dTraceODBC);
      r << "odbcdesc.SetDescField End - SQL_DESC_COUNT - value: " << toDec(desc.records.count) << std::endl;
    }
    return rc;
  });
}

SQLRETURN getDescRec(const char* name, Form form, SQLHDESC handle, SQLSMALLINT record, SQLPOINTER nameBuffer,
                     SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType,
                     SQLLEN* length, SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) {
  return odbcentry::call(name, handle, kKindDesc, [&](odbcObject& object) -> unsigned int {
    auto& desc = static_cast<DESCRIPTOR_INFO&>(object);
    ERROR_LIST_INFO& list = *object.diagnostics;
    // Checked ahead of both paths, since each multiplies the length into a byte count.
    if (bufferLength < 0) {
      return list.fail(odbcmsg::kInvalidBufferLength);
    }
    // The caller counts characters but getRec takes bytes: 20 characters become 80 with a
    // four-byte wchar_t.
    if (form == Form::Wide) {
      return desc.getRec(record, static_cast<wchar_t*>(nameBuffer), bufferLength * static_cast<int>(sizeof(wchar_t)),
                         nameLength, type, subType, reinterpret_cast<long*>(length), precision, scale, nullable, list);
    }
    wchar_t whole[COLUMN_INFO::kNameChars + 1] = {};
    short chars = 0;
    // Only the name takes the detour through the temporary; type, length, precision and the other
    // outputs are written directly to the caller's pointers.
    const unsigned int rc = desc.getRec(record, whole, static_cast<int>(sizeof whole), &chars, type, subType,
                                        reinterpret_cast<long*>(length), precision, scale, nullable, list);
    if (rc != 0 || (list.flags & ERROR_LIST_INFO::kNoData)) return rc;
    // putForm works in bytes while this call speaks in characters, so the length is scaled up
    // going in and down coming out. In two-byte units a buffer of 20 becomes 40 bytes, and a full
    // length of 24 bytes is reported as 12.
    const std::size_t unit = form == Form::Narrow ? 1 : sizeof(SQLWCHAR);
    const SQLINTEGER full = putForm(form, std::wstring(whole, static_cast<std::size_t>(chars)), nameBuffer,
                                    static_cast<SQLINTEGER>(bufferLength * unit), list);
    if (nameLength != nullptr) *nameLength = static_cast<SQLSMALLINT>(full / static_cast<SQLINTEGER>(unit));
    return 0;
  });
}

}  // namespace

SQLRETURN SQLCopyDesc(SQLHDESC sourceHandle, SQLHDESC targetHandle) noexcept {
  static const char* const kName = "odbcapi.SQLCopyDesc";
  // The guard is given the target handle because the outcome of a copy is reported on the target's
  // list.
  return odbcboundary::guarded(kName, targetHandle, kKindDesc, [&] {
    // Starts as the invalid-handle result, so the early returns below need not set it. The trace
    // holds its address, which is why the last return assigns rc rather than returning the value
    // alone.
    SQLRETURN rc = SQL_INVALID_HANDLE;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::Short, &rc, kName);
    // Both are referenced under the table lock and locked once it is let
    // go, in the order of their locks (frame/odbcObject.hpp), whichever is
    // the source: two threads copying between the same two statements in
    // opposite directions take them alike. Either may have been freed while
    // this call waited.
    const Referenced holdSource(sourceHandle, kKindDesc);
    const Referenced holdTarget(targetHandle, kKindDesc);
    // Either handle failing to resolve ends the call with no diagnostics written.
    if (holdSource.get() == nullptr || holdTarget.get() == nullptr) return rc;
    auto& source = static_cast<DESCRIPTOR_INFO&>(*holdSource.get());
    auto& target = static_cast<DESCRIPTOR_INFO&>(*holdTarget.get());
    LocksInOrder locks;
    locks.lock({&source, &target});
    // The references keep both objects alive but not their handles valid, so each handle must
    // still lead to the same object now that the locks are held.
    if (!htoobj::stillResolves(handleValue(sourceHandle), &source) ||
        !htoobj::stillResolves(handleValue(targetHandle), &target)) {
      return rc;
    }
    ERROR_LIST_INFO& list = *target.diagnostics;
    // Only the target's old diagnostics are dropped; the source's list is left as it was.
    if (list.flags & ERROR_LIST_INFO::kRecords) list.yesclear();
    // Cleared separately because the line above runs only when there are records; a flag left from
    // an earlier call must not colour this result.
    list.flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kNoData);
    // A call on each, as the guard of a call on one makes it.
    struct Calls {
      odbcObject& from;
      odbcObject& to;
      // The destructor ends the two calls in reverse order on every way out, exceptions included.
      // As calls is declared after locks, it is destroyed first, so both calls end while the locks
      // are still held.
      Calls(odbcObject& f, odbcObject& t) : from(f), to(t) {
        from.callBegins();
        to.callBegins();
      }
      // A copy would end the same calls a second time.
      Calls(const Calls&) = delete;
      Calls& operator=(const Calls&) = delete;
      ~Calls() {
        to.callEnds();
        from.callEnds();
      }
    } calls{source, target};
    odbcboundary::seam(kName);
    unsigned int result = 0;
    // The column descriptions exist only once the statement is prepared, so there is nothing to
    // copy before that. This test comes first: an unprepared source with a row-descriptor target
    // reports kDescNotPrepared.
    if (source.descKind == DESCRIPTOR_INFO::kImpRow && source.statement != nullptr &&
        source.statement->state < STATEMENT_INFO::kPrepared) {
      result = odbcmsg::kDescNotPrepared;
    } else if (target.descKind == DESCRIPTOR_INFO::kImpRow) {
      // No exception for single fields here, unlike setDescField, because a copy would overwrite
      // the whole descriptor.
      result = odbcmsg::kDescImpRowTarget;
    } else if (target.descKind == DESCRIPTOR_INFO::kImpParam && target.statement != nullptr &&
               target.statement->state >= STATEMENT_INFO::kPrepared) {
      result = odbcmsg::kDescIpdAfterPrepare;
    }
    // copy runs only when no rule refused, so a refused call leaves the target's fields as they
    // were.
    if (result != 0) list.vstoreError(result);
    else result = target.copy(source);
    return rc = odbcReturn(list, result);
  });
}

SQLRETURN cow_SQLGetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                              SQLINTEGER bufferLength, SQLINTEGER* length) noexcept {
  return getDescField("odbcapi.cow_SQLGetDescField", Form::Wide, desc, record, field, value, bufferLength, length);
}
SQLRETURN SQLGetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                          SQLINTEGER bufferLength, SQLINTEGER* length) noexcept {
  return getDescField("odbcapi.SQLGetDescField", Form::Narrow, desc, record, field, value, bufferLength, length);
}
SQLRETURN SQLGetDescFieldW(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                           SQLINTEGER bufferLength, SQLINTEGER* length) noexcept {
  return getDescField("odbcapi.SQLGetDescFieldW", Form::Utf16, desc, record, field, value, bufferLength, length);
}

// Of the text fields only SQL_DESC_NAME can be set, and it is not stored
// (a warning says so), so every form hands the value on as it came.
SQLRETURN cow_SQLSetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                              SQLINTEGER length) noexcept {
  return setDescField("odbcapi.cow_SQLSetDescField", desc, record, field, value, length);
}
SQLRETURN SQLSetDescField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                          SQLINTEGER length) noexcept {
  return setDescField("odbcapi.SQLSetDescField", desc, record, field, value, length);
}
SQLRETURN SQLSetDescFieldW(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value,
                           SQLINTEGER length) noexcept {
  return setDescField("odbcapi.SQLSetDescFieldW", desc, record, field, value, length);
}

SQLRETURN cow_SQLGetDescRec(SQLHDESC desc, SQLSMALLINT record, wchar_t* name, SQLSMALLINT bufferLength,
                            SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length,
                            SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) noexcept {
  return getDescRec("odbcapi.cow_SQLGetDescRec", Form::Wide, desc, record, name, bufferLength, nameLength, type,
                    subType, length, precision, scale, nullable);
}
SQLRETURN SQLGetDescRec(SQLHDESC desc, SQLSMALLINT record, SQLCHAR* name, SQLSMALLINT bufferLength,
                        SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length,
                        SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) noexcept {
  return getDescRec("odbcapi.SQLGetDescRec", Form::Narrow, desc, record, name, bufferLength, nameLength, type,
                    subType, length, precision, scale, nullable);
}
SQLRETURN SQLGetDescRecW(SQLHDESC desc, SQLSMALLINT record, SQLWCHAR* name, SQLSMALLINT bufferLength,
                         SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subType, SQLLEN* length,
                         SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable) noexcept {
  return getDescRec("odbcapi.SQLGetDescRecW", Form::Utf16, desc, record, name, bufferLength, nameLength, type,
                    subType, length, precision, scale, nullable);
}

SQLRETURN SQLSetDescRec(SQLHDESC handle, SQLSMALLINT record, SQLSMALLINT type, SQLSMALLINT subType, SQLLEN length,
                        SQLSMALLINT precision, SQLSMALLINT scale, SQLPOINTER data, SQLLEN* octetLength,
                        SQLLEN* indicator) noexcept {
  return odbcentry::call("odbcapi.SQLSetDescRec", handle, kKindDesc, [&](odbcObject& object) -> unsigned int {
    auto& desc = static_cast<DESCRIPTOR_INFO&>(object);
    ERROR_LIST_INFO& list = *object.diagnostics;
    // Refused outright: the two pointers setDescField lets through are header fields, and this
    // call sets fields of a record.
    if (desc.descKind == DESCRIPTOR_INFO::kImpRow) {
      return list.fail(odbcmsg::kDescImpRowTarget);
    }
    return desc.setRec(record, type, subType, static_cast<long>(length), precision, scale, data,
                       reinterpret_cast<long*>(octetLength), reinterpret_cast<long*>(indicator), list);
  });
}

// Attaches a descriptor under the statement's lock, with the reference in held lasting until after
// the inner call has returned. The guard is outermost because resolving the handle happens before
// odbcentry::call is entered.
SQLRETURN attachStatementDescriptor(SQLHSTMT statement, SQLINTEGER attribute, SQLHDESC descriptor) noexcept {
  static const char* const kName = "odbcapi.attachStatementDescriptor";
  return odbcboundary::guarded(kName, statement, kKindStmt, [&] {
    // The descriptor is resolved and referenced before the statement's lock
    // is taken.
    const Referenced held(descriptor, kKindDesc);  // a null handle resolves to nothing
    // May be null. The raw handle is passed along with it, so attachDescriptor can tell a null
    // handle from one that did not resolve.
    odbcObject* const resolved = held.get();
    bool invalid = false;
    const SQLRETURN rc = odbcentry::call(kName, statement, kKindStmt, [&](odbcObject& object) -> unsigned int {
      auto& stmt = static_cast<STATEMENT_INFO&>(object);
      const unsigned int result =
          stmt.attachDescriptor(attribute, descriptor, static_cast<DESCRIPTOR_INFO*>(resolved));
      // The inner call returns message codes, and SQL_INVALID_HANDLE (-2) as unsigned would be
      // 4294967294, which is no message. It is therefore carried out in a flag while the inner
      // call gets 0.
      invalid = result == static_cast<unsigned int>(SQL_INVALID_HANDLE);
      return invalid ? 0u : result;
    }, odbcentry::Cancel::kNever);
    // The flag overrides rc, which would otherwise report the 0 handed back above.
    return invalid ? SQLRETURN{SQL_INVALID_HANDLE} : rc;
  });
}

}  // namespace odbcapi
