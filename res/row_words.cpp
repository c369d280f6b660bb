#include "res/row_words.h"

#include <string_view>

#include "res/messages.h"

namespace brindlemoor {
namespace {

std::string SameValueAs(ConflictKind kind, std::string_view rows) {
  switch (kind) {
    case ConflictKind::kStaticAddress:
      return messages::SameStaticAddressAs(rows);
    case ConflictKind::kLiveAddress:
      return messages::SameLiveAddressAs(rows);
    case ConflictKind::kMac:
      return messages::SameMacAs(rows);
    // Leaves the switch for the return below, which also gives the function a value on every path.
    case ConflictKind::kSerialNumber:
      break;
  }
  return messages::SameSerialNumberAs(rows);
}

}  // namespace

std::string RowToolTipWords(const RowToolTipFacts& facts) {
  std::string tip;
  const auto addLine = [&tip](const std::string& line) { tip += (tip.empty() ? "" : "\n") + line; };
  if (facts.range) {
    addLine(messages::FoundThroughRange(*facts.range, facts.adapter.value_or("")));
  } else if (facts.adapter) {
    addLine(messages::FoundThroughAdapter(*facts.adapter));
  }
  for (const SharedValue& value : facts.shared) {
    addLine(SameValueAs(value.kind, messages::RowNumbers(value.rowNumbers, value.more)));
  }
  return tip;
}

std::string RowToolTip(const DeviceTable& table, std::size_t row) {
  return RowToolTipWords(RowToolTipFactsOf(table, row));
}

std::string ConflictSummary(const ConflictTally& tally) {
  // No conflicts gives empty text rather than a line about zero.
  if (tally.total == 0) return {};
  std::string byKind;
  for (const auto& [heading, count] : tally.byHeading) {
    byKind += (byKind.empty() ? "" : ", ") + heading + ' ' + std::to_string(count);
  }
  return messages::Conflicts(tally.total, byKind);
}

}  // namespace brindlemoor
