#pragma once
// The resource managers of the process: for each RMID the system object
// (of which the entry holds one use), the service its requests go to and the
// options it was recorded with.
#include <map>
#include <mutex>

#include "tqzxa.h"
#include "platform/lasting.hpp"

class PiCoSystem;

namespace tqz::xa {

// A server handle for the length of one call, given back on every path.
class ScopeSrvHandle {
 public:
  ScopeSrvHandle() = default;
  ~ScopeSrvHandle();
  ScopeSrvHandle(const ScopeSrvHandle&) = delete;
  ScopeSrvHandle& operator=(const ScopeSrvHandle&) = delete;
  // 0 or XAER_INVAL when no server handle could be had.
  int take(unsigned long systemHandle, unsigned long service);
  unsigned long server() const { return server_; }
  unsigned long system() const { return system_; }

 private:
  unsigned long service_ = 0;
  unsigned long server_ = 0;
  unsigned long system_ = 0;
};

class XA_Map {
 public:
  struct MapEntry {
    PiCoSystem* system = nullptr;
    unsigned long service = 0;
    tqzXA_addRMID_Options options{};
  };

  static XA_Map& instance();

  // XAER_INVAL when the system handle names no object, XAER_RMFAIL when the
  // RMID is recorded already (the first entry stays, and the use just taken
  // is given back).
  int addRMID(int rmid, unsigned long systemHandle, unsigned long service, const tqzXA_addRMID_Options* options);
  // A recorded RMID's system object (one use more: add(), for xa_open).
  int addRMID(int rmid, PiCoSystem* system, unsigned long service);
  int findRMID(int rmid, ScopeSrvHandle& scope, tqzXA_addRMID_Options* options);
  int updateRMID(int rmid, const tqzXA_addRMID_Options* options);
  int deleteRMID(int rmid);
  // The entry's system handle and service; XAER_INVAL when not recorded.
  int lookUp(int rmid, unsigned long& systemHandle, unsigned long& service);
  std::size_t size();

  ~XA_Map();

 private:
  template <typename>
  friend struct tqz::kept::Box;  // the one instance's storage
  XA_Map() = default;
  std::recursive_mutex mutex_;
  std::map<int, MapEntry> map_;
};

}  // namespace tqz::xa
