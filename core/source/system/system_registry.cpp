// The registry of system objects: creation, handles, use counts, lookups.
#include <strings.h>

#include <algorithm>
#include <cwctype>
#include <unordered_map>
#include <vector>

#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "base/util/winapi.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "platform/return_codes.hpp"
#include "system/PiCoSystem.hpp"
#include "system/system_fill.hpp"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

// Keeps one process-wide table of system objects and carries out the static PiCoSystem methods
// that create, find, share and drop them. createW builds and fills an object privately, then
// enters it in the list and the handle map with a use count of 1. Lookups raise that count under
// the registry's mutex, so each successful one needs a matching releaseObject. The release that
// brings the count to 0 unregisters the object and then deletes it. createLikeW sits on top: it
// creates a registered object first and copies settings into it afterwards.
class PiCoSystemRegistry {
 public:
  static PiCoSystemRegistry& get() {
    static PiCoSystemRegistry* registry = &tqz::keep<PiCoSystemRegistry>();
    // Must follow the line above, since it takes the mutex of the registry that line sets up. Both
    // are function-local statics, so the first call initializes them once even when several
    // threads arrive together.
    static const tqz::os::ForkHold forFork(registry->mutex);
    return *registry;
  }

  // Guards both containers, both counters and the objects' use counts. It is recursive so that a
  // thread already holding it can call a method that locks again, such as useCount().
  std::recursive_mutex mutex;
  // In order of registration, which the index of getObjectW relies on. An entry is a plain pointer
  // and does not count as a use; an invalidated object stays here although its handle is gone from
  // byHandle.
  std::vector<PiCoSystem*> instList;
  std::unordered_map<unsigned long, PiCoSystem*> byHandle;
  // Handles are handed out once: a stale one never names a new object.
  unsigned long nextHandle = 0x10000;
  std::uint32_t nextSysObjID = 1;

  static void setHandle(PiCoSystem& object, unsigned long handle) { object.handle_ = handle; }
  // Hands out a reference, so callers change the count in place; they must hold the mutex while
  // they do.
  static unsigned long& useCount(PiCoSystem& object) { return object.useCount_; }
  static int& valid(PiCoSystem& object) { return object.valid_; }
  static PiCoSystem* make() { return new PiCoSystem(); }
  // The object owns the configuration while its parameter block only borrows the address, so the
  // two are set together here and cleared together in the destructor.
  static void adopt(PiCoSystem& object, std::unique_ptr<PiCoSystemConfig> config) {
    object.config_ = std::move(config);
    object.parms_.configuration = object.config_.get();
  }
  static void setTick(PiCoSystem& object, unsigned long tick) { object.creationTick_ = tick; }
  // One trace line that shows a new object's settings.
  static void dump(const char* prefix, const PiCoSystem& object);
  static unsigned long tick(const PiCoSystem& object) { return object.creationTick_; }

  // Unregisters; the caller holds the mutex, and deletes the object once it
  // has let go of it.
  void remove(PiCoSystem* object) {
    auto at = std::find(instList.begin(), instList.end(), object);
    if (at != instList.end()) instList.erase(at);
    // Erasing by key does nothing when the key is absent, which is the case after invalidate() has
    // already dropped the handle.
    byHandle.erase(object->handle());
  }
};

namespace {

PiSvTrcData& trace() { return dTraceCO3; }

// Compares without regard to case. A null on either side counts as unequal, even null against
// null. The loop stops at the shorter string, so the last test is true only if both ended: "AB"
// against "abc" stops with the terminator against 'c' and gives false.
bool equalNoCase(const wchar_t* a, const wchar_t* b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != L'\0' && *b != L'\0'; ++a, ++b)
    if (std::towupper(static_cast<wint_t>(*a)) != std::towupper(static_cast<wint_t>(*b))) return false;
  return *a == *b;
}

}  // namespace

void PiCoSystemRegistry::dump(const char* prefix, const PiCoSystem& object) {
  // Zero-filled and one longer than the longest user ID, so it prints as an empty string if
  // getUserID() leaves it untouched; its result is not looked at.
  char user[PiSySecurity::kMaxUserID + 1] = {};
  object.getUserID(user);
  const SYSTEMPARMS& parms = object.parms_;
  trace() << prefix << toHex(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&object)))
          << (object.isValidated() ? " >SEC VALIDATED< " : " ") << "useCount=" << object.useCount_
          << " sys=" << object.security_.getSystemName()
          << " desc=" << (object.getDescription() != nullptr ? object.getDescription() : "")
          << " uid=" << user << " vrm=" << toHex(object.getHostVRM())
          << " ipLkupMode=" << parms.ipAddressLookupMode << " portLkupMode=" << parms.portLookupMode
          << " prompt=" << object.getPromptMode() << " validate=" << object.getValidateMode()
          << " dfltUser=" << object.getDefaultUserMode() << " timeout=" << parms.timeout
          << " SSL=" << (parms.sslEnabled != 0 ? "ON" : "OFF") << " ipAddr=" << parms.ipAddrOverride << std::endl;
}

PiCoSystem::PiCoSystem() = default;

// Servers are constructed over the parameter block, as getIPAddr() shows, so they are deleted
// first, while the block and the configuration it points to still stand. Empty slots need no test
// because deleting null does nothing.
PiCoSystem::~PiCoSystem() {
  for (PiCoServer*& server : servers_) {
    delete server;
    server = nullptr;
  }
  config_.reset();
  // The block borrowed this pointer from config_, so it would dangle after the reset.
  parms_.configuration = nullptr;
  trace() << parms_.tracePrefix << " :  destructed!" << std::endl;
}

// The value is a snapshot: another thread may change the count as soon as the lock is dropped.
unsigned long PiCoSystem::useCount() const {
  std::lock_guard<std::recursive_mutex> hold(PiCoSystemRegistry::get().mutex);
  return useCount_;
}

// Takes the lock because createW draws its object IDs from the same counter.
void PiCoSystem::setNextObjectIDForTesting(std::uint32_t next) {
  PiCoSystemRegistry& registry = PiCoSystemRegistry::get();
  std::lock_guard<std::recursive_mutex> hold(registry.mutex);
  registry.nextSysObjID = next;
}

// Narrow front end to createW. A null environment is passed on as null rather than as an empty
// string, because createW calls setEnvironmentW for any non-null value.
unsigned int PiCoSystem::create(PiCoSystem** out, const char* systemName, const char* environment) {
  if (out == nullptr) return tqz::rc::kNullPointer;
  *out = nullptr;
  if (systemName == nullptr) return tqz::rc::kNullPointer;
  PiNlWString name = PiNlString::other(systemName);
  // The test on the input tells a failed conversion from a name that really was empty; the latter
  // goes on to createW unchanged.
  if (name.empty() && systemName[0] != '\0') name = L" ";  // not convertible: refused as a bad name
  PiNlWString env = environment != nullptr ? PiNlString::other(environment) : PiNlWString();
  return createW(out, name.c_str(), environment != nullptr ? env.c_str() : nullptr);
}

// On failure *out stays null, the unique_ptr deletes the half-built object, and nothing has been
// registered. On success the caller holds the first use and ends it with releaseObject.
unsigned int PiCoSystem::createW(PiCoSystem** out, const wchar_t* systemName, const wchar_t* environment) {
  if (out == nullptr) return tqz::rc::kNullPointer;
  *out = nullptr;
  if (systemName == nullptr) return tqz::rc::kNullPointer;
  PiCoSystemRegistry& registry = PiCoSystemRegistry::get();
  std::unique_ptr<PiCoSystem> object(PiCoSystemRegistry::make());
  {
    // Locked just long enough to draw an ID; naming and filling the object run without the lock.
    // An ID drawn for a creation that fails later is not put back, so IDs may have gaps.
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    object->parms_.setObjectID(tqz::comm::takeObjectID(registry.nextSysObjID));
  }
  // The parameter block and the security object now point at each other inside the same
  // PiCoSystem. A copied or moved object would carry pointers into the old one.
  object->parms_.pSecurity = &object->security_;
  object->parms_.authenticator = &object->security_;
  object->security_.setSystemParms(&object->parms_);
  unsigned int rc = object->security_.setSystemNameW(systemName);
  if (rc != 0) {
    trace() << "SysObj  : setSystemName failed, name='" << PiNlWString::other(systemName).c_str()
            << "', returning the rc we got from security." << std::endl;
    return rc;
  }
  auto config = std::make_unique<PiCoSystemConfig>();
  if (environment != nullptr) config->setEnvironmentW(environment);
  // Taken before the move; the address stays good because moving a unique_ptr does not move what
  // it owns.
  PiCoSystemConfig* configuration = config.get();
  PiCoSystemRegistry::adopt(*object, std::move(config));
  rc = tqz::system::fillFromSettings(*configuration, object.get());
  if (rc != 0) {
    trace() << "SysObj  : Error filling new PiCoSystem, will return fill()'s rc" << std::endl;
    return rc;
  }
  PiNlWString defaultName;
  // Stamps the tick only on an object named like the environment's default system, and
  // getMostRecentObject ranks by that tick. defaultName is compared only if the lookup returned 0.
  if (configuration->getDefaultSystemNameW(defaultName, environment) == 0 &&
      defaultName == object->security_.getSystemNameW())
    PiCoSystemRegistry::setTick(*object, tqz::winapi::GetTickCount());

  // Registration comes last, so no other thread can find an object whose settings are still being
  // filled. The handle is also drawn only now, so a failed creation uses none up: the first
  // success gets 0x10000, the next 0x10001.
  std::lock_guard<std::recursive_mutex> hold(registry.mutex);
  PiCoSystem* created = object.release();
  PiCoSystemRegistry::useCount(*created) = 1;
  const unsigned long handle = registry.nextHandle++;
  PiCoSystemRegistry::setHandle(*created, handle);
  registry.byHandle[handle] = created;
  registry.instList.push_back(created);
  trace() << created->parms_.tracePrefix << " : Use Count Inc'd to 1" << std::endl;
  PiCoSystemRegistry::dump("After create(): ", *created);
  *out = created;
  return 0;
}

// Finds and counts within one hold of the mutex. Were the lock dropped between the two, another
// thread could release the last use and delete the object before it was counted.
unsigned int PiCoSystem::getObject(unsigned long handle, PiCoSystem** out) {
  if (out == nullptr) return tqz::rc::kNullPointer;
  PiCoSystemRegistry& registry = PiCoSystemRegistry::get();
  std::lock_guard<std::recursive_mutex> hold(registry.mutex);
  auto at = registry.byHandle.find(handle);
  if (at == registry.byHandle.end() || PiCoSystemRegistry::valid(*at->second) == 0) {
    *out = nullptr;
    trace() << "SysObj  : getObject (by handle) failed, rc = " << tqz::rc::kBadHandle << std::endl;
    return tqz::rc::kBadHandle;
  }
  ++PiCoSystemRegistry::useCount(*at->second);
  *out = at->second;
  return 0;
}

// Returns the index-th match, counted from 1 in list order, with a use added. A null name matches
// every object. For "a" and index 2 in a list of A, B, a: A makes found 1, B is skipped, and the
// last makes it 2 and is returned. Index 0 matches nothing.
unsigned int PiCoSystem::getObjectW(const wchar_t* systemName, PiCoSystem** out, unsigned int connectedState,
                                    unsigned long index) {
  if (out == nullptr) return tqz::rc::kNullPointer;
  *out = nullptr;
  PiCoSystemRegistry& registry = PiCoSystemRegistry::get();
  std::lock_guard<std::recursive_mutex> hold(registry.mutex);
  unsigned long found = 0;
  for (PiCoSystem* object : registry.instList) {
    if (systemName != nullptr && !equalNoCase(systemName, object->getSystemNameW())) continue;
    // State 1 asks for unconnected objects and 2 for connected ones; other values do not filter. A
    // return of 0 from isConnected means connected, so with state 1 a connected object gives true
    // != false and is skipped.
    if (connectedState == 1 || connectedState == 2) {
      const bool connected = object->isConnected(kAnyService, nullptr) == 0;
      if (connected != (connectedState == 2)) continue;
    }
    if (++found == index) {
      ++PiCoSystemRegistry::useCount(*object);
      *out = object;
      return 0;
    }
  }
  trace() << "SysObj  : getObject (criteria) failed, rc = " << tqz::rc::kSystemNotInEnvironment << std::endl;
  return tqz::rc::kSystemNotInEnvironment;
}

unsigned int PiCoSystem::getObject(const char* systemName, PiCoSystem** out, unsigned int connectedState,
                                   unsigned long index) {
  // Null is kept apart from conversion because it means any name, whereas an empty string would
  // match only an empty name.
  if (systemName == nullptr) return getObjectW(nullptr, out, connectedState, index);
  PiNlWString name = PiNlString::other(systemName);
  return getObjectW(name.c_str(), out, connectedState, index);
}

// Picks the object with the smallest tick distance from now and adds a use to it.
unsigned int PiCoSystem::getMostRecentObject(PiCoSystem** out) {
  if (out == nullptr) return tqz::rc::kNullPointer;
  *out = nullptr;
  PiCoSystemRegistry& registry = PiCoSystemRegistry::get();
  std::lock_guard<std::recursive_mutex> hold(registry.mutex);
  if (registry.instList.empty()) return tqz::rc::kSystemNotInEnvironment;
  const std::uint32_t now = tqz::winapi::GetTickCount();
  PiCoSystem* best = nullptr;
  std::uint32_t bestDistance = 0;
  for (PiCoSystem* object : registry.instList) {
    // Unsigned 32-bit subtraction stays right when the tick counter wraps: now 0x10 and tick
    // 0xFFFFFFF0 give 0x20, not a huge age. On equal distances the strict comparison below keeps
    // the object listed first.
    std::uint32_t distance = now - static_cast<std::uint32_t>(PiCoSystemRegistry::tick(*object));
    if (best == nullptr || distance < bestDistance) {
      best = object;
      bestDistance = distance;
    }
  }
  ++PiCoSystemRegistry::useCount(*best);
  *out = best;
  return 0;
}

// Adds a use without looking the pointer up, so the caller must already hold a use that keeps the
// object alive during the call.
unsigned int PiCoSystem::useObject(PiCoSystem* object) {
  if (object == nullptr) return tqz::rc::kNullPointer;
  std::lock_guard<std::recursive_mutex> hold(PiCoSystemRegistry::get().mutex);
  ++PiCoSystemRegistry::useCount(*object);
  return 0;
}

unsigned int PiCoSystem::releaseObject(PiCoSystem* object) {
  if (object == nullptr) {
    trace() << "SysObj  : BUG: Attempt to releaseObject a NULL pointer!" << std::endl;
    return 0;
  }
  PiCoSystemRegistry& registry = PiCoSystemRegistry::get();
  bool last = false;
  {
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    unsigned long& count = PiCoSystemRegistry::useCount(*object);
    // The count is unsigned; the test keeps 0 from wrapping to the largest value.
    if (count > 0) --count;
    trace() << object->parms_.tracePrefix << " : Use Count Dec'd to " << count << std::endl;
    // Decided and copied to a local under the lock. If this was not the last use, another thread
    // may delete the object once the lock is dropped, and count refers into that object.
    last = count == 0;
    if (last) registry.remove(object);
  }
  // Deleted outside the registry's lock: the destructor disconnects the
  // object's servers, and a thread holding one of their connections may take
  // the registry's lock (a conversion it starts asks for a system object).
  // Nobody finds the object any more, and nobody held a use of it.
  if (last) delete object;
  return 0;
}

// Gives up one use only; the object lives on while others still hold theirs.
unsigned int PiCoSystem::destroy(PiCoSystem* object) {
  releaseObject(object);
  return 0;
}

// Needs no lock: createW sets the handle before it gives the pointer out. After invalidate() the
// number can still be read here, but lookups by it fail.
unsigned int PiCoSystem::getHandle(const PiCoSystem* object, unsigned long* handle) {
  if (object == nullptr || handle == nullptr) return tqz::rc::kNullPointer;
  *handle = object->handle_;
  return 0;
}

// Marks the object as one that getApplicationObject may return. It adds no use, so the handle
// works only as long as someone else's use keeps the object registered.
unsigned int PiCoSystem::publish(PiCoSystem* object, unsigned long* handle) {
  if (object == nullptr || handle == nullptr) return tqz::rc::kNullPointer;
  std::lock_guard<std::recursive_mutex> hold(PiCoSystemRegistry::get().mutex);
  object->applicationOwned_ = true;
  *handle = object->handle_;
  return 0;
}

unsigned int PiCoSystem::getApplicationObject(unsigned long handle, PiCoSystem** out) {
  if (out == nullptr) return tqz::rc::kNullPointer;
  *out = nullptr;
  PiCoSystemRegistry& registry = PiCoSystemRegistry::get();
  std::lock_guard<std::recursive_mutex> hold(registry.mutex);
  auto at = registry.byHandle.find(handle);
  // An object that was never published gives the same return code and trace line as an unknown
  // handle, so the caller cannot tell the two apart.
  if (at == registry.byHandle.end() || PiCoSystemRegistry::valid(*at->second) == 0 ||
      !at->second->applicationOwned_) {
    trace() << "SysObj  : getApplicationObject failed, rc = " << tqz::rc::kBadHandle << std::endl;
    return tqz::rc::kBadHandle;
  }
  ++PiCoSystemRegistry::useCount(*at->second);
  *out = at->second;
  return 0;
}

bool PiCoSystem::isApplicationObject(const PiCoSystem* object) {
  if (object == nullptr) return false;
  std::lock_guard<std::recursive_mutex> hold(PiCoSystemRegistry::get().mutex);
  return object->applicationOwned_;
}

// Withdraws the handle but not the object: existing uses stay good, the object remains in
// instList, and the last releaseObject still deletes it.
unsigned int PiCoSystem::invalidate(unsigned long handle) {
  PiCoSystemRegistry& registry = PiCoSystemRegistry::get();
  std::lock_guard<std::recursive_mutex> hold(registry.mutex);
  auto at = registry.byHandle.find(handle);
  if (at == registry.byHandle.end()) return tqz::rc::kBadHandle;
  PiCoSystemRegistry::valid(*at->second) = 0;
  registry.byHandle.erase(at);
  return 0;
}

// Creates an object and then copies settings one by one. A setting that cannot be copied does not
// undo the creation: the call returns kSettingsNotCopied with *out set, and the caller still has
// to release that object.
unsigned int PiCoSystem::createLikeW(PiCoSystem** out, const PiCoSystem& source, const wchar_t* systemName) {
  if (systemName == nullptr || systemName[0] == L'\0') systemName = source.getSystemNameW();
  unsigned int rc = createW(out, systemName, nullptr);
  if (rc != 0) return rc;
  PiCoSystem& copy = **out;
  unsigned int failed = 0;
  auto note = [&](unsigned int result, const char* what) {
    if (result == 0) return;
    trace() << copy.parms_.tracePrefix << " : createLike(): failed to copy " << what << std::endl;
    ++failed;
  };
  // The default user ID and the address override are carried over only when both objects name the
  // same system. The address goes before the lookup mode because setIPAddr switches the mode to 4;
  // the mode copied further down then has the last word.
  if (equalNoCase(systemName, source.getSystemNameW())) {
    wchar_t user[PiSySecurity::kMaxUserID + 1] = {};
    source.getDefaultUserIDW(user);
    note(copy.setDefaultUserIDW(user), "default user ID");
    if (strncasecmp(copy.parms_.ipAddrOverride, source.parms_.ipAddrOverride, SYSTEMPARMS::kAddrOverrideLength) != 0 &&
        source.parms_.ipAddrOverride[0] != '\0')
      note(copy.setIPAddr(source.parms_.ipAddrOverride), "ipAddrOverride");
  }
  // Each setting is compared before it is set. The setter would refuse even an equal value on a
  // signed-on object, and that would count as a failed copy.
  if (copy.getUseSecureSockets() != source.getUseSecureSockets())
    note(copy.setUseSecureSockets(source.getUseSecureSockets()), "useSecSoc");
  if (copy.getPersistenceMode() != source.getPersistenceMode())
    note(copy.setPersistenceMode(source.getPersistenceMode()), "persistenceMode");
  if (copy.getIPAddrLookupMode() != source.getIPAddrLookupMode())
    note(copy.setIPAddrLookupMode(source.getIPAddrLookupMode()), "IPAddrLookupMode");
  if (copy.getPortLookupMode() != source.getPortLookupMode())
    note(copy.setPortLookupMode(source.getPortLookupMode()), "PortLookupMode");
  // Goes straight to the security object, so the sign-on test made by the public setter is
  // repeated here. On a signed-on copy the setting is skipped and not counted as failed.
  if (!copy.isValidated() && copy.getPromptMode() != source.getPromptMode())
    note(copy.security_.setPromptMode(source.getPromptMode()), "promptMode");
  if (copy.getDefaultUserMode() != source.getDefaultUserMode())
    note(copy.setDefaultUserMode(source.getDefaultUserMode()), "DfltUserMode");
  if (!copy.isValidated() && copy.getValidateMode() != source.getValidateMode())
    note(copy.security_.setValidateMode(source.getValidateMode()), "validateMode");
  if (copy.getWindowHandle() != source.getWindowHandle())
    note(copy.setWindowHandle(source.getWindowHandle()), "windowHandle");
  // Not passed to note() because setConnectTimeout returns 0 for every value.
  if (copy.getConnectTimeout() != source.getConnectTimeout()) copy.setConnectTimeout(source.getConnectTimeout());
  trace() << copy.parms_.tracePrefix << " : created from " << source.parms_.objectID << std::endl;
  PiCoSystemRegistry::dump("After createLike(): ", copy);
  return failed != 0 ? tqz::rc::kSettingsNotCopied : 0;
}
