/*
 * Collects one record's text under the object's recursive lock and hands it to the queue that
 * whichQueue() names. Each append takes one more hold and keeps it, so other threads wait until
 * the record is written or abandoned. The hold count and the text change only while the mutex is
 * held; the owner ID is atomic because abandonRecord() reads it without the lock.
 */
#include "base/trace/PiSvPWSData.hpp"

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/util/winapi.hpp"
#include "platform/c_library_locks.hpp"
#include "platform/thread_id.hpp"

PiSvPWSData::PiSvPWSData(const char*, const char* component) { copyComponentID(componentID_, component); }

// Only the component name is copied: the new object starts with no text, no holds and its own
// mutex.
PiSvPWSData::PiSvPWSData(const PiSvPWSData& other) { copyComponentID(componentID_, other.componentID_); }

PiSvPWSData& PiSvPWSData::operator=(const PiSvPWSData& other) {
  if (this != &other) copyComponentID(componentID_, other.componentID_);
  return *this;
}

PiSvPWSData::~PiSvPWSData() = default;

bool PiSvPWSData::operator==(const PiSvPWSData& other) const {
  return std::strcmp(componentID_, other.componentID_) == 0 && dataBuffer() == other.dataBuffer();
}

void PiSvPWSData::setComponentID(const char* component) {
  if (component != nullptr) copyComponentID(componentID_, component);
}

void PiSvPWSData::lock() {
  mutex_.lock();
  // Only the first hold stores the owner; nested holds of the same thread just raise the count.
  if (holds_++ == 0) owner_.store(tqz::platform::currentThreadId(), std::memory_order_relaxed);
}

void PiSvPWSData::unlock() {
  // Count and owner are reset while the mutex is still held, since the last mutex_.unlock() lets
  // another thread in to set its own. A trace record built from two appends has four holds here:
  // two appends, the prefix and write().
  std::uint64_t n = holds_;
  if (n == 0) return;
  holds_ = 0;
  owner_.store(0, std::memory_order_relaxed);
  while (n-- > 0) mutex_.unlock();
}

void PiSvPWSData::abandonRecord() {
  // Only the holder can have stored its own ID, so this test needs no lock.
  if (owner_.load(std::memory_order_relaxed) != tqz::platform::currentThreadId()) return;
  // The text goes before the lock does, or the next holder would append to the leftovers.
  if (data_) data_->clear();
  unlock();
}

void PiSvPWSData::setDataBuffer(const char* text, std::size_t length) {
  // An append that adds nothing returns before locking, so it leaves no hold behind.
  if (active_ == 0 || text == nullptr || length == 0) return;
  lock();
  if (!data_) data_ = std::make_unique<PiNlString>();
  data_->append(text, length);
}

void PiSvPWSData::setDataBufferPrepend(const PiNlString& prefix) {
  if (active_ == 0) return;
  lock();
  if (!data_) data_ = std::make_unique<PiNlString>();
  data_->insert(0, prefix);
}

PiNlString PiSvPWSData::dataBuffer() const { return data_ ? *data_ : PiNlString(); }

void PiSvPWSData::write() {
  lock();
  if (active_ != 0 && data_ && !data_->empty()) {
    PiSvRuntimeConfig::write(static_cast<PiSvRuntimeConfig::QueueType>(whichQueue()), data_->data(), data_->size());
    // The string object stays allocated for the next record.
    data_->clear();
  }
  unlock();
}

void PiSvPWSData::setTimeStamp() {
  struct timeval now;
  ::gettimeofday(&now, nullptr);
  stampSeconds_ = now.tv_sec;
  stampMicros_ = now.tv_usec;
}

PiNlString PiSvPWSData::getDate() const {
  time_t seconds = static_cast<time_t>(stampSeconds_);
  struct tm local;
  {
    // The inner block releases the time zone lock as soon as localtime_r is done.
    tqz::platform::CLibraryHold zone(tqz::platform::CLibraryLock::kTimeZone);
    ::localtime_r(&seconds, &local);
  }
  char text[32];
  std::size_t n = std::strftime(text, sizeof text, "%F", &local);
  return PiNlString(text, n);
}

PiNlString PiSvPWSData::getTime() const {
  time_t seconds = static_cast<time_t>(stampSeconds_);
  struct tm local;
  {
    tqz::platform::CLibraryHold zone(tqz::platform::CLibraryLock::kTimeZone);
    ::localtime_r(&seconds, &local);
  }
  char text[48];
  std::size_t n = std::strftime(text, sizeof text, "%T.", &local);
  // Continues at the terminating null that strftime left after the dot. Microseconds are cut, not
  // rounded: 45678 / 1000 gives 45, printed as "045".
  std::snprintf(text + n, sizeof text - n, "%.3u", static_cast<unsigned>(stampMicros_ / 1000));
  return PiNlString(text);
}

PiNlString PiSvPWSData::createHeader() {
  // Stamped once, so that date and time come from the same instant even around midnight.
  setTimeStamp();
  PiNlString header;
  const PiSvRuntimeConfig::TRC_CFG& q = PiSvRuntimeConfig::queues()[whichQueue()];
  header += getDate();
  header += ';';
  if (q.UseTicks != 0) {
    header += std::to_string(tqz::winapi::GetTickCount());
  } else {
    header += getTime();
  }
  header += ';';
  header += componentID_;
  header += ';';
  header += std::to_string(::getpid());
  header += ';';
  header += std::to_string(tqz::platform::currentThreadId());
  header += ';';
  return header;
}
