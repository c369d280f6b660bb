#include "presenter/row_tool_tip.h"

#include "res/messages.h"

namespace brindlemoor {

std::string RowToolTip(const DeviceTable& table, std::size_t row) {
  const NetworkAdapter* adapter = table.AdapterOf(row);
  return adapter ? messages::FoundThroughAdapter(adapter->Describe()) : std::string();
}

}  // namespace brindlemoor
