#pragma once
// A table grid as printed pages: rows down the page first, then the next band of
// columns. The same layout serves the printer and the preview, so what the
// preview shows is what prints.
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

#include "core/PStr.h"
#include "core/TPageLayout.h"

class TTableGrid;

struct TPrintPage {
  int32_t StartColumn = 0, StartRow = 0;
  bool FirstRow = false, FooterReserved = false, FirstColumn = false, BandComplete = false;
};

class TTablePrinter : public TPageLayout {
 public:
  TTableGrid* Grid;
  std::vector<TPrintPage> Pages;
  int32_t SavedLeft, SavedTop;
  std::string DateText, DayText, TimeText;

  explicit TTablePrinter(TTableGrid* grid);
  ~TTablePrinter() override;

  bool GetPageRange(int16_t& first, int16_t& last) override;
  TPageLayout* ResetPages() override;
  int16_t PageCount() override;
  bool HasPage(int16_t page) override;
  void PrintPage(HDC out, int16_t page, uint32_t printFlags, const RECT& band) override;

  // A pagination runs (the wait window pumps messages meanwhile); the stop ends
  // it with the pages made so far.
  bool IsPaginating() const { return paginating_ > 0; }
  void StopPagination() { stop_ = true; }

  // Lays one page out on dc (already mapped): titles, page number, footer, cells.
  void PrintGridPage(HDC dc, SIZE charSize, const TPrintPage* page, int pageNumber, uint32_t flags);

 private:
  int paginating_ = 0;
  bool stop_ = false;
  int32_t fixedColumns_ = -1;  // the grid's fixed columns repeated on the pages; -1 all
  // The titles from y = top down; the bottom of what they take. Keep clear of
  // `clear`: set `hits` when anything of them would stand in it.
  int PageTitles(HDC dc, SIZE charSize, bool draw, int top, const RECT& clear, bool& hits);
  int PageFooter(HDC dc, SIZE charSize, bool drawLines, int bottom);
};

// The text of a title macro: the reporting period's start, end or text, else
// the requisite of that name; false for an unknown name.
bool ExpandHeaderMacro(const std::string& name, std::string& text);
// Puts the text of the next "#name#" from the position in; false when there is none.
bool ExpandNextMacro(std::string& line, size_t& position);
// The settings file of the page titles.
std::string TitlesIniPath();
// The text of a header line with its "#name#" macros put in; an unknown name
// gives ten blanks and a line with an unclosed "#" stays as it stands.
std::string ExpandTitleMacros(std::string line);
// Header or footer lines of the "Titles" settings: prefix "TopLine" or "BottomLine".
std::vector<std::string> ReadTitleLines(const char* prefix);

// The grid's print commands: with the print dialog, at once, or the preview.
// False for any other command.
bool RunGridPrintCommand(TTableGrid* grid, uint16_t command);
bool IsGridPrintCommand(unsigned command);
