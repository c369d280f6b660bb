/*
 * Maps each key to a group number through a probed array of slots, while the groups themselves lie
 * in a separate vector. A slot carries its key's hash, so probing compares texts only where hashes
 * agree, and growing hashes no key again. FindOrAdd grows before it probes, which keeps empty
 * slots around to end every probe. Remove closes the gap it leaves in the slots and offers the
 * number for reuse.
 */
#include "table/row_groups.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

namespace brindlemoor {
namespace {

constexpr std::size_t kFirstSlotCount = 64;

}  // namespace

RowGroups::Number RowGroups::FindOrAdd(std::string&& key) {
  // Growing moves slots, so it must come before SlotFor. With 64 slots the 33rd key gives 66 > 64
  // and doubles them.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const std::uint32_t hash = HashOf(key);
  const std::size_t at = SlotFor(key, hash);
  if (slots_[at].groupPlusOne != 0) return slots_[at].groupPlusOne - 1;
  Number group;
  if (!unused_.empty()) {
    group = unused_.back();
    unused_.pop_back();
  } else {
    // Keeps group + 1 from wrapping to 0, the mark of an empty slot, and the number itself from
    // equalling kNoGroup.
    if (groups_.size() >= std::numeric_limits<Number>::max() - 1) {
      throw std::length_error("too many groups of rows");
    }
    group = static_cast<Number>(groups_.size());
    groups_.emplace_back();
  }
  groups_[group] = {std::move(key), hash, 0, 0, 0};
  slots_[at] = {hash, group + 1};
  ++used_;
  return group;
}

RowGroups::Number RowGroups::Find(std::string_view key) const {
  if (slots_.empty()) return kNoGroup;
  const std::size_t at = SlotFor(key, HashOf(key));
  return slots_[at].groupPlusOne == 0 ? kNoGroup : slots_[at].groupPlusOne - 1;
}

std::size_t RowGroups::SlotFor(std::string_view key, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (; slots_[at].groupPlusOne != 0; at = (at + 1) & mask) {
    const Number group = slots_[at].groupPlusOne - 1;
    if (slots_[at].hash == hash && groups_[group].key == key) break;
  }
  return at;
}

void RowGroups::Remove(Number group) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = SlotOf(group);
  // A slot after the hole moves into it when the hole lies on its way from
  // its home slot: it could not be found across the hole any more.
  for (std::size_t next = (hole + 1) & mask; slots_[next].groupPlusOne != 0;
       next = (next + 1) & mask) {
    const std::size_t home = slots_[next].hash & mask;
    // With 64 slots, the hole at 63 and next at 1: a home of 62 gives 3 >= 2, so the slot moves; a
    // home of 0 gives 1 >= 2, so it stays.
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      slots_[hole] = slots_[next];
      hole = next;
    }
  }
  slots_[hole] = {};
  groups_[group] = {};
  unused_.push_back(group);
  --used_;
}

void RowGroups::Clear() {
  groups_.clear();
  unused_.clear();
  std::fill(slots_.begin(), slots_.end(), Slot{});
  used_ = 0;
}

void RowGroups::Reserve(std::size_t groups) {
  groups_.reserve(groups);
  while (slots_.size() < groups * 2) Grow();
}

std::uint32_t RowGroups::HashOf(std::string_view key) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>{}(key));
}

std::size_t RowGroups::SlotOf(Number group) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = groups_[group].hash & mask;
  while (slots_[at].groupPlusOne != group + 1) at = (at + 1) & mask;
  return at;
}

void RowGroups::Grow() {
  const std::vector<Slot> old =
      std::exchange(slots_, std::vector<Slot>(std::max(kFirstSlotCount, slots_.size() * 2)));
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.groupPlusOne == 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].groupPlusOne != 0) at = (at + 1) & mask;
    // The keys are distinct already, so the first empty slot will do without comparing.
    slots_[at] = slot;
  }
}

}  // namespace brindlemoor
