// The words a worker has worked out, by dictionary entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace sorane {

// Entries by the address of MeCab's feature string, which names a dictionary entry for as
// long as the dictionary is open. Entries live in a deque, so a reference stays valid while
// the cache grows; clearing keeps them, so that refilling reuses the memory their strings
// already hold instead of allocating every word anew.
template <class Entry>
class WordCache {
 public:
  // The entry kept for `key`, adding one when there is none: then the second member is true
  // and the entry's contents are stale (left from an earlier use) and must be worked out.
  std::pair<Entry*, bool> FindOrAdd(const char* key) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.key == key) return {&entries_[slot.index], false};
      if (!slot.key) {
        if (used_ == entries_.size()) entries_.emplace_back();
        slot = {key, used_};
        return {&entries_[used_++], true};
      }
    }
  }
  // The number of entries kept.
  size_t size() const { return used_; }
  // Forgets every entry (their memory stays for reuse).
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    used_ = 0;
  }

 private:
  struct Slot {
    const char* key = nullptr;
    size_t index = 0;
  };
  static size_t Hash(const char* key) {
    return static_cast<size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ULL) >>
                               17);
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(1024, old.size() * 2), Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (!slot.key) continue;
      size_t at = Hash(slot.key) & mask;
      while (slots_[at].key) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::deque<Entry> entries_;
  size_t used_ = 0;
  std::vector<Slot> slots_;  // open addressing, a power of two long, at most half full
};

}  // namespace sorane
