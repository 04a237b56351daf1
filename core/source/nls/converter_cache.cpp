// The process-wide list of converters: one per key, built outside the lock,
// shared without locks once built, freed when the library is unloaded.
#include <cstring>
#include <mutex>
#include <vector>

#include "base/os/picoos.hpp"
#include "nls/workstation_codepage.hpp"
#include "nls/PiNlConversionTable.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/charset_names.hpp"
#include "nls/nls_services.hpp"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

namespace {

// Guards g_list; built on first use, so no start-up order matters.
PiCoBaseCritSect& g_fast() {
  static PiCoBaseCritSect& lock = tqz::keep<PiCoBaseCritSect>();
  static const tqz::os::ForkHold forFork(lock);
  return lock;
}

std::vector<PiNlConverter*>& g_list() {
  // Converters live with the list, until the process ends (a call still
  // running on another thread as it ends may be converting) or the library
  // is unloaded.
  static std::vector<PiNlConverter*>& list = tqz::keep<tqz::OwningList<PiNlConverter>>();
  return list;
}

unsigned long resolveSpecial(unsigned long ccsid) {
  unsigned long v = ccsid;
  switch (ccsid) {
    case 0:
    case 2:
      tqz::nls::processCodePage(&v);
      break;
    case 1:
    case 65535:
      tqz::nls::hostCCSID("", &v);
      if (v == 65535) v = 37;
      break;
    case 3:
      tqz::nls::ansiCodePage(&v);
      break;
    default:
      break;
  }
  return v;
}

}  // namespace

bool PiNlConverter::matches(unsigned long s, unsigned long t, bool siso, const PADINFO& pad,
                            bool viaUnicode) const {
  return viaUnicode_ == viaUnicode && requestedSource_ == s && requestedTarget_ == t && siso_ == siso &&
         pad_.type == pad.type &&
         pad_.length == pad.length &&
         std::memcmp(pad_.bytes, pad.bytes, pad.length < 8 ? pad.length : 8) == 0;
}

struct ConverterCacheAccess {
  static PiNlConverter* find(unsigned long s, unsigned long t, bool siso, const PiNlConverter::PADINFO& pad,
                            bool viaUnicode) {
    for (auto* c : g_list())
      if (!c->superseded_ && c->matches(s, t, siso, pad, viaUnicode)) return c;
    return nullptr;
  }
  // Its table's download failed, and the retry delay has passed or the
  // failure was for want of a system object that this request brings.
  static bool retryDue(const PiNlConverter& c, const PiCoSystem* requester) {
    if (!c.dependsOnFailedDownload_ || tqz::nls::TableDownloadHold::active()) return false;
    if (c.lackedSystem_.load(std::memory_order_relaxed) && requester != nullptr) return true;
    return std::chrono::steady_clock::now() - c.builtAt_ >= tqz::nls::tableRetryDelay();
  }
  static void supersede(PiNlConverter& c) { c.superseded_ = true; }
  static bool dependsOnFailedDownload(const PiNlConverter& c) { return c.dependsOnFailedDownload_; }
  // A retry whose converter still depends on a failed download and is made
  // of the same table and steps as the cached one brought nothing new: the
  // cached one (which callers may hold) stays, with this attempt's time and
  // reason, and the new one goes. Kept beside it, every retry would hold a
  // converter for the life of the process.
  static bool keptInstead(PiNlConverter& stale, const PiNlConverter& built) {
    if (stale.superseded_ || !built.dependsOnFailedDownload_ || built.table_ != stale.table_ ||
        built.first_ != stale.first_ || built.second_ != stale.second_) {
      return false;
    }
    stale.builtAt_ = built.builtAt_;
    stale.lackedSystem_.store(built.lackedSystem_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return true;
  }
};

PiNlConverter* PiNlConverter::getMeAConverter(unsigned long sourceCcsid, unsigned long targetCcsid, bool siso,
                                              PADINFO pad, PiCoSystem* system, unsigned long opts) {
  const unsigned long s = resolveSpecial(sourceCcsid);
  const unsigned long t = resolveSpecial(targetCcsid);
  const bool via = (opts & kViaUnicode) != 0;
  std::size_t seen;
  PiNlConverter* stale = nullptr;
  {
    std::lock_guard<PiCoBaseCritSect> g(g_fast());
    if (auto* hit = ConverterCacheAccess::find(s, t, siso, pad, via)) {
      if (!ConverterCacheAccess::retryDue(*hit, (opts & kNoSystemObject) ? nullptr : system)) return hit;
      stale = hit;  // built while its table could not be had: try again
    }
    seen = g_list().size();
  }
  // Built outside the lock: construction may load tables or build sub-converters.
  auto* built = new PiNlConverter(s, t, siso, pad, system, opts);
  std::lock_guard<PiCoBaseCritSect> g(g_fast());
  if (g_list().size() != seen) {
    auto* hit = ConverterCacheAccess::find(s, t, siso, pad, via);
    if (hit != nullptr && hit != stale) {
      // Another thread, or this one through a nested request while this
      // converter's table was downloaded, built the key meanwhile. The first
      // one stays, unless it is the one without its table.
      if (!ConverterCacheAccess::dependsOnFailedDownload(*hit) ||
          ConverterCacheAccess::dependsOnFailedDownload(*built)) {
        delete built;
        return hit;
      }
      ConverterCacheAccess::supersede(*hit);
    }
  }
  if (stale != nullptr && ConverterCacheAccess::keptInstead(*stale, *built)) {
    delete built;
    return stale;
  }
  // The old one stays valid for callers that hold it; new callers get this one.
  if (stale != nullptr) ConverterCacheAccess::supersede(*stale);
  g_list().push_back(built);
  return built;
}

bool PiNlConverter::isValidAddress(const void* converter) {
  std::lock_guard<PiCoBaseCritSect> g(g_fast());
  const auto& list = g_list();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it == converter) return true;
  return false;
}

bool PiNlConverter::isValid(const PiNlConverter& converter) { return isValidAddress(&converter); }

PiCoSystem* PiNlConverter::getAnNlSysObj(PiCoSystem* system, const char* name) {
  return tqz::nls::acquireSystem(system, name);
}

PiNlConversionTable* PiNlConverter::getConvTable(unsigned long s, unsigned long t, PiCoSystem* system) {
  return PiNlConversionTable::getConversionTable(s, t, system);
}

const char* PiNlConverter::PiNlCcsidToChset(unsigned long ccsid) { return ::PiNlCcsidToChset(ccsid); }
unsigned long PiNlConverter::PiNlChsetToCcsid(const char* name) { return ::PiNlChsetToCcsid(name); }
