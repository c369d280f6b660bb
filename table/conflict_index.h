#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "table/row_groups.h"

namespace brindlemoor {

// The values two rows must not share.
enum class ConflictKind : std::uint8_t { kStaticAddress, kLiveAddress, kSerialNumber, kMac };
inline constexpr std::size_t kConflictKindCount = 4;
inline constexpr std::array<ConflictKind, kConflictKindCount> kConflictKinds = {
    ConflictKind::kStaticAddress, ConflictKind::kLiveAddress, ConflictKind::kSerialNumber,
    ConflictKind::kMac};

// What a row holds for each kind, compared byte for byte; empty where the row
// takes part in no group of that kind.
using ConflictKeys = std::array<std::string, kConflictKindCount>;

// Which rows share a value, per kind, kept up to date row by row so that a
// change never rescans the table. Rows are positions in the table.
class ConflictIndex {
 public:
  // A new row, at position RowCount().
  void Append(ConflictKeys keys);
  // The row's values after one of its cells changed.
  void Update(std::size_t row, ConflictKeys keys);
  void Clear();
  // Makes room for `rows` rows, each with values of its own.
  void Reserve(std::size_t rows);

  // True when another row shares the row's value of this kind.
  bool InConflict(std::size_t row, ConflictKind kind) const;
  // How many rows share the row's value of this kind, itself included; 0
  // when it has none.
  std::size_t SharingCount(std::size_t row, ConflictKind kind) const;
  // The other rows sharing the row's value, in ascending order, at most
  // `limit` of them.
  std::vector<std::size_t> OthersSharing(
      std::size_t row, ConflictKind kind,
      std::size_t limit = std::numeric_limits<std::size_t>::max()) const;
  // Values shared by two rows or more: one conflict per value and kind,
  // whatever the number of rows sharing it.
  std::size_t ConflictCount(ConflictKind kind) const {
    return conflicts_[static_cast<std::size_t>(kind)];
  }
  std::size_t ConflictCount() const;

  // The rows whose InConflict answers may have changed since the last call,
  // ascending, each once. An appended row is not listed for its own arrival,
  // which nobody can have seen marked otherwise.
  std::vector<std::size_t> TakeRemarkedRows();

 private:
  using Position = std::uint32_t;
  static constexpr Position kNone = std::numeric_limits<Position>::max();

  // A row's place in its group of one kind, linked in ascending order.
  struct Membership {
    RowGroups::Number group = kNone;
    Position previous = kNone;
    Position next = kNone;
  };
  using Row = std::array<Membership, kConflictKindCount>;

  // Both keep each group's rows in ascending order and note the other rows
  // whose marking they change; an empty key joins nothing.
  void Join(Position row, std::size_t kind, std::string&& key);
  void Leave(Position row, std::size_t kind);
  unsigned MarksOf(Position row) const;
  void Remark(Position row) { remarked_.push_back(row); }

  std::vector<Row> rows_;
  std::array<RowGroups, kConflictKindCount> groups_;
  std::array<std::size_t, kConflictKindCount> conflicts_{};
  std::vector<Position> remarked_;
};

}  // namespace brindlemoor
