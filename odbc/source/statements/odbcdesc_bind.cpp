// A statement's descriptors: the current descriptor of each role, attaching
// an application's own descriptor, and binding a parameter.
#include <mutex>

#include "connection/odbcconn.hpp"
#include "conversions/odbcconv.hpp"
#include "conversions/odbcconv_types.hpp"
#include "statements/odbcdesc.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcstmt.hpp"
#include "frame/odbctrcd.hpp"

namespace {

bool isRole(std::uint32_t attribute) {
  return attribute >= DESCRIPTOR_INFO::kAppRow && attribute <= DESCRIPTOR_INFO::kImpParam;
}

// Sets the statement's diagnostic row and column back when a call ends.
struct CurrentColumnReset {
  STATEMENT_INFO& statement;
  ~CurrentColumnReset() {
    statement.currentRow = STATEMENT_INFO::kNone;
    statement.currentColumn = STATEMENT_INFO::kNone;
  }
};

}  // namespace

DESCRIPTOR_INFO& STATEMENT_INFO::implicitDesc(std::uint32_t attribute) {
  switch (attribute) {
    case DESCRIPTOR_INFO::kAppRow: return appRowDesc;
    case DESCRIPTOR_INFO::kAppParam: return appParamDesc;
    case DESCRIPTOR_INFO::kImpRow: return impRowDesc;
    default: return impParamDesc;
  }
}

DESCRIPTOR_INFO& STATEMENT_INFO::currentDesc(std::uint32_t attribute) {
  if (!isRole(attribute)) attribute = DESCRIPTOR_INFO::kAppRow;
  DESCRIPTOR_INFO*& slot = current_[attribute - DESCRIPTOR_INFO::kAppRow];
  if (slot->allocType == DESCRIPTOR_INFO::kAllocUser &&
      static_cast<DESCRIPTOR_INFO_USER*>(slot)->freed.load(std::memory_order_acquire)) {
    odbcdesc::releaseAttached(slot);
    slot = &implicitDesc(attribute);
  }
  return *slot;
}

unsigned int STATEMENT_INFO::attachDescriptor(int attribute, void* descHandle, DESCRIPTOR_INFO* resolved) {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcdesc.attachDescriptor");
  const auto role = static_cast<std::uint32_t>(attribute);
  if (role != DESCRIPTOR_INFO::kAppRow && role != DESCRIPTOR_INFO::kAppParam && role != DESCRIPTOR_INFO::kImpParam) {
    return errList.fail(odbcmsg::kInvalidAttribute);
  }
  DESCRIPTOR_INFO*& slot = current_[role - DESCRIPTOR_INFO::kAppRow];
  DESCRIPTOR_INFO* previous = slot;
  if (descHandle == nullptr) {
    slot = &implicitDesc(role);
    if (previous->allocType == DESCRIPTOR_INFO::kAllocUser) odbcdesc::releaseAttached(previous);
    return 0;
  }
  if (resolved == nullptr) return static_cast<unsigned int>(SQL_INVALID_HANDLE);
  // Connection, statement and allocation type never change after creation:
  // they are read without the descriptor's lock, so no other statement's
  // lock is ever taken here.
  if (resolved->connection != connection) {
    return errList.fail(odbcmsg::kDescOtherConnection);
  }
  if (resolved->allocType == DESCRIPTOR_INFO::kAllocAuto && resolved != &implicitDesc(role)) {
    return errList.fail(odbcmsg::kImplicitDescriptorFreed);
  }
  if (role == DESCRIPTOR_INFO::kImpParam && state >= kPrepared) {
    return errList.fail(odbcmsg::kDescIpdAfterPrepare);
  }
  if (resolved->allocType == DESCRIPTOR_INFO::kAllocUser) {
    // Statement before user descriptor: the one lock order.
    std::lock_guard<odbcRecursiveLock> held(*resolved->lock);
    if (static_cast<DESCRIPTOR_INFO_USER*>(resolved)->freed.load(std::memory_order_acquire)) {
      return static_cast<unsigned int>(SQL_INVALID_HANDLE);
    }
    resolved->descKind = role;
    if (resolved != previous) odbcdesc::holdAttached(resolved);
  }
  slot = resolved;
  if (previous != resolved && previous->allocType == DESCRIPTOR_INFO::kAllocUser) odbcdesc::releaseAttached(previous);
  return 0;
}

unsigned int STATEMENT_INFO::bindParam(unsigned int parameter, int ioType, int cType, int sqlType,
                                       unsigned long columnSize, int decimalDigits, void* data, long bufferLength,
                                       long* strLenOrInd) {
  PiSvDTrace trace(dTraceODBC, PiSvDTrace::None, nullptr, "odbcdesc.bindParam");
  (void)decimalDigits;  // the implementation record keeps no digits of its own
  CurrentColumnReset reset{*this};
  auto fail = [&](unsigned int id) {
    currentColumn = parameter;
    return errList.fail(id);
  };
  // Record 0 is the bookmark record; parameters count from 1.
  if (parameter == 0) return fail(odbcmsg::kInvalidRecordNumber);
  if (sqlType == SQL_DATE || sqlType == SQL_TIME || sqlType == SQL_TIMESTAMP) sqlType += 82;
  if (odbcconv::internalSQLtype(static_cast<std::int16_t>(sqlType)) == 0) return fail(odbcmsg::kInvalidSqlDataType);
  if (cType == SQL_C_DEFAULT) {
    cType = odbcconv::getDefaultCType(static_cast<std::int16_t>(sqlType), false, settings().opt.DATETIMETOCHAR);
  }
  if (cType == SQL_DATE || cType == SQL_TIME || cType == SQL_TIMESTAMP) cType += 82;
  if (internalCtype(static_cast<std::int16_t>(cType)) == 0) return fail(odbcmsg::kInvalidCType);
  if (ioType != SQL_PARAM_INPUT && ioType != SQL_PARAM_INPUT_OUTPUT && ioType != SQL_PARAM_OUTPUT) {
    return fail(odbcmsg::kInvalidParameterType);
  }
  DESCRIPTOR_INFO& app = apd();
  DESCRIPTOR_INFO& imp = ipd();
  for (DESCRIPTOR_INFO* d : {&app, &imp}) {
    if (d->records.count < parameter) {
      const unsigned int rc = d->records.atLeast(parameter, errList);
      if (rc != 0) return rc;
    }
  }
  COLUMN_INFO& a = app.records[parameter];
  COLUMN_INFO& i = imp.records[parameter];
  if (a.type != cType || i.type != sqlType) {
    a.type = static_cast<std::int16_t>(cType);
    paramFormatSent = false;
  }
  setDefaultSizes(a);
  a.dataPtr = data;
  a.columnLength = columnSize;
  a.iOctetLength_ = bufferLength;
  a.octetLengthPtr = reinterpret_cast<SQLLEN*>(strLenOrInd);
  a.indicatorPtr = reinterpret_cast<SQLLEN*>(strLenOrInd);
  a.parameterType = static_cast<std::uint16_t>(ioType);
  a.ccsid = static_cast<std::uint16_t>(cType == SQL_C_WCHAR ? 1202 : clientCodePage);
  a.flags |= COLUMN_INFO::kBound;
  a.fOctetLenSetByDriver_ = 0;
  a.ulDataLen_ = 0;
  i.type = static_cast<std::int16_t>(sqlType);
  i.dataPtr = data;
  i.columnLength = static_cast<std::uint64_t>(bufferLength);
  i.iOctetLength_ = bufferLength;
  i.octetLengthPtr = reinterpret_cast<SQLLEN*>(strLenOrInd);
  i.indicatorPtr = reinterpret_cast<SQLLEN*>(strLenOrInd);
  return 0;
}
