// SQLAllocHandle and SQLFreeHandle. Both lock their objects as every call
// does, parent before child, and take the handle-table lock only while the
// table changes (never while they wait for an object), so a busy handle
// holds up the calls on its own family and no other.
#include <mutex>

#include "api/odbc_cancel.hpp"
#include "frame/odbc_boundary.hpp"
#include "frame/odbc_entry.hpp"
#include "handles/odbcalloc.hpp"
#include "frame/odbcapi.hpp"
#include "handles/odbcdefines.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"

namespace odbcapi {
namespace {

// The kind of input handle a new handle of this type is made on.
odbcKind parentKindFor(SQLSMALLINT handleType) {
  switch (handleType) {
    case SQL_HANDLE_DBC: return kKindEnv;
    case SQL_HANDLE_STMT:
    case SQL_HANDLE_DESC: return kKindDbc;
    default: return kKindNone;  // any kind of input handle takes the HY092
  }
}

// A statement may be cancelled from a signal handler, which only notes the
// cancel for the driver's own thread to make. A thread that cannot start
// does not keep the statement from being made: such a cancel then answers
// SQL_ERROR, and the next statement tries again.
void startNotedCancels() noexcept {
  try {
    odbcnoted::start();
  } catch (const std::exception& e) {
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "the thread of noted cancels did not start: " << e.what() << std::endl;
    }
  }
}

unsigned int allocOn(odbcObject& parent, SQLSMALLINT handleType, SQLHANDLE* output) {
  ERROR_LIST_INFO& list = *parent.diagnostics;
  if (parentKindFor(handleType) == kKindNone) {
    return list.fail(odbcmsg::kInvalidAttribute);
  }
  if (output == nullptr) {
    return list.fail(odbcmsg::kInvalidNullPointer);
  }
  // Statements and descriptors live on an open connection only: its
  // disconnect frees them, and nothing they do works without it.
  if (handleType != SQL_HANDLE_DBC && static_cast<CONNECT_INFO&>(parent).connState != CONNECT_INFO::kConnected) {
    return list.fail(odbcmsg::kConnectionNotOpen);
  }
  switch (handleType) {
    case SQL_HANDLE_DBC: return odbchandles::allocConnect(static_cast<ENVIRONMENT_INFO&>(parent), output);
    case SQL_HANDLE_STMT:
      startNotedCancels();
      return odbchandles::allocStmt(static_cast<CONNECT_INFO&>(parent), output);
    default: return odbchandles::allocDesc(static_cast<CONNECT_INFO&>(parent), output);
  }
}

// Whether the object still has children the application must free first.
bool hasChildren(const odbcObject& object) {
  switch (object.kind) {
    case kKindEnv: return !static_cast<const ENVIRONMENT_INFO&>(object).connections.empty();
    case kKindDbc: {
      const auto& conn = static_cast<const CONNECT_INFO&>(object);
      return !conn.statements.empty() || !conn.descriptors.empty();
    }
    default: return false;
  }
}

}  // namespace

SQLRETURN SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE inputHandle, SQLHANDLE* outputHandle) noexcept {
  static const char* const kName = "odbcapi.SQLAllocHandle";
  if (outputHandle != nullptr) *outputHandle = SQL_NULL_HANDLE;
  if (handleType != SQL_HANDLE_ENV) {
    // The parent's lock keeps its list of children; the new handles take
    // their slots under the table lock (handles/odbcalloc.cpp).
    return odbcentry::call(kName, inputHandle, parentKindFor(handleType), [&](odbcObject& parent) {
      return allocOn(parent, handleType, outputHandle);
    });
  }
  // An environment is made on no handle.
  return odbcboundary::guarded(kName, SQL_NULL_HANDLE, kKindNone, [&] {
    SQLRETURN rc = SQL_SUCCESS;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::Short, &rc, kName);
    odbcboundary::seam(kName);
    return rc = (outputHandle != nullptr && allocEnv(outputHandle) == 0) ? SQL_SUCCESS : SQL_ERROR;
  });
}

SQLRETURN SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle) noexcept {
  static const char* const kName = "odbcapi.SQLFreeHandle";
  const odbcKind kind = kindOfHandleType(handleType);
  return odbcboundary::guarded(kName, handle, kind, [&] {
    SQLRETURN rc = SQL_SUCCESS;
    PiSvDTrace trace(dTraceODBC, PiSvDTrace::Short, &rc, kName);
    if (kind == kKindNone) return rc = SQL_INVALID_HANDLE;
    odbcObject* object = htoobj::reference(handleValue(handle), kind);
    if (object == nullptr) return rc = SQL_INVALID_HANDLE;
    // Calls in progress on the parent and on the object finish first; the
    // parent's lock is taken before the object's, as everywhere, and kept:
    // the parent's list of children changes under it. The reference is let
    // go last, after every lock: a statement's last one closes it on the
    // host.
    struct Hold {
      odbcObject* object;
      bool locked = false;
      odbcRecursiveLock* parentLock = nullptr;
      ~Hold() {
        if (locked) object->lock->unlock();
        if (parentLock != nullptr) parentLock->unlock();
        odbcObject::release(object);
      }
    } hold{object};
    if (object->parent != nullptr) {
      object->parent->lock->lock();
      hold.parentLock = object->parent->lock;
    }
    object->lock->lock();
    hold.locked = true;
    // Another thread may have freed it while this one waited.
    if (!htoobj::stillResolves(handleValue(handle), object)) return rc = SQL_INVALID_HANDLE;
    ERROR_LIST_INFO& list = *object->diagnostics;
    if (list.flags & ERROR_LIST_INFO::kRecords) list.yesclear();
    odbcboundary::seam(kName);
    if (hasChildren(*object)) {
      list.vstoreError(odbcmsg::kFunctionSequence);
      return rc = SQL_ERROR;
    }
    if (object->kind == kKindDesc &&
        static_cast<DESCRIPTOR_INFO*>(object)->allocType != DESCRIPTOR_INFO::kAllocUser) {
      // A statement's own descriptor goes with the statement.
      list.vstoreError(odbcmsg::kImplicitDescriptorFreed);
      return rc = SQL_ERROR;
    }
    // The handles leave the table under its lock. The creation reference
    // dropped there is never the last (this call holds one), so nothing is
    // destroyed or sent to the host under it.
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    switch (object->kind) {
      case kKindEnv:
        htoobj::free(object->handle);
        odbcObject::dropCreationReference(object);
        break;
      case kKindDbc: {
        auto* conn = static_cast<CONNECT_INFO*>(object);
        odbchandles::freeDbcHandle(*conn->environment, conn);
        break;
      }
      case kKindStmt: {
        auto* stmt = static_cast<STATEMENT_INFO*>(object);
        stmt->connection->freeStmtHandle(stmt);
        break;
      }
      case kKindDesc: {
        auto* user = static_cast<DESCRIPTOR_INFO_USER*>(object);
        odbchandles::freeDescHandle(*user->connection, user);
        break;
      }
      default:
        return rc = SQL_INVALID_HANDLE;
    }
    return rc = SQL_SUCCESS;
  });
}

}  // namespace odbcapi
