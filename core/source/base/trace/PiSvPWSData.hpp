#pragma once
// The base of every record object of the two trace queues: it collects the
// text of one record, stamps it and hands it to its queue. A record built by
// several calls stays one unit: each append takes the object's lock once
// more, and only write() (or unlock()) releases all holds.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/util/PiNlString.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiSvPWSData {
 public:
  static constexpr std::size_t kMaxComponentID = 32;

  PiSvPWSData() = default;
  PiSvPWSData(const char* product, const char* component);
  PiSvPWSData(const PiSvPWSData& other);
  PiSvPWSData& operator=(const PiSvPWSData& other);
  virtual ~PiSvPWSData();

  virtual void write();
  virtual void setTimeStamp();
  virtual int whichQueue() const = 0;

  bool operator==(const PiSvPWSData& other) const;
  bool operator!=(const PiSvPWSData& other) const { return !(*this == other); }

  void setComponentID(const char* component);
  const char* getComponentID() const { return componentID_; }
  bool isActive() const { return active_ != 0; }

  void lock();
  // The object's own lock, which a fork takes (base/os/fork_guard.hpp).
  std::recursive_mutex& lockForFork() { return mutex_; }
  // Releases every hold the calling thread took.
  void unlock();
  // Drops a half-built record: when the calling thread holds this object, its
  // collected text is discarded and all its holds are released; otherwise
  // nothing happens. Safe to call on every path out of a record's building.
  void abandonRecord();

  void setDataBuffer(const char* text, std::size_t length);
  void setDataBufferPrepend(const PiNlString& prefix);
  // The collected text so far (empty when nothing was appended).
  PiNlString dataBuffer() const;

  PiNlString getDate() const;
  PiNlString getTime() const;
  PiNlString createHeader();

 public:
  // Tag of the constructors of objects that exist before any start-up code
  // runs: they allocate nothing and are built as constants.
  struct LoadTime {};

 protected:
  constexpr PiSvPWSData(const char* component, LoadTime) : componentID_{} {
    copyComponentID(componentID_, component);
  }

  // Longer names are cut to kMaxComponentID characters.
  static constexpr void copyComponentID(char (&to)[kMaxComponentID + 1], const char* component) {
    std::size_t i = 0;
    for (; component != nullptr && component[i] != '\0' && i < kMaxComponentID; ++i) to[i] = component[i];
    to[i] = '\0';
  }

  std::uint32_t active_ = 0;

 private:
  char componentID_[kMaxComponentID + 1] = {};
  std::unique_ptr<PiNlString> data_;
  std::int64_t stampSeconds_ = 0;
  std::int64_t stampMicros_ = 0;
  std::recursive_mutex mutex_;
  std::uint64_t holds_ = 0;
  // Thread ID of the current holder, 0 when nobody holds the object.
  std::atomic<std::uint64_t> owner_{0};
};
