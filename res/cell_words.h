#pragma once

#include <string>

#include "table/cell_validation.h"

namespace brindlemoor {

// Why a column refuses a value, worded to follow the value or the column's
// name ("SN must be 8 bytes in code page 936, not 3").
std::string CellRefusalWords(const CellRefusal& refusal);

// The command line's help for the options that give a device's values, and
// for a plan file's columns, from the same rules the values are judged by.
std::string SerialNumberHelp();
std::string SerialNumberHexHelp();
std::string DhcpHelp();
std::string StaticIpHelp();
std::string NewMacHelp();
std::string PlanFileHelp();

}  // namespace brindlemoor
