/*
 * Tracks which rows hold equal values by keeping, for each kind, a group per value whose rows form
 * a doubly linked list threaded through rows_. Append and Update turn a row's keys into Join and
 * Leave calls, which maintain the links, the group sizes and the number of groups with two rows or
 * more. Queries read these and scan no other rows than those of one group. Rows whose marking may
 * have changed collect in remarked_ until TakeRemarkedRows hands them over and empties it.
 */
#include "table/conflict_index.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace brindlemoor {

void ConflictIndex::Append(ConflictKeys keys) {
  // kNone marks the end of a list, so it must never become a row's position.
  if (rows_.size() >= kNone) throw std::length_error("too many rows for the conflict index");
  const auto row = static_cast<Position>(rows_.size());
  // The row must exist before Join, which writes its links into rows_[row].
  rows_.emplace_back();
  for (std::size_t kind = 0; kind < kConflictKindCount; ++kind) {
    Join(row, kind, std::move(keys[kind]));
  }
}

void ConflictIndex::Update(std::size_t row, ConflictKeys keys) {
  const auto position = static_cast<Position>(row);
  const Row& memberships = rows_.at(row);
  // Marks are compared before and after all kinds are done: a row moving from one shared value to
  // another of the same kind keeps its marks and is not noted.
  const unsigned before = MarksOf(position);
  for (std::size_t kind = 0; kind < kConflictKindCount; ++kind) {
    const RowGroups::Number group = memberships[kind].group;
    const std::string_view key =
        group == kNone ? std::string_view() : std::string_view(groups_[kind][group].key);
    // key views the group's own text, so it is compared before Leave can remove that group. A row
    // in no group counts as holding an empty key.
    if (key == keys[kind]) continue;
    Leave(position, kind);
    Join(position, kind, std::move(keys[kind]));
  }
  if (MarksOf(position) != before) Remark(position);
}

void ConflictIndex::Clear() {
  rows_.clear();
  for (RowGroups& groups : groups_) groups.Clear();
  conflicts_ = {};
  remarked_.clear();
}

void ConflictIndex::Reserve(std::size_t rows) {
  rows_.reserve(rows);
  for (RowGroups& groups : groups_) groups.Reserve(rows);
}

bool ConflictIndex::InConflict(std::size_t row, ConflictKind kind) const {
  return SharingCount(row, kind) > 1;
}

std::size_t ConflictIndex::SharingCount(std::size_t row, ConflictKind kind) const {
  const auto k = static_cast<std::size_t>(kind);
  // A position outside the table makes at throw std::out_of_range.
  const RowGroups::Number group = rows_.at(row)[k].group;
  return group == kNone ? 0 : groups_[k][group].size;
}

std::vector<std::size_t> ConflictIndex::OthersSharing(std::size_t row, ConflictKind kind,
                                                      std::size_t limit) const {
  std::vector<std::size_t> others;
  const auto k = static_cast<std::size_t>(kind);
  const RowGroups::Number group = rows_.at(row)[k].group;
  if (group == kNone) return others;
  for (Position member = groups_[k][group].first; member != kNone && others.size() < limit;
       member = rows_[member][k].next) {
    if (member != row) others.push_back(member);
  }
  return others;
}

std::size_t ConflictIndex::ConflictCount() const {
  std::size_t count = 0;
  for (const ConflictKind kind : kConflictKinds) count += ConflictCount(kind);
  return count;
}

std::vector<std::size_t> ConflictIndex::TakeRemarkedRows() {
  // A row can be noted several times, for instance under two kinds; unique drops only neighbours,
  // so the sort comes first.
  std::sort(remarked_.begin(), remarked_.end());
  const auto end = std::unique(remarked_.begin(), remarked_.end());
  std::vector<std::size_t> rows(remarked_.begin(), end);
  remarked_.clear();
  return rows;
}

void ConflictIndex::Join(Position row, std::size_t kind, std::string&& key) {
  if (key.empty()) return;
  const RowGroups::Number number = groups_[kind].FindOrAdd(std::move(key));
  RowGroups::Group& group = groups_[kind][number];
  Membership& joining = rows_[row][kind];
  joining.group = number;
  // Appended rows come last: the walk ends at once for them.
  Position before = group.size == 0 ? kNone : group.last;
  while (before != kNone && before > row) before = rows_[before][kind].previous;
  // If 7 joins rows 2, 5 and 9, the walk steps from 9 back to 5, making 5 the row before and 9 the
  // one after. In an empty group both are kNone, and the row becomes first and last.
  const Position after =
      before != kNone ? rows_[before][kind].next : (group.size == 0 ? kNone : group.first);
  joining.previous = before;
  joining.next = after;
  (before == kNone ? group.first : rows_[before][kind].next) = row;
  (after == kNone ? group.last : rows_[after][kind].previous) = row;
  // Only the second row creates a conflict and changes another row's marking; a third finds the
  // others marked already.
  if (++group.size == 2) {
    ++conflicts_[kind];
    Remark(group.first == row ? joining.next : group.first);
  }
}

void ConflictIndex::Leave(Position row, std::size_t kind) {
  Membership& leaving = rows_[row][kind];
  if (leaving.group == kNone) return;
  const RowGroups::Number number = leaving.group;
  RowGroups::Group& group = groups_[kind][number];
  (leaving.previous == kNone ? group.first : rows_[leaving.previous][kind].next) = leaving.next;
  (leaving.next == kNone ? group.last : rows_[leaving.next][kind].previous) = leaving.previous;
  leaving = {};
  // The one row left no longer shares its value, so it loses its mark.
  if (--group.size == 1) {
    --conflicts_[kind];
    Remark(group.first);
  } else if (group.size == 0) {
    groups_[kind].Remove(number);
  }
}

unsigned ConflictIndex::MarksOf(Position row) const {
  unsigned marks = 0;
  for (std::size_t kind = 0; kind < kConflictKindCount; ++kind) {
    // Bit 0 stands for the first entry of kConflictKinds, bit 1 for the second, and so on.
    if (InConflict(row, kConflictKinds[kind])) marks |= 1u << kind;
  }
  return marks;
}

}  // namespace brindlemoor
