#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemoor {

// Groups of rows, one for each key, found by hashing into one flat array of
// slots (open addressing, linear probing): finding a key that is new, which
// most keys of a scan are, costs a single cache miss, where a node-based map
// costs several and an allocation. A group keeps its number while it exists;
// the numbers of removed groups are given out again.
class RowGroups {
 public:
  using Number = std::uint32_t;

  // The rows holding a key, linked in ascending order through links kept by
  // the caller.
  struct Group {
    std::string key;
    std::uint32_t hash = 0;  // the low bits of the key's hash
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t size = 0;
  };

  // The group of `key`, new and empty when there was none.
  Number FindOrAdd(std::string&& key);
  // The group of `key`; kNoGroup when there is none.
  Number Find(std::string_view key) const;
  static constexpr Number kNoGroup = 0xFFFFFFFF;
  // Forgets a group, which its rows have all left.
  void Remove(Number group);
  void Clear();
  // Makes room for `groups` groups, so that adding that many never grows
  // the slots.
  void Reserve(std::size_t groups);

  Group& operator[](Number group) { return groups_[group]; }
  const Group& operator[](Number group) const { return groups_[group]; }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    Number groupPlusOne = 0;  // 0 for an empty slot
  };
  static std::uint32_t HashOf(std::string_view key);
  std::size_t SlotOf(Number group) const;
  // The slot holding `key`, or the empty one where it would go.
  std::size_t SlotFor(std::string_view key, std::uint32_t hash) const;
  void Grow();

  std::vector<Group> groups_;
  std::vector<Number> unused_;  // numbers of removed groups
  std::vector<Slot> slots_;     // a power of two of them, at most half in use
  std::size_t used_ = 0;
};

}  // namespace brindlemoor
