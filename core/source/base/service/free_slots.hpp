#pragma once
// The free slots of a handle table as a bit tree: one bit per slot at the
// bottom, and above each level one bit per 64-bit word below it that has a
// bit set, up to a single word. Finding the first free slot at or after a
// position costs a few word operations whatever the table's size, so handing
// out a handle takes the same time with 100 or 100,000 handles in use.
#include <cstdint>
#include <vector>

namespace tqz::service {

class FreeSlots {
 public:
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};

  // The table now has size slots; the new ones are free, except slot 0,
  // which is never handed out.
  void grow(std::uint64_t size) {
    // Built aside and swapped in, so a failed allocation changes nothing.
    std::vector<std::vector<std::uint64_t>> levels(1);
    levels[0] = levels_.empty() ? std::vector<std::uint64_t>() : levels_[0];
    levels[0].resize((size + 63) / 64, 0);
    for (std::uint64_t i = size_ == 0 ? 1 : size_; i < size; ++i) levels[0][i / 64] |= bit(i);
    // The levels above are made again from the bottom one.
    while (levels.back().size() > 1) {
      const std::vector<std::uint64_t>& below = levels.back();
      std::vector<std::uint64_t> above((below.size() + 63) / 64, 0);
      for (std::uint64_t w = 0; w < below.size(); ++w)
        if (below[w] != 0) above[w / 64] |= bit(w);
      levels.push_back(std::move(above));
    }
    levels_.swap(levels);
    size_ = size;
  }

  void give(std::uint64_t slot) {
    for (std::size_t level = 0; level < levels_.size(); ++level) {
      std::uint64_t& word = levels_[level][slot / 64];
      const bool wasEmpty = word == 0;
      word |= bit(slot);
      if (!wasEmpty) return;
      slot /= 64;
    }
  }

  void take(std::uint64_t slot) {
    for (std::size_t level = 0; level < levels_.size(); ++level) {
      std::uint64_t& word = levels_[level][slot / 64];
      word &= ~bit(slot);
      if (word != 0) return;
      slot /= 64;
    }
  }

  // The first free slot at or after from, or kNone.
  std::uint64_t next(std::uint64_t from) const {
    if (from >= size_ || levels_.empty()) return kNone;
    std::size_t level = 0;
    std::uint64_t position = from;
    for (;;) {
      if (level == levels_.size()) return kNone;
      const std::vector<std::uint64_t>& words = levels_[level];
      const std::uint64_t w = position / 64;
      if (w >= words.size()) return kNone;
      const std::uint64_t bits = words[w] & (~std::uint64_t{0} << (position % 64));
      if (bits != 0) {
        position = w * 64 + static_cast<std::uint64_t>(__builtin_ctzll(bits));
        break;
      }
      position = w + 1;
      ++level;
    }
    while (level > 0) {
      --level;
      position = position * 64 + static_cast<std::uint64_t>(__builtin_ctzll(levels_[level][position]));
    }
    return position;
  }

 private:
  static std::uint64_t bit(std::uint64_t index) { return std::uint64_t{1} << (index % 64); }

  std::uint64_t size_ = 0;
  std::vector<std::vector<std::uint64_t>> levels_;
};

}  // namespace tqz::service
