#pragma once
// The six constant tables of the dispatch. The member tables are made at
// compile time from the cell rules (odbcconv_cells.hpp) and the families that
// have plugged in (odbcconv_plugins.hpp); a cell of a family not plugged in
// holds odbcConv_Unsupported.
#include <array>

#include "odbcconv.hpp"

extern const std::array<ConvPreStep, kHostRows> arrayPreConvertSQLVELK;
extern const std::array<ConvMember, kHostRows * kCColumns> arraySQLtoC;     // [row * 22 + column]
extern const std::array<ConvPostStep, kCColumns> arrayPostConvertC;
extern const std::array<ConvPreStep, kCColumns> arrayPreConvertC;
extern const std::array<ConvMember, kCColumns * kHostRows> arrayCtoSQL;     // [column * 33 + row]
extern const std::array<ConvPostStep, kHostRows> arrayPostConvertSQLVELK;
