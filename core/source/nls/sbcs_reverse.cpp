/*
 * Turns a byte-to-unit table around into pages of 256 answers, picked by a unit's high byte, so
 * that a lookup is two array reads. High bytes the table does not use share one page of kNone.
 * Finished reverses are kept in a map under a mutex and handed out by reference.
 */
#include "nls/sbcs_reverse.hpp"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace tqz::nls {

namespace {

const std::array<std::uint16_t, 256>& emptyPage() {
  static const std::array<std::uint16_t, 256> page = [] {
    std::array<std::uint16_t, 256> p;
    p.fill(SbcsReverse::kNone);
    return p;
  }();
  return page;
}

}  // namespace

SbcsReverse::SbcsReverse(const unsigned char* units, std::size_t entries) {
  if (entries > 256) entries = 256;
  int pageOf[256];
  for (int& p : pageOf) p = -1;
  for (std::size_t i = 0; i < entries; ++i) {
    unsigned hi = units[2 * i];
    if (pageOf[hi] < 0) {
      // Pages are noted by index because push_back may move them; their addresses are taken only
      // after the last one is added.
      pageOf[hi] = static_cast<int>(store_.size());
      store_.push_back(emptyPage());
    }
  }
  for (std::size_t i = 0; i < entries; ++i) {
    std::uint16_t u = static_cast<std::uint16_t>(units[2 * i] << 8 | units[2 * i + 1]);
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    std::uint16_t& slot = store_[static_cast<std::size_t>(pageOf[u >> 8])][u & 0xFF];
    // With bytes 5 and 9 both mapped to 0x0041, entry 0x41 of page 0 keeps 5.
    if (slot == kNone) slot = static_cast<std::uint16_t>(i);
  }
  for (unsigned hi = 0; hi < 256; ++hi)
    pages_[hi] = pageOf[hi] < 0 ? emptyPage().data() : store_[static_cast<std::size_t>(pageOf[hi])].data();
}

const SbcsReverse& SbcsReverse::of(const unsigned char* units, std::size_t entries) {
  static std::mutex lock;
  static const tqz::os::ForkHold forFork(lock);
  // Kept until the process ends, like the tables they are built from.
  using Built = std::map<std::pair<const unsigned char*, std::size_t>, std::unique_ptr<SbcsReverse>>;
  static Built& built = tqz::keep<Built>();
  std::lock_guard<std::mutex> g(lock);
  // The key is the table's address and count, not its contents, so the bytes there must not change
  // afterwards.
  auto& slot = built[{units, entries}];
  if (!slot) slot = std::make_unique<SbcsReverse>(units, entries);
  return *slot;
}

}  // namespace tqz::nls
