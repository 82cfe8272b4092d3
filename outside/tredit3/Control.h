#pragma once
// The editor control: one child window over one Document.
#include <windows.h>

#include <string>
#include <vector>

#include "outside/tredit3/Document.h"
#include "outside/tredit3/EditSettings.h"
#include "outside/tredit3/tredit3.h"

namespace tre {

// Colour classes of one line and the block-comment state after it.
struct LineColours {
  std::vector<uint16_t> cls;
  bool endsInComment = false;
};

// The rows of one printout, cut to pages.
struct Printout {
  struct Row { int line, from, to; };   // characters [from, to) of a line
  std::vector<Row> rows;
  int rowsPerPage = 1;
  LOGFONTW font{};
  int charW = 1, lineH = 1;
  RECT area{};
  bool active = false;
};

}  // namespace tre

struct EdControl {
  explicit EdControl(const EdCreateRecord& create);
  ~EdControl();
  bool Ok() const { return hwnd != nullptr; }

  HWND hwnd = nullptr;
  HWND parent = nullptr;
  tre::Document doc;
  bool readOnly = false;
  bool insertMode = true;

  bool LoadFile(const wchar_t* name, int32_t* mode);
  bool SaveFile(const wchar_t* name, int32_t mode);
  void LoadText(std::wstring_view text);
  void SetCaret(int line, int column);
  void Exec(int command);
  bool CanExec(int command) const;
  bool InsertText(std::wstring_view text);
  void ReloadSettings(const EdSettingsRecord* settings);
  int PreparePrinting(const EdPrintRecord& print);
  bool PrintPage(const EdPageRecord& page);
  void PrintingOver() { printout_ = {}; }

  // Find and replace, used by the find dialog.
  std::wstring lastFind, lastReplace;
  bool lastMatchCase = false;
  bool FindNext(HWND asker);   // asks the parent to search again from the top
  bool ReplaceOne(HWND asker);
  int ReplaceAll();
  std::wstring FindSeed() const;

  // The colours of a line; the state before it is worked out from the top.
  tre::LineColours Colour(int line);

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 private:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  void OnPaint();
  void OnKey(WPARAM key);
  void OnChar(wchar_t c);
  void OnMouse(UINT msg, LPARAM lp, WPARAM wp);
  void OnScroll(int bar, WORD code);
  void MakeFonts();
  void FreeFonts();
  void Changed(bool centre = false);   // after every edit or caret move
  void ScrollToCaret(bool centre);
  void UpdateScrollBars();
  void PlaceCaret();
  void Notify();
  int VisibleLines() const;
  int VisibleCols() const;
  int ColumnOf(int line, int index) const;   // screen column of a character, tabs expanded
  int IndexAt(int line, int column) const;   // character at a screen column
  tre::Pos PosAt(int x, int y) const;
  // Draws characters [from, to) of a line whose column 0 is at x0; columns outside
  // [firstCol, lastCol) are skipped. On screen the selection and background show too.
  void DrawLine(HDC dc, int line, int y, int x0, int firstCol, int lastCol, int from, int to,
                HFONT* fonts, bool screen, int charW, int lineH);
  tre::LineColours ColourOne(int line);
  bool Edit(std::wstring_view text, bool typing = false);
  void Copy();
  void Paste();
  void SelectWord();
  void MoveWord(bool right, bool extend);

  tre::EditSettings settings_;
  EdColourRecord colouring_{};
  bool colours_ = false;
  int colourLimit_ = 512;
  std::vector<uint8_t> commentAt_{0};   // block-comment state at the start of each line
  size_t statesKnown_ = 1;              // lines whose start state is known

  HFONT fonts_[4] = {};
  int charW_ = 8, lineH_ = 16;
  int top_ = 0, left_ = 0;   // first line and first screen column shown
  int wantCol_ = -1;         // screen column kept while moving up and down
  int maxCols_ = 0;
  bool focused_ = false, dragging_ = false;
  LPARAM lastNotified_ = -2;
  WPARAM lastModified_ = 2;
  tre::Printout printout_;
};

namespace tre {
// The modal find (or replace) dialog over the control.
void RunFindDialog(EdControl& ctrl, bool replace);
HINSTANCE Module();
}  // namespace tre
