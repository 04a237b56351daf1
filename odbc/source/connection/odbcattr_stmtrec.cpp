// The cursor rules and limits of STATEMENT_ATTRIBUTES: every set leaves type,
// concurrency, sensitivity and scrollability describing one cursor the host
// can open.
#include <sqlext.h>

#include "frame/odbcerr.hpp"
#include "frame/odbcmsgids.hpp"
#include "connection/odbcstmtattr.hpp"
#include "frame/odbctrcd.hpp"

namespace {

// Posts the warning form of the id and returns what fail gives back, so a setter can keep a
// substitute value and still tell the application about it.
unsigned int changed(ERROR_LIST_INFO& errors) {
  const unsigned int id = odbcmsg::warning(odbcmsg::kOptionValueChanged);
  return errors.fail(id);
}

unsigned int refuse(ERROR_LIST_INFO& errors, unsigned int id) {
  return errors.fail(id);
}

}  // namespace

// Sensitivity and scrollability are handled before the state checks, so they are taken in any
// state; only type and concurrency can be refused. Sensitivity is kept as 0 unspecified, 1
// insensitive, 2 sensitive.
unsigned int STATEMENT_ATTRIBUTES::setCursorAttr(bool allowStatic, unsigned int state, int attribute,
                                                 std::uint64_t value, ERROR_LIST_INFO& errors) {
  switch (attribute) {
    case SQL_ATTR_CURSOR_SENSITIVITY:
      if (value == SQL_UNSPECIFIED) {
        cursorSensitivity = 0;
      } else if (value == SQL_INSENSITIVE) {
        cursorSensitivity = 1;
        concurrency = SQL_CONCUR_READ_ONLY;
        // Without static cursors, a scrollable insensitive cursor becomes dynamic and a
        // non-scrollable one gets 0, which is SQL_CURSOR_FORWARD_ONLY.
        cursorType = allowStatic ? SQL_CURSOR_STATIC : cursorScrollable != 0 ? SQL_CURSOR_DYNAMIC : 0;
      } else if (value == SQL_SENSITIVE) {
        cursorSensitivity = 2;
        cursorType = SQL_CURSOR_DYNAMIC;
        concurrency = SQL_CONCUR_LOCK;
      }
      return 0;
    case SQL_ATTR_CURSOR_SCROLLABLE:
      cursorScrollable = value == SQL_SCROLLABLE ? 1 : 0;
      cursorType = value == SQL_SCROLLABLE ? SQL_CURSOR_DYNAMIC : SQL_CURSOR_FORWARD_ONLY;
      return 0;
    case SQL_ATTR_CURSOR_TYPE:
    case SQL_ATTR_CONCURRENCY:
      break;
    default:
      return 0;
  }
  // Both refusals come before any member is written, so a refused set leaves the record as it was.
  // States 0 to 2 pass.
  if (state >= 5) return refuse(errors, odbcmsg::kInvalidCursorState);
  if (state == 3 || state == 4) return refuse(errors, odbcmsg::kAttributeCannotBeSetNow);
  // Used by the keyset and dynamic cases: under SQL_CONCUR_READ_ONLY they store 1, under
  // SQL_CONCUR_LOCK 2.
  const std::uint32_t sensitiveUnlessReadOnly = concurrency == SQL_CONCUR_READ_ONLY ? 1 : 2;
  if (attribute == SQL_ATTR_CURSOR_TYPE) {
    switch (value) {
      case SQL_CURSOR_FORWARD_ONLY:
        cursorScrollable = 0;
        cursorType = SQL_CURSOR_FORWARD_ONLY;
        return 0;
      case SQL_CURSOR_KEYSET_DRIVEN:
        cursorScrollable = 1;
        // A keyset cursor is never stored: static or dynamic takes its place, hence the warning.
        cursorType = allowStatic ? SQL_CURSOR_STATIC : SQL_CURSOR_DYNAMIC;
        cursorSensitivity = sensitiveUnlessReadOnly;
        return changed(errors);
      case SQL_CURSOR_STATIC:
        if (allowStatic) {
          concurrency = SQL_CONCUR_READ_ONLY;
          cursorScrollable = 1;
          cursorSensitivity = 1;
          cursorType = SQL_CURSOR_STATIC;
          return 0;
        }
        [[fallthrough]];
      case SQL_CURSOR_DYNAMIC:
        cursorScrollable = 1;
        cursorType = SQL_CURSOR_DYNAMIC;
        cursorSensitivity = sensitiveUnlessReadOnly;
        return 0;
      default:
        return 0;
    }
  }
  switch (value) {
    case SQL_CONCUR_READ_ONLY:
      concurrency = SQL_CONCUR_READ_ONLY;
      cursorSensitivity = 2;
      return 0;
    case SQL_CONCUR_LOCK:
      concurrency = SQL_CONCUR_LOCK;
      cursorSensitivity = 0;
      // The static type is set together with read-only concurrency, so asking for locks moves it
      // to dynamic.
      if (cursorType == SQL_CURSOR_STATIC) cursorType = SQL_CURSOR_DYNAMIC;
      return 0;
    case SQL_CONCUR_ROWVER:
    case SQL_CONCUR_VALUES:
      // Optimistic concurrency is replaced by locking, and the application is warned.
      concurrency = SQL_CONCUR_LOCK;
      cursorSensitivity = 0;
      return changed(errors);
    default:
      return 0;
  }
}

// An attribute with no case here returns 0 and changes nothing.
unsigned int STATEMENT_ATTRIBUTES::setAttr(int attribute, std::uint64_t value, ERROR_LIST_INFO& errors) {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcattr.STATEMENT_ATTRIBUTES::setAttr");
  switch (attribute) {
    case SQL_ATTR_QUERY_TIMEOUT:
      queryTimeout = static_cast<std::uint32_t>(value);
      return 0;
    case SQL_ATTR_MAX_ROWS:
      // The limit must fit 32 bits: 0xFFFFFFFF is kept as given, 0x100000000 is stored as
      // 0xFFFFFFFF with the warning.
      if (value > 0xFFFFFFFFu) {
        maxRows = 0xFFFFFFFFu;
        return changed(errors);
      }
      maxRows = value;
      return 0;
    case SQL_ATTR_NOSCAN:
      noScan = static_cast<std::uint32_t>(value);
      return 0;
    case SQL_ATTR_MAX_LENGTH:
      if (value >= 0x80000000u) {
        maxLength = 0x7FFFFFFF;
        return changed(errors);
      }
      maxLength = value;
      return 0;
    case SQL_ATTR_KEYSET_SIZE:
      // The requested size is ignored; the keyset takes the current rowset size.
      keysetSize = rowsetSize;
      return changed(errors);
    case SQL_ROWSET_SIZE:
      // Saved before the range check, so a capped set records it too: from 10, a request for 40000
      // leaves 10 here and 32767 as the rowset size.
      previousRowsetSize = rowsetSize;
      if (value >= 32768) {
        rowsetSize = 32767;
        return changed(errors);
      }
      rowsetSize = value;
      return 0;
    default:
      return 0;
  }
}
