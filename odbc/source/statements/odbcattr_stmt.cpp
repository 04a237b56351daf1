// Statement attributes: cursor rules and limits in the statement's record,
// array sizes and pointers in its descriptors, a few numbers on the
// statement itself.
#include <sqlext.h>

#include <cstring>

#include "frame/odbcattrnames.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// The application passes integer attributes in the pointer argument itself, so the pointer's bits
// are the value and it is not dereferenced.
std::uint64_t asNumber(void* value) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value)); }

// Posts the message on the given list and hands back what fail returns, so a case can refuse in
// one return statement.
unsigned int refuse(ERROR_LIST_INFO& errors, unsigned int id) {
  return errors.fail(id);
}

// The record's methods return their stored warning; the entry point's
// result is 0 for a warning.
unsigned int done(unsigned int rc) { return odbcmsg::isWarning(rc) ? 0u : rc; }

// Keeps the low 32 bits of the value. The copy goes through memcpy, so the application's buffer
// may stand on any byte. The length is reported even when out is null, which lets a caller ask for
// the size alone.
void put32(void* out, long& outLength, std::uint64_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  if (out != nullptr) std::memcpy(out, &v, 4);
  outLength = 4;
}

// The 8-byte counterpart of put32, for SQLULEN values, pointers and handles, with the same
// handling of a null buffer.
void put64(void* out, long& outLength, std::uint64_t value) {
  if (out != nullptr) std::memcpy(out, &value, 8);
  outLength = 8;
}

// Returns the stored address itself, not the data it points at.
void putPointer(void* out, long& outLength, const void* p) {
  put64(out, outLength, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)));
}

}  // namespace

// Starts the statement from the connection's defaults. The record has to be copied before the
// loop, because feedRequestState reads attrs. Naming SQL_ATTR_CONCURRENCY alone is enough for the
// cursor rules, since that case feeds concurrency, scrollability and sensitivity together.
void STATEMENT_INFO::applyConnectionDefaults() {
  attrs = connection->stmtDefaults;
  ard().bindType = connection->defaultBindType;
  for (int attribute : {SQL_ATTR_CONCURRENCY, SQL_ATTR_MAX_ROWS, SQL_ATTR_QUERY_TIMEOUT, 2118, 2459})
    feedRequestState(attribute);
}

// The requests read req and not attrs, so a changed attribute has to be carried over here to take
// effect. An attribute with no counterpart in req falls through to the default and changes
// nothing.
void STATEMENT_INFO::feedRequestState(int attribute) {
  switch (attribute) {
    case SQL_ATTR_CURSOR_SENSITIVITY:
    case SQL_ATTR_CURSOR_SCROLLABLE:
    case SQL_ATTR_CURSOR_TYPE:
    case SQL_ATTR_CONCURRENCY:
      // The cursor rules may change all four together.
      req.concurrency = attrs.concurrency;
      req.scrollable = attrs.cursorScrollable != 0;
      req.sensitivity = attrs.cursorSensitivity;
      break;
    case SQL_ATTR_MAX_ROWS:
      // The request field has 32 bits, so a larger limit is held at the maximum. A limit of
      // 5,000,000,000 becomes 4,294,967,295; a plain cast would wrap it to 705,032,704 and cut the
      // result short.
      req.maxRows = attrs.maxRows > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(attrs.maxRows);
      break;
    // The timeout goes to two places, the request state and the statement's own wait for a reply,
    // and both must hold the same number.
    case SQL_ATTR_QUERY_TIMEOUT: req.queryTimeout = replyWaitSeconds = attrs.queryTimeout; break;
    case 2118: req.prefetchSetting = option2118; break;
    case 2459: req.blockRowsAttribute = option2459; break;
    default: break;
  }
}

// Stores the value first and then refreshes the request state from what was stored. A warning
// counts as stored too, because the value in effect may differ from the one asked for. After an
// error the request state stays as it was.
unsigned int STATEMENT_INFO::setAttr(int attribute, void* value, long length, ERROR_LIST_INFO& errors) {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcattr.attrSetStmtAttr");
  odbcattrnames::traceAttribute(attribute);
  const unsigned int rc = setAttrValue(attribute, value, length, errors);
  if (rc == 0 || odbcmsg::isWarning(rc)) feedRequestState(attribute);
  return rc;
}

// Sends each attribute to the place that owns it: the attribute record, one of the descriptors, or
// a field of the statement. Messages go to the caller's list. Results from the record pass through
// done(), so a stored warning comes back as 0 and is seen only in the list.
unsigned int STATEMENT_INFO::setAttrValue(int attribute, void* value, long length, ERROR_LIST_INFO& errors) {
  (void)length;
  const std::uint64_t n = asNumber(value);
  // Static cursors are allowed unless bit 0x20 of the DEBUG keyword is set.
  const bool allowStatic = (settings().opt.DEBUG & 0x20u) == 0;
  // A lock cursor fetches one row at a time: a larger rowset stays refused.
  auto lockRowsetRefused = [&] {
    // The test uses the concurrency in effect at the time of the call. With SQL_CONCUR_LOCK a size
    // of 1 passes and a size of 2 is refused; with another concurrency the size is not limited
    // here.
    return attrs.concurrency == SQL_CONCUR_LOCK && n >= 2;
  };
  switch (attribute) {
    case SQL_ATTR_CURSOR_SENSITIVITY:
      // Records that the application asked for a sensitivity itself, whatever setCursorAttr then
      // answers.
      cursorSensitivitySet = true;
      return done(attrs.setCursorAttr(allowStatic, state, attribute, n, errors));
    case SQL_ATTR_CURSOR_SCROLLABLE:
    case SQL_ATTR_CURSOR_TYPE:
    case SQL_ATTR_CONCURRENCY:
      return done(attrs.setCursorAttr(allowStatic, state, attribute, n, errors));
    case SQL_ATTR_QUERY_TIMEOUT:
      // A QUERYTIMEOUT keyword of 0 turns the attribute off for the connection, so the application
      // gets an error and not a timeout that is silently ignored.
      if (settings().opt.QUERYTIMEOUT == 0) return refuse(errors, odbcmsg::kNotSupported);
      return done(attrs.setAttr(attribute, n, errors));
    case SQL_ATTR_MAX_ROWS:
    case SQL_ATTR_NOSCAN:
    case SQL_ATTR_MAX_LENGTH:
    case SQL_ATTR_KEYSET_SIZE:
      return done(attrs.setAttr(attribute, n, errors));
    case SQL_ROWSET_SIZE:
      // The refusal is posted as a warning, which done() turns into 0. The call therefore succeeds
      // with a diagnostic and the old rowset size stays in effect.
      if (lockRowsetRefused()) return done(refuse(errors, odbcmsg::warning(odbcmsg::kOptionValueChanged)));
      return done(attrs.setAttr(attribute, n, errors));
    case SQL_ATTR_ASYNC_ENABLE:
    case SQL_ATTR_SIMULATE_CURSOR:
    case SQL_ATTR_USE_BOOKMARKS:
    case SQL_GET_BOOKMARK:
    case SQL_ATTR_ROW_NUMBER:
    case SQL_ATTR_FETCH_BOOKMARK_PTR:
      return refuse(errors, odbcmsg::kNotSupported);
    case SQL_ATTR_ROW_BIND_TYPE:
      // Record number 0 goes with the descriptor's header fields. The result is returned without
      // done(), so a warning from setField would reach setAttr as it is.
      return ard().setField(0, SQL_DESC_BIND_TYPE, value, 0, errors);
    case SQL_ATTR_RETRIEVE_DATA:
      return 0;
    case SQL_ATTR_ENABLE_AUTO_IPD:
      // Automatic filling of the parameter descriptor cannot be switched off, which agrees with
      // the fixed 1 that getAttr reports.
      return n != 0 ? 0u : refuse(errors, odbcmsg::kNotSupported);
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
      return apd().setField(0, SQL_DESC_BIND_OFFSET_PTR, value, 0, errors);
    case SQL_ATTR_PARAM_BIND_TYPE:
      return apd().setField(0, SQL_DESC_BIND_TYPE, value, 0, errors);
    case SQL_ATTR_PARAM_OPERATION_PTR:
      return apd().setField(0, SQL_DESC_ARRAY_STATUS_PTR, value, 0, errors);
    case SQL_ATTR_PARAM_STATUS_PTR:
      // The status array and the processed count are written by the driver, so they belong to the
      // implementation parameter descriptor, while the operation array the application fills
      // belongs to the application's.
      return ipd().setField(0, SQL_DESC_ARRAY_STATUS_PTR, value, 0, errors);
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
      return ipd().setField(0, SQL_DESC_ROWS_PROCESSED_PTR, value, 0, errors);
    case SQL_ATTR_PARAMSET_SIZE:
      return apd().setField(0, SQL_DESC_ARRAY_SIZE, value, 0, errors);
    case SQL_ATTR_ROW_BIND_OFFSET_PTR:
      return ard().setField(0, SQL_DESC_BIND_OFFSET_PTR, value, 0, errors);
    case SQL_ATTR_ROW_OPERATION_PTR:
      return ard().setField(0, SQL_DESC_ARRAY_STATUS_PTR, value, 0, errors);
    case SQL_ATTR_ROW_STATUS_PTR:
      // The row status and rows-fetched pointers are kept on the statement, unlike their parameter
      // counterparts, and getAttr reads them back from there.
      rowStatusPtr = static_cast<SQLUSMALLINT*>(value);
      return 0;
    case SQL_ATTR_ROWS_FETCHED_PTR:
      rowsFetchedPtr = static_cast<SQLULEN*>(value);
      return 0;
    case SQL_ATTR_ROW_ARRAY_SIZE:
      // A rowset holds at least one row.
      if (n == 0) return refuse(errors, odbcmsg::kDescOtherConnection);
      // As with SQL_ROWSET_SIZE, a lock cursor keeps its old array size and the call ends with a
      // warning only.
      if (lockRowsetRefused()) return done(refuse(errors, odbcmsg::warning(odbcmsg::kOptionValueChanged)));
      return ard().setField(0, SQL_DESC_ARRAY_SIZE, value, 0, errors);
    case 2106:
      compression = n != 0 ? 1 : 0;
      return 0;
    case 2118:
      // Accepts 0, 1 and 2. The check runs on the full 64-bit number, before the cast below could
      // cut a large value down into the range.
      if (n > 2) return refuse(errors, odbcmsg::kInvalidNullPointer);
      option2118 = static_cast<std::uint32_t>(n);
      return 0;
    case 2147:
      // A code page without converters leaves the old ones in place: every
      // later conversion would fail otherwise.
      if (!setClientCodePage(static_cast<std::uint32_t>(n))) return refuse(errors, odbcmsg::kDescOtherConnection);
      // The conversions read clientCCSID, so it must follow the code page, and only once the
      // change has succeeded.
      clientCCSID = clientCodePage;
      return 0;
    case 2459:
      option2459 = static_cast<std::uint32_t>(n);
      return 0;
    // SQL_ATTR_IMP_ROW_DESC is not among these cases, so an attempt to set it ends in the default
    // refusal, although getAttr can return it.
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_IMP_PARAM_DESC:
      // A user descriptor is resolved by the entry point before this
      // statement's lock is taken; here only the way back to the implicit one.
      if (value != nullptr) return refuse(errors, odbcmsg::kInternalError);
      return attachDescriptor(attribute, nullptr, nullptr);
    case SQL_ATTR_METADATA_ID:
      metadataId = n != 0;
      return 0;
    default:
      return refuse(errors, odbcmsg::kNotSupported);
  }
}

// Posts its errors on the statement's own list, since it takes none from the caller. Each case
// picks the width the application's variable must have: put32 for 4-byte values, put64 for SQLULEN
// values and put32's wider kin for pointers.
unsigned int STATEMENT_INFO::getAttr(int attribute, void* out, long bufferLength, long& outLength) {
  (void)bufferLength;
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcattr.attrGetStmtAttr");
  switch (attribute) {
    case SQL_ATTR_CURSOR_SENSITIVITY: put32(out, outLength, attrs.cursorSensitivity); return 0;
    case SQL_ATTR_CURSOR_SCROLLABLE: put32(out, outLength, attrs.cursorScrollable); return 0;
    case SQL_ATTR_CURSOR_TYPE: put32(out, outLength, attrs.cursorType); return 0;
    case SQL_ATTR_CONCURRENCY: put32(out, outLength, attrs.concurrency); return 0;
    case SQL_ATTR_QUERY_TIMEOUT: put32(out, outLength, attrs.queryTimeout); return 0;
    case SQL_ATTR_NOSCAN: put32(out, outLength, attrs.noScan); return 0;
    // Returns the limit as it was set, not the copy in req that is held to 32 bits.
    case SQL_ATTR_MAX_ROWS: put64(out, outLength, attrs.maxRows); return 0;
    case SQL_ATTR_MAX_LENGTH: put64(out, outLength, attrs.maxLength); return 0;
    case SQL_ATTR_KEYSET_SIZE: put64(out, outLength, attrs.keysetSize); return 0;
    case SQL_ROWSET_SIZE: put64(out, outLength, attrs.rowsetSize); return 0;
    case SQL_ATTR_ASYNC_ENABLE:
    case SQL_ATTR_SIMULATE_CURSOR: put32(out, outLength, 0); return 0;
    case SQL_ATTR_RETRIEVE_DATA:
    case SQL_ATTR_ENABLE_AUTO_IPD: put32(out, outLength, 1); return 0;
    // SQLULEN values are written whole: a 4-byte write would leave the upper
    // half of the application's variable as it was.
    case SQL_ATTR_ROW_BIND_TYPE: put64(out, outLength, ard().bindType); return 0;
    case SQL_ATTR_ROW_NUMBER:
      // Only the fetched states, 6 and 7, have a current row. An open result that has not been
      // fetched from is state 5 and is refused.
      if (state < kFetched) return refuse(errList, odbcmsg::kInvalidCursorState);
      put64(out, outLength, currentRowNumber);
      return 0;
    case SQL_ATTR_PARAM_BIND_OFFSET_PTR: putPointer(out, outLength, apd().bindOffsetPtr); return 0;
    case SQL_ATTR_PARAM_BIND_TYPE: put64(out, outLength, apd().bindType); return 0;
    case SQL_ATTR_PARAM_OPERATION_PTR: putPointer(out, outLength, apd().arrayStatusPtr); return 0;
    case SQL_ATTR_PARAM_STATUS_PTR: putPointer(out, outLength, ipd().arrayStatusPtr); return 0;
    case SQL_ATTR_PARAMS_PROCESSED_PTR: putPointer(out, outLength, ipd().rowsProcessedPtr); return 0;
    case SQL_ATTR_PARAMSET_SIZE: put64(out, outLength, apd().arraySize); return 0;
    case SQL_ATTR_ROW_BIND_OFFSET_PTR: putPointer(out, outLength, ard().bindOffsetPtr); return 0;
    case SQL_ATTR_ROW_OPERATION_PTR: putPointer(out, outLength, ard().arrayStatusPtr); return 0;
    case SQL_ATTR_ROW_STATUS_PTR: putPointer(out, outLength, rowStatusPtr); return 0;
    case SQL_ATTR_ROWS_FETCHED_PTR: putPointer(out, outLength, rowsFetchedPtr); return 0;
    case SQL_ATTR_ROW_ARRAY_SIZE: put64(out, outLength, ard().arraySize); return 0;
    case 1014: put32(out, outLength, option1014); return 0;
    case 2106: put32(out, outLength, compression); return 0;
    case 2114: put32(out, outLength, option2114); return 0;
    case 2115: put32(out, outLength, flag2115 ? 1 : 0); return 0;
    case 2118: put32(out, outLength, option2118); return 0;
    case 2147: put32(out, outLength, clientCodePage); return 0;
    case 2459: put32(out, outLength, option2459); return 0;
    case SQL_ATTR_APP_ROW_DESC:
    case SQL_ATTR_APP_PARAM_DESC:
    case SQL_ATTR_IMP_ROW_DESC:
    case SQL_ATTR_IMP_PARAM_DESC:
      // The application gets the descriptor's handle value, not the object's address. currentDesc
      // picks the descriptor by the attribute code.
      put64(out, outLength, currentDesc(static_cast<std::uint32_t>(attribute)).handle);
      return 0;
    case SQL_ATTR_METADATA_ID: put32(out, outLength, metadataId ? 1 : 0); return 0;
    default:
      return refuse(errList, odbcmsg::kNotSupported);
  }
}
