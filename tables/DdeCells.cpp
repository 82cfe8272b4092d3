// Cells for other programs: the copied rectangle, spreadsheet texts, the walk.
#include "tables/DdeCells.h"

#include <algorithm>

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
  return DdeCellText(text, kind, textAsFormula, SpreadsheetSeparators());
}

std::string DdeCellText(std::string_view text, int32_t kind, bool textAsFormula, const TSpreadsheetSeparators& separators) {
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
  const TSpreadsheetSeparators separators = SpreadsheetSeparators();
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
        cell({row, position, DdeCellText(text, grid->GetColumnKind(position), textAsFormula, separators),
              !n->Next || position == rect.right});
      }
      ListFreeAll(chain);
    } else {
      for (int32_t column = rect.left; column <= rect.right; ++column) {
        PStr text;
        grid->CellTextAt(column, row, text);
        // An empty cell keeps its place, so the columns stay where they are.
        const bool empty = text.Len() == 0;
        cell({row, column, empty ? std::string() : DdeCellText(text.View(), grid->GetColumnKind(column), textAsFormula, separators),
              column == rect.right});
      }
    }
    if (rowEnd) rowEnd(row);
  }
}
