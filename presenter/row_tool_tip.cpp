#include "presenter/row_tool_tip.h"

#include "text/cp936_text.h"

namespace brindlemoor {
namespace {

// A tooltip stays readable when thousands of rows share one live address.
constexpr std::size_t kNamedRows = 10;

}  // namespace

RowToolTipFacts RowToolTipFactsOf(const DeviceTable& table, std::size_t row) {
  RowToolTipFacts facts;
  if (const NetworkAdapter* adapter = table.AdapterOf(row)) facts.adapter = adapter->Describe();
  if (const std::string_view range = table.RangeOf(row); !range.empty()) facts.range = range;
  const ConflictIndex& conflicts = table.Conflicts();
  for (const ConflictKind kind : kConflictKinds) {
    if (!conflicts.InConflict(row, kind)) continue;
    SharedValue value{kind, {}, 0};
    for (const std::size_t other : conflicts.OthersSharing(row, kind, kNamedRows)) {
      value.rowNumbers.push_back(Cp936ToUtf8(table.Cell(other, kColumnSequence)));
    }
    value.more = conflicts.SharingCount(row, kind) - 1 - value.rowNumbers.size();
    facts.shared.push_back(std::move(value));
  }
  return facts;
}

}  // namespace brindlemoor
