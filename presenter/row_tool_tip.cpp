#include "presenter/row_tool_tip.h"

#include <vector>

#include "res/messages.h"
#include "text/cp936_text.h"

namespace brindlemoor {
namespace {

// A tooltip stays readable when thousands of rows share one live address.
constexpr std::size_t kNamedRows = 10;

std::string SameValueAs(ConflictKind kind, std::string_view rows) {
  switch (kind) {
    case ConflictKind::kStaticAddress:
      return messages::SameStaticAddressAs(rows);
    case ConflictKind::kLiveAddress:
      return messages::SameLiveAddressAs(rows);
    case ConflictKind::kMac:
      return messages::SameMacAs(rows);
    case ConflictKind::kSerialNumber:
      break;
  }
  return messages::SameSerialNumberAs(rows);
}

}  // namespace

std::string RowToolTip(const DeviceTable& table, std::size_t row) {
  std::vector<std::string> lines;
  if (const NetworkAdapter* adapter = table.AdapterOf(row)) {
    lines.push_back(messages::FoundThroughAdapter(adapter->Describe()));
  }
  const ConflictIndex& conflicts = table.Conflicts();
  for (const ConflictKind kind : kConflictKinds) {
    if (!conflicts.InConflict(row, kind)) continue;
    std::vector<std::string> numbers;
    for (const std::size_t other : conflicts.OthersSharing(row, kind, kNamedRows)) {
      numbers.push_back(Cp936ToUtf8(table.Cell(other, kColumnSequence)));
    }
    const std::size_t more = conflicts.SharingCount(row, kind) - 1 - numbers.size();
    lines.push_back(SameValueAs(kind, messages::RowNumbers(numbers, more)));
  }
  std::string tip;
  for (const std::string& line : lines) tip += (tip.empty() ? "" : "\n") + line;
  return tip;
}

}  // namespace brindlemoor
