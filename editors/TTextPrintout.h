#pragma once
// The page layout of an editor's text: pages of whole lines; a line wider than
// the page continues on further pages (column bands) holding the same lines.
// Each page carries "стр." and its number above the text when the settings
// ask for page numbers, and the objects of the blank that meet it. The print
// job and the preview drive it through the page layout's operations only.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/TPageLayout.h"

class TUniEditor;
class TBlankObject;

struct TTextPrintLine {
  int32_t Width = 0;                     // display columns the line needs
  std::vector<TBlankObject*> Objects;    // not owned
  unsigned char Text[256] = {};          // the line's display line
  uint8_t PageBreakBefore = 0;
};

struct TTextPrintPage {
  int32_t FirstCol = 1, FirstLine = 1, EndCol = 1, LastLine = 1;  // EndCol: one past the last column
  std::vector<TBlankObject*> First, Last;                          // objects painted first and last
};

struct TTextPageList {
  std::vector<TTextPrintLine> Lines;  // item i - 1 is line i
  std::vector<TTextPrintPage> Pages;  // item p - 1 is page p
};

class TTextPrintout : public TPageLayout {
 public:
  TUniEditor* Editor;
  HWND EditorWindow;
  TPageSetup SettingsCopy;
  HRGN ClipRegion = nullptr;
  HFONT PrintFont = nullptr;
  int32_t LinesPerPage = 0, ColumnsPerPage = 0;
  HGDIOBJ PrevPrinterFont = nullptr, PrevTargetFont = nullptr;
  std::unique_ptr<TTextPageList> PageList;
  int32_t Current;

  // Nil without an editor.
  static TTextPrintout* Create(TUniEditor* editor, int32_t currentPage, TPageSetup* settings, const char* name);
  ~TTextPrintout() override;

  void BeginMapping(HDC out, SIZE outSize) override;
  void EndMapping(HDC out) override;
  TPageLayout* ResetPages() override;
  int16_t PageCount() override;
  int32_t LastPage() override { return Current; }
  bool HasPage(int16_t page) override;
  void PrintPage(HDC out, int16_t page, uint32_t printFlags, const RECT& band) override;
  void SetupChanged() override {}
  virtual bool Answers18() { return true; }

  int16_t MeasurePage();
  int32_t ColumnBands(int32_t line);

 protected:
  TTextPrintout(TUniEditor* editor, int32_t currentPage, TPageSetup* settings, const unsigned char* name);

 private:
  bool EditorAlive() const;
  void BuildLines();
  int16_t Paginate(bool measureOnly);
  void AddPages(int32_t lastLine, int32_t count, int32_t bands);
  void DistributeObjects();
  void SetupPrinting(HDC target);  // font, margins, metrics and units of the editor
  void FinishMapping(HDC target, bool notify);
  bool PageNumbers() const;
};
