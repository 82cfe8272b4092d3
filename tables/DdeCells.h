#pragma once
// Cells for other programs (the DDE server, the linked copy, the DDE export):
// the rectangle a copy takes, a cell's text as a spreadsheet takes it, and
// one walk over a rectangle's cells that all three share.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/SpreadsheetTexts.h"
#include "tables/TTableGrid.h"


// The cell rectangle a copy or a selected export takes: the block, else the
// current cell (the whole current row in whole-row mode).
RECT DdeSelectionRect(TTableGrid* grid);
// A cell's text as a spreadsheet takes it, by the column kind (1 a number,
// 2 a date); kind 0 as a text formula when asked; carriage returns become blanks.
std::string DdeCellText(std::string_view text, int32_t kind, bool textAsFormula);
// The same with the regional separators read beforehand.
std::string DdeCellText(std::string_view text, int32_t kind, bool textAsFormula, const TSpreadsheetSeparators& separators);
// Visits the cells of the rectangle row by row: a row the grid gives as a
// chain (group and total rows) by the chain's cells of the rectangle's
// columns (column is the position), else by the cells of those columns, an
// empty cell as an empty text; every cell's text is converted as
// DdeCellText does. last tells the row's last cell; rowEnd follows each row.
struct TDdeCell {
  int32_t Row, Column;
  std::string Text;
  bool Last;
};
void VisitDdeCells(TTableGrid* grid, const RECT& rect, bool textAsFormula,
                   const std::function<void(const TDdeCell&)>& cell, const std::function<void(int32_t row)>& rowEnd);
// The same with the regional separators read beforehand (reading them is a
// profile look-up, dear beside a request of a few rows).
void VisitDdeCells(TTableGrid* grid, const RECT& rect, bool textAsFormula, const TSpreadsheetSeparators& separators,
                   const std::function<void(const TDdeCell&)>& cell, const std::function<void(int32_t row)>& rowEnd);
