// A statement's descriptors: the current descriptor of each role, attaching
// an application's own descriptor, and binding a parameter.
#include <algorithm>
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
    noteUserSlots();
  }
  return *slot;
}

namespace {

// At most four: an insertion sort.
void sortByLock(DESCRIPTOR_INFO_USER** first, DESCRIPTOR_INFO_USER** last) {
  for (DESCRIPTOR_INFO_USER** i = first; i != last; ++i) {
    for (DESCRIPTOR_INFO_USER** j = i; j != first && lockTakenBefore(**j, **(j - 1)); --j) std::swap(*j, *(j - 1));
  }
}

}  // namespace

void STATEMENT_INFO::noteUserSlots() noexcept {
  userSlots_ = 0;
  for (unsigned n = 0; n < 4; ++n) {
    if (current_[n]->allocType == DESCRIPTOR_INFO::kAllocUser) userSlots_ |= static_cast<std::uint8_t>(1u << n);
  }
}

bool STATEMENT_INFO::holds(const DESCRIPTOR_INFO* descriptor) const noexcept {
  return std::find(held_, held_ + heldCount_, descriptor) != held_ + heldCount_;
}

bool STATEMENT_INFO::waitForDescriptor(odbcRecursiveLock& descriptorLock) noexcept {
  const RequestWatch::Waker waker{[](void* what) { static_cast<odbcRecursiveLock*>(what)->nudge(); }, &descriptorLock};
  switch (requestWatch.waitBegins(waker)) {
    case RequestWatch::Wait::kPlain:
      descriptorLock.lock();
      return true;
    case RequestWatch::Wait::kCancelled: return false;
    case RequestWatch::Wait::kWatched: break;
  }
  if (!descriptorLock.lock_unless([this] { return !requestWatch.waitGoesOn(); })) return false;
  requestWatch.waitEnds();
  return true;
}

bool STATEMENT_INFO::holdDescriptors(bool wait) noexcept {
  DESCRIPTOR_INFO_USER* users[4];
  unsigned count = 0;
  for (DESCRIPTOR_INFO* d : current_) {
    if (d->allocType != DESCRIPTOR_INFO::kAllocUser) continue;
    auto* user = static_cast<DESCRIPTOR_INFO_USER*>(d);
    if (std::find(users, users + count, user) == users + count) users[count++] = user;
  }
  if (count == 0) return true;
  sortByLock(users, users + count);
  // The call's own reference first: one freed by another thread while this
  // one waits for its lock stays in memory until the call lets it go.
  for (unsigned n = 0; n < count; ++n) odbcdesc::holdAttached(users[n]);
  unsigned locked = 0;
  for (; locked < count; ++locked) {
    if (users[locked]->ownLock.try_lock()) continue;
    // Behind another statement's call: a cancel of this one's call ends the
    // wait (nothing is held then, and the call answers HY008).
    if (!wait || !waitForDescriptor(users[locked]->ownLock)) break;
  }
  if (locked < count) {
    while (locked > 0) users[--locked]->ownLock.unlock();
    for (unsigned n = 0; n < count; ++n) odbcdesc::releaseAttached(users[n]);
    return false;
  }
  for (unsigned n = 0; n < count; ++n) {
    DESCRIPTOR_INFO_USER* user = users[n];
    if (!user->freed.load(std::memory_order_acquire)) {
      held_[heldCount_++] = user;
      continue;
    }
    // Freed by the application: nothing of this call points into it yet.
    user->ownLock.unlock();
    for (std::uint32_t role = DESCRIPTOR_INFO::kAppRow; role <= DESCRIPTOR_INFO::kImpParam; ++role) {
      DESCRIPTOR_INFO*& slot = current_[role - DESCRIPTOR_INFO::kAppRow];
      if (slot != user) continue;
      slot = &implicitDesc(role);
      noteUserSlots();
      odbcdesc::releaseAttached(user);
    }
    odbcdesc::releaseAttached(user);  // the call's, perhaps the last
  }
  return true;
}

void STATEMENT_INFO::holdAlso(DESCRIPTOR_INFO_USER* extra) noexcept {
  if (holds(extra)) return;
  // Locks of one rank go by address: those held after the new one are let
  // go and taken again behind it. Nothing of the call points into them
  // while they are let go (the caller is no fetch or execute); one freed
  // meanwhile stays held by the call's reference, and the statement's next
  // call lets it go.
  odbcdesc::holdAttached(extra);
  for (unsigned n = heldCount_; n-- > 0;) held_[n]->ownLock.unlock();
  held_[heldCount_++] = extra;
  sortByLock(held_, held_ + heldCount_);
  for (unsigned n = 0; n < heldCount_; ++n) held_[n]->ownLock.lock();
}

void STATEMENT_INFO::letDescriptorsGo() noexcept {
  for (unsigned n = heldCount_; n-- > 0;) held_[n]->ownLock.unlock();
  // The references go once every lock is back: one may be the last.
  while (heldCount_ > 0) {
    DESCRIPTOR_INFO_USER* user = held_[--heldCount_];
    held_[heldCount_] = nullptr;
    odbcdesc::releaseAttached(user);
  }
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
    noteUserSlots();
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
    // Statement before user descriptor: the one lock order. The call holds
    // it to its end, as it holds those attached already.
    auto* user = static_cast<DESCRIPTOR_INFO_USER*>(resolved);
    std::unique_lock<odbcRecursiveLock> forTheAttach;
    if (callDepth_ > 0 && (holds(user) || heldCount_ < sizeof held_ / sizeof held_[0])) {
      holdAlso(user);
    } else {
      forTheAttach = std::unique_lock<odbcRecursiveLock>(user->ownLock);
    }
    if (user->freed.load(std::memory_order_acquire)) return static_cast<unsigned int>(SQL_INVALID_HANDLE);
    resolved->descKind = role;
    if (resolved != previous) odbcdesc::holdAttached(resolved);
  }
  slot = resolved;
  noteUserSlots();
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
  i.type = static_cast<std::int16_t>(sqlType);
  i.dataPtr = data;
  i.columnLength = static_cast<std::uint64_t>(bufferLength);
  i.iOctetLength_ = bufferLength;
  i.octetLengthPtr = reinterpret_cast<SQLLEN*>(strLenOrInd);
  i.indicatorPtr = reinterpret_cast<SQLLEN*>(strLenOrInd);
  return 0;
}
