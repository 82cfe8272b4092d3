// Cells for other programs: the copied rectangle, spreadsheet texts, the walk.
#include "tables/DdeCells.h"

#include <algorithm>
#include <vector>

#include "core/Numbers.h"
#include "core/TListNode.h"


RECT DdeSelectionRect(TTableGrid* grid) {
  RECT r{};
  if (grid->GetBlockRect(r)) return r;
  if (grid->GetOptions() & kGridRowMode) {
    r.left = 0;
    r.right = std::max(0, grid->ColumnCount() - 1);
  }
  return r;
}

std::string DdeCellText(std::string_view text, int32_t kind, bool textAsFormula) {
  // Only numbers and dates need the regional separators.
  const TSpreadsheetSeparators none{'.', '.'};
  return DdeCellText(text, kind, textAsFormula, kind == 1 || kind == 2 ? SpreadsheetSeparators() : none);
}

std::string DdeCellText(std::string_view text, int32_t kind, bool textAsFormula, const TSpreadsheetSeparators& separators) {
  if (kind != 1 && kind != 2 && !textAsFormula) {
    // A text as it is (the server's every text cell): no short-string round trip.
    std::string out(text);
    std::replace(out.begin(), out.end(), '\r', ' ');
    return out;
  }
  PStr cell(text);
  if (kind == 1) NumberTextForSpreadsheet(cell, separators.Decimal);
  else if (kind == 2) DateTextForSpreadsheet(cell, separators.Date);
  else if (textAsFormula) TextAsSpreadsheetFormula(cell);
  std::string out(cell.View());
  std::replace(out.begin(), out.end(), '\r', ' ');
  return out;
}

void VisitDdeCells(TTableGrid* grid, const RECT& rect, bool textAsFormula,
                   const std::function<void(const TDdeCell&)>& cell, const std::function<void(int32_t row)>& rowEnd) {
  VisitDdeCells(grid, rect, textAsFormula, SpreadsheetSeparators(), cell, rowEnd);
}

void VisitDdeCells(TTableGrid* grid, const RECT& rect, bool textAsFormula, const TSpreadsheetSeparators& separators,
                   const std::function<void(const TDdeCell&)>& cell, const std::function<void(int32_t row)>& rowEnd) {
  // The kinds of the rectangle's columns, asked once (a request is many rows).
  std::vector<int32_t> kinds;
  for (int32_t column = 0; column <= rect.right; ++column) kinds.push_back(grid->GetColumnKind(column));
  for (int32_t row = rect.top; row <= rect.bottom; ++row) {
    if (TTaggedStrNode* chain = grid->GetRowCells(row)) {
      // A chain's cells stand in the columns of their positions: only those
      // inside the rectangle are taken, as from any other row.
      int32_t position = 0;
      for (TTaggedStrNode* n = chain; n && position <= rect.right;
           n = static_cast<TTaggedStrNode*>(n->Next), ++position) {
        if (position < rect.left) continue;
        const std::string_view text =
            n->Text ? std::string_view(reinterpret_cast<const char*>(n->Text + 1), n->Text[0]) : std::string_view();
        cell({row, position, DdeCellText(text, kinds[size_t(position)], textAsFormula, separators),
              !n->Next || position == rect.right});
      }
      ListFreeAll(chain);
    } else {
      for (int32_t column = rect.left; column <= rect.right; ++column) {
        PStr text;
        grid->CellTextAt(column, row, text);
        // An empty cell keeps its place, so the columns stay where they are.
        const bool empty = text.Len() == 0;
        cell({row, column, empty ? std::string() : DdeCellText(text.View(), kinds[size_t(column)], textAsFormula, separators),
              column == rect.right});
      }
    }
    if (rowEnd) rowEnd(row);
  }
}
