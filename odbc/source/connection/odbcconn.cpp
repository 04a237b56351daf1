/*
 * Builds, resets and tears down a connection object, and hands out the request-parameter-block ids
 * its statements use. The ids live in a bitmap under its own lock: findRPB takes the lowest free
 * bit or extends the set, and freeRPB clears the bit for reuse. The set never shrinks.
 */
#include "connection/odbcconn.hpp"

#include "connection/odbcconn_diaghook.hpp"
#include "frame/odbcenv.hpp"
#include "connection/odbckwd.hpp"
#include "frame/odbctrcd.hpp"

// The base class is constructed before ownLock and errList, so it may only keep their addresses,
// not use them yet.
CONNECT_INFO::CONNECT_INFO(ENVIRONMENT_INFO* env)
    : odbcComm(kKindDbc, env, &ownLock, &errList),
      environment(env),
      errList(ERROR_LIST_INFO::kConnection, this, &ownLock, this, nullptr, this) {
  errList.odbcVersion3 = env->errList.odbcVersion3;
  odbcconn::installDiagnosticsHook(errList);
  rpbBits_.reserve(1);
  // Publishes the first copy, so settings() is never null.
  publishSettings();
}

// A connection freed while its host link is open (an internal one whose
// owner went) closes the link and releases its system object.
CONNECT_INFO::~CONNECT_INFO() {
  if (systemHandle != 0 || system != nullptr) commDisconnect();
}

// Id bitmap, cursor counter and statements stay untouched. Statements keep reading the old
// settings until publishSettings runs.
void CONNECT_INFO::resetDBCvars() {
  connState = kAllocated;
  hostVersion = 0;
  hostVersionUnknown = false;
  forgetCommitLevel();
  traceBits = 0;
  envVarAdded = false;
  connectTick = 0;
  reportHostSqlStates = false;
  userID.clear();
  unicodeSql = false;
  attributesSent = 0;
  attributesResetPending = 0;
  serverLevelChanged = 0;
  xaFlag = false;
  forgetWork();
  dataSourceName.clear();
  systemName.clear();
  libraryList.clear();
  defaultPackageLibraryFromConnString = false;
  opt = Options{};
  forgetNarrowCodeSet();
}

std::uint32_t CONNECT_INFO::nextCursorNumber() { return ++cursorCounter_; }

std::uint16_t CONNECT_INFO::findRPB() {
  std::lock_guard<std::mutex> guard(rpbLock_);
  for (std::size_t w = 0; w < rpbBits_.size(); ++w) {
    if (rpbBits_[w] == ~std::uint64_t{0}) continue;
    for (std::size_t b = 0; b < 64; ++b) {
      const std::size_t index = w * 64 + b;
      // Bits past rpbSize_ are zero but were never handed out; the growth path below claims them.
      if (index >= rpbSize_) break;
      if (!(rpbBits_[w] >> b & 1)) {
        rpbBits_[w] |= std::uint64_t{1} << b;
        ++rpbUsed_;
        return static_cast<std::uint16_t>(index + kFirstRpb);
      }
    }
  }
  // The last index, 32764, gives id 32766.
  if (rpbSize_ >= kMaxRpbIds) {
    if (odbctrace::on()) {
      PiSvTrcData::ScopedRecord record(dTraceODBC);
      record << "Warning:  Out of RPB IDs!" << std::endl;
    }
    return 0;
  }
  const std::size_t index = rpbSize_;
  if (index / 64 >= rpbBits_.size()) {
    try {
      // Doubles the words, but at least enough for index: 0 words become 1, then index 64 makes 2
      // and index 128 makes 4.
      const std::size_t words = rpbBits_.size() * 2 > index / 64 + 1 ? rpbBits_.size() * 2 : index / 64 + 1;
      rpbBits_.resize(words, 0);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  // Reached only once the word exists, so a failed allocation leaves the set and its counts
  // unchanged.
  rpbBits_[index / 64] |= std::uint64_t{1} << (index % 64);
  ++rpbSize_;
  ++rpbUsed_;
  return static_cast<std::uint16_t>(index + kFirstRpb);
}

void CONNECT_INFO::freeRPB(std::uint16_t id) {
  std::lock_guard<std::mutex> guard(rpbLock_);
  auto warn = [](auto&&... parts) {
    if (!odbctrace::on()) return;
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    (record << ... << parts);
    record << std::endl;
  };
  if (id < kFirstRpb) {
    warn("WARNING:  Invalid RBP being freed: ", toDec(id));
    return;
  }
  const std::size_t index = id - kFirstRpb;
  if (index >= rpbSize_) {
    warn("WARNING:  Invalid RBP being freed: ", toDec(id), " max is ", toDec(rpbSize_ + kFirstRpb));
    return;
  }
  std::uint64_t& word = rpbBits_[index / 64];
  const std::uint64_t bit = std::uint64_t{1} << (index % 64);
  // Without this check a second free would lower rpbUsed_ twice for one id.
  if (!(word & bit)) {
    warn("WARNING:  RBP ", toDec(id), " already freed!");
    return;
  }
  word &= ~bit;
  --rpbUsed_;
}

std::size_t CONNECT_INFO::rpbIdsInUse() const {
  std::lock_guard<std::mutex> guard(rpbLock_);
  return rpbUsed_;
}
