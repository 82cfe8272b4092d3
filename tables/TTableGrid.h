#pragma once
// The window under every table of the program. The grid owns no data: it asks
// its descendant for the counts and, row by row, for the cells as a chain of
// tagged text nodes (text + 32-bit format word); it keeps the geometry, the
// current cell, the block, the column widths and the edit controller.
//
// Row numbers towards the data: -16 the header row, -15 the total row (the last
// row with kGridTotalRow). Rows are fetched only for what is painted or asked.
//
// Layout slots: column slot 0 is the row marker (slot 1 the level marker with
// kGridLevels), then the painted data columns; row slot 0 is the header, row
// slot n data row TopRow + n - 1.
#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TListNode.h"
#include "tables/EditLock.h"
#include "tables/LineDrag.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiHintWindow.h"

class TEditController;
class TMenuExtension;
class TStatusBarWindow;
class TTableGrid;

//--- Cell format word (the tag of a cell node)
constexpr uint32_t kCellWidthMask = 0xFFFF;   // width in average characters (or pixels, below)
constexpr uint32_t kCellCentre = 1u << 16;
constexpr uint32_t kCellRight = 1u << 17;
constexpr uint32_t kCellStretch = 1u << 18;   // header only: takes the width left over at the right
constexpr uint32_t kCellEmphasised = 1u << 20;
constexpr uint32_t kCellWarning = 1u << 21;
constexpr uint32_t kCellBitmap = 1u << 22;    // the text names a bitmap resource
constexpr uint32_t kCellPixels = 1u << 23;    // bits 0-15 are pixels
constexpr uint32_t kCellExportBorder = 1u << 24;
constexpr uint32_t kCellGrey = 1u << 25;
constexpr uint32_t kCellGreen = 1u << 26;

//--- Option word
constexpr uint16_t kGridVLines = 0x0010;
constexpr uint16_t kGridHLines = 0x0020;
constexpr uint16_t kGridRowMode = 0x0040;
constexpr uint16_t kGridTotalRow = 0x0080;
constexpr uint16_t kGridNewRow = 0x0100;
constexpr uint16_t kGridLevels = 0x0200;
constexpr uint16_t kGridBlocks = 0x0400;
constexpr uint16_t kGridGoToLast = 0x0800;
constexpr uint16_t kGridNoHeaderProbe = 0x1000;
constexpr uint16_t kGridBlockSum = 0x2000;
constexpr uint16_t kGridDisabledLines = 0x8000;

constexpr int32_t kHeaderRow = -16;
constexpr int32_t kTotalRow = -15;

// Row commands the keys and clicks run; the descendants give them their meaning.
constexpr unsigned CmdEditRow = 130;
constexpr unsigned CmdAddRow = 131;
constexpr unsigned CmdInsertRow = 132;
constexpr unsigned CmdOpenRow = 134;
constexpr unsigned CmdOpenRowAlt = 135;
constexpr unsigned CmdSelectAll = 170;
constexpr unsigned CmdGridRefresh = 45002;
// Commands of the header menu, on the column under it.
constexpr unsigned CmdHideColumn = 8001;
constexpr unsigned CmdAutoWidth = 8002;
constexpr unsigned CmdAutoWidthAll = 8003;
constexpr unsigned CmdSortColumnUp = 8004;
constexpr unsigned CmdSortColumnDown = 8005;
constexpr unsigned CmdNoSorting = 8006;
// From here up commands run even while the grid runs another one.
constexpr unsigned kFirstPassingCommand = 45000;

constexpr UINT WmGridUser = 1534;  // private message for descendants
constexpr UINT_PTR kHintTimer = 5376;  // cell hints (700 ms, then every 600 ms)

// Slots of the layout arrays. Columns: as many as the stored widths.
constexpr int kColumnSlots = 128;
constexpr int kRowSlots = 1024;
constexpr int kStoredWidths = 128;

// Paint flags of PaintGrid.
constexpr uint32_t kPaintErase = 1, kPaintFocused = 2, kPaintEnabled = 4, kPaintPrinter = 8,
                   kPaintBlockOnly = 16;

// The grid that last received the focus; nil when it is destroyed.
extern TTableGrid* ActiveTableGrid;

// Program settings the grids read; the shell sets them from its settings.
extern uint8_t TableHintsOffSetting;  // non-zero: no cell hints
extern bool AltAccelSwitch;           // switch "ALTACCEL": Ctrl+C copies in every grid

// The grid's four positions kept while a sub-level is open; making it resets them.
class TGridLevelPosition {
 public:
  int32_t CurrentColumn, CurrentRow, LeftColumn, TopRow;
  explicit TGridLevelPosition(TTableGrid* grid);
  virtual ~TGridLevelPosition() = default;
  virtual void Restore(TTableGrid* grid);
};

// "ColsWid": stored widths separated by ","; an unset (-1) width is an empty
// entry and trailing unset entries are left out. Reading keeps only numbers
// below the limit (the work area's width); everything else stays automatic.
std::string FormatColumnWidths(const int32_t* widths, int32_t count);
void ParseColumnWidths(std::string_view text, int32_t limit, int32_t* widths, int32_t count);

// The lines a cell text shows in a width of pixels, in the font selected into
// dc, at most `most`: the text splits at its line ends, and a line too wide
// breaks at its last blank that fits (a word wider than the whole width breaks
// where it must); the blank at a break is not shown, nor a leading form feed.
std::vector<std::string> CellTextLines(HDC dc, const unsigned char* text, int32_t width, int32_t most);

// Where incremental search looks: Column 0x7FFF searches nothing; Position is
// the 0-based offset at which the typed text must stand in the cell.
struct TGridSearchState {
  int32_t Column = 0x7FFF, Row = 0, Position = 0;
};

// Block sum state: the sums are kept for one block rectangle and data version,
// so that repaints and moves that leave the block as it is cost nothing.
struct TGridBlockSum {
  bool valid = false;
  RECT rect{};
  uint32_t version = 0;
  bool stopped = false;   // a cell answered -1: no sum
  bool any = false, two = false;
  long double first = 0, second = 0;
};

class TTableGrid : public TCommandWindow {
 public:
  //--- state (the descendants and the neighbours read these)
  int32_t CurrentColumn = 0, CurrentRow = 0;
  uint8_t EmbeddingKind = 0;  // 0 frame client, 1 lower grid of a split frame, 2 in a dialog
  int32_t LastFullColumn = 0, LastFullRow = 0;
  int32_t LeftColumn = 0, TopRow = 0;
  int32_t SortColumn = -1, SortDescending = 0;
  int32_t SearchColumn = 0;
  int32_t DataUnavailable = 0;
  uint16_t Options = 0;
  uint16_t ChildOptions = 0;  // set by the frame (kGridChildPane)
  int32_t Columns = 0, Rows = 0;  // as last taken from ColumnCount and RowCount
  int32_t PaintLeft = -1, PaintTop = -1, PaintColumn = -1, PaintRow = -1;
  int32_t LastPaintedColumn = 0;
  // A printout whose fixed columns leave no room beside them prints them as
  // ordinary columns: it sets this to 0 for its pages; -1 keeps them all.
  int32_t PrintedFixedColumns = -1;
  int32_t BlockAnchorColumn = -1, BlockAnchorRow = -1, BlockEndColumn = -1, BlockEndRow = -1;
  int32_t ScrollScale = 1;
  int32_t PaintedColumnSlots = 0, PaintedRowSlots = 0;
  TStatusBarWindow* StatusPanel = nullptr;  // set by the panel that shows this grid's texts
  int32_t RowsPerPage = 1;
  int32_t LevelMarkerWidth = 0, RowMarkerWidth = 0, MarkerCount = 1;
  int32_t Busy = 0;
  int32_t Refreshing = 0, PaintSuppressed = 0, FullBarUpdate = 0, FirstPaintPending = 1, LayoutDirty = 1;
  uint8_t ColumnChars[kColumnSlots] = {};     // widths in characters of the painted slots
  int32_t ColumnPixels[kColumnSlots] = {};    // pixel widths of the painted slots
  int32_t RowPixels[kRowSlots] = {};          // pixel heights of the painted slots (0 the header)
  int32_t StoredWidths[kStoredWidths];        // of data columns: -1 automatic, 0 hidden, else pixels
  int32_t LevelDepth = 0;
  uint8_t CaptionFlag = 0;
  int32_t ClickColumn = 0, ClickLine = 0, ClickRow = 0;
  uint8_t ClickActivating = 0;
  std::unique_ptr<TEditController> Controller;  // the one owner; cell editors hold a TEditControllerRef
  PStr SearchText;                        // incremental search text (at most 31, upper case)
  HWND PanScroll = nullptr;

  TTableGrid(TUiObject* parent, uint16_t options);

  //--- inherited operations the grid replaces
  void Destruct() override;
  void DefaultProc(TUiMessage& m) override;
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "TrTabl01"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  bool QueryClose() override;
  void HandleVScroll(TUiMessage& m) override;
  void HandleHScroll(TUiMessage& m) override;
  void HandleCommand(TUiMessage& m) override;
  void HandleDestroy(TUiMessage& m) override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  void HandleSize(TUiMessage& m) override;
  void HandleLButtonDown(TUiMessage& m) override;
  POINT ContextMenuPoint() override;
  void ShowContextMenu(LPARAM clientPoint) override;
  bool IsCommandEnabled(unsigned command) override;

  //--- operations the grid adds, with their defaults
  virtual void HandleGetDlgCode(TUiMessage& m);
  virtual void HandleSetFocus(TUiMessage& m);
  virtual void HandleKillFocus(TUiMessage& m);
  virtual void HandleParentNotify(TUiMessage& m);
  virtual void HandleKeyDown(TUiMessage& m);
  virtual void HandleSysKeyDown(TUiMessage& m);
  virtual void HandleChar(TUiMessage& m);
  virtual void HandleSetCursor(TUiMessage& m);
  virtual void HandleMouseMove(TUiMessage& m);
  virtual void HandleLButtonUp(TUiMessage& m);
  // A column border being dragged ends, unchanged, when the capture goes elsewhere.
  void HandleCaptureChanged(TUiMessage& m);
  bool IsResizingColumn() const { return resize_.Active(); }
  virtual void HandleRButtonDown(TUiMessage& m);
  virtual void HandleMButtonDown(TUiMessage& m);
  virtual void HandleMouseWheel(TUiMessage& m);
  virtual void HandleMouseHWheel(TUiMessage& m);
  virtual void HandleEraseBkgnd(TUiMessage& m);
  // Message 1534: the menus are built again (the window's Edit items too).
  virtual void HandleUserMessage(TUiMessage& m);
  // The window kind's items of the Edit menu, in it while the grid has the
  // focus; nil (the default): none. Made on first focus, the grid owns it.
  virtual TMenuExtension* NewMenuExtension() { return nullptr; }
  TMenuExtension* MenuExtension();
  virtual void UpdateScrollBars(bool full);
  // The settings section of the table; false: nothing is kept.
  virtual bool GetSettingsSection(PStr& section);
  // Data. The caller owns and frees (ListFreeAll) what they answer; nil: none.
  virtual TTaggedStrNode* GetCellText(int32_t column, int32_t row);
  virtual TTaggedStrNode* GetRowCells(int32_t row);
  virtual void GetTitle(PStr& text);
  virtual int32_t ColumnCount();
  virtual int32_t RowCount() = 0;
  // 0 text; 1 a number the block sum adds; 2 another numeric kind for export.
  virtual int32_t GetColumnKind(int32_t column);
  virtual int32_t GetFixedColumnCount();
  // The fixed columns as laid out and painted now (a printout may repeat none).
  int32_t FixedColumns() {
    const int32_t n = GetFixedColumnCount();
    return PrintedFixedColumns >= 0 && PrintedFixedColumns < n ? PrintedFixedColumns : n;
  }
  virtual void AddStatusTexts(TTaggedStrNode*& chain);
  virtual bool ActivateRow();
  // Handles the command and sets it to 0 when it did.
  virtual void DoCommand(uint16_t& command);
  virtual bool CaptionChanged(const PStr& text);
  virtual HFONT GetGridFont(bool printer);
  virtual void GetReportTitle(PStr& text);
  virtual bool OpenData();
  virtual int32_t GetHeaderLineCount();
  // Low byte the least, high byte the most text lines of a row.
  virtual uint16_t GetRowLayout();
  virtual void* GetItem(int32_t column, int32_t row, int32_t mode);
  virtual void AfterRefresh(int32_t column, int32_t row);
  virtual bool IsLevelRow(int32_t row);
  virtual TGridLevelPosition* SaveLevelState();
  virtual bool OpenLevel(int32_t row);
  virtual void BeforeRedraw();
  virtual void GetSearchStart(TGridSearchState& state);
  virtual bool UsesSecondSearchPass();
  // True when the search should try once more (the descendant widened its data).
  virtual bool PrepareSecondSearchPass(TGridSearchState& state);
  // The row whose cell begins with the text (upper case), from the current row on, wrapping.
  virtual bool FindSearchRow(const PStr& text, TGridSearchState& state, int32_t& row);
  // Replaces the text in the current row's search cell; true: replaced, go on.
  virtual bool ReplaceInCell(const PStr& text, const PStr& replacement, bool ignoreCase);
  // The text a cell gives when dragged out of the grid; empty: nothing to drag.
  virtual std::string DragText(int32_t column, int32_t row) { return {}; }
  virtual void BeginReplace();
  virtual void EndReplace(bool changed);
  // How many numbers the cell holds for the block sum (0-2), -1 stops the sum.
  virtual int32_t GetCellNumbers(int32_t column, int32_t row, long double values[2]);
  virtual void DetachEditor();
  virtual void GetCellHint(int32_t row, int32_t column, PStr& text, int32_t line);
  virtual bool WantsCellHints();
  virtual void HandleTimer(TUiMessage& m);
  // Called each time the block's end follows the current cell.
  virtual void KeyHook();
  virtual bool EditsInPlace();

  //--- model
  bool Refresh();
  void ResetLayout();
  void UpdateRowCount();
  void SetOption(uint16_t bits, bool on);
  uint16_t GetOptions() const { return Options; }
  void UpdateCaption();
  TUiObject* GetOwnerWindow();
  bool IsEmbedded() const { return EmbeddingKind == 2; }
  void ConfirmInDialog();
  void CancelInDialog();
  void* GetCurrentItem();
  void* GetRowItem(int32_t row);
  bool HasCurrentRow() const { return CurrentRow < Rows; }
  bool HasRowBelow() const;
  bool IsSearchTextEmpty() const { return SearchText.Len() == 0; }
  // The text of one cell; from the edit controller's copy while that row is edited.
  void CellTextAt(int32_t column, int32_t row, PStr& text);
  void MarkDataUnavailable() { DataUnavailable = 1; }
  uint8_t GetCaptionFlag() const { return CaptionFlag; }
  void SettingsSectionName(PStr& name);
  // Status texts for the status panel (tagged nodes; the caller frees them).
  TTaggedStrNode* GetStatusTexts();
  void UpdateStatus();
  // Runs a command; true when it was carried out.
  bool ExecuteCommand(unsigned command, bool forced);
  int32_t NavigableRows() const { return Rows + ((Options & kGridNewRow) ? 1 : 0); }

  // Rows through the data rules (total row, inserted row, edited row). Counted.
  TTaggedStrNode* FetchRow(int32_t row);
  TTaggedStrNode* FetchCell(int32_t column, int32_t row);
  // Drops the rows kept for measuring and painting; a descendant whose rows
  // change without a refresh calls it before it repaints.
  void ForgetRowCells();

  //--- column settings: widths, search and sort column, per table
  void LoadColumnSettings(const PStr& section);
  void SaveColumnSettings(const PStr& section);
  // True: the settings go through the hooks below instead of the settings file.
  virtual bool UsesOwnColumnSettings();
  virtual int32_t LoadColumnWidth(const PStr& section, int32_t column);  // 0: not stored
  virtual int32_t LoadFindColumn(const PStr& section);
  virtual int32_t LoadSortColumn(const PStr& section);
  virtual bool LoadSortDescending(const PStr& section);
  virtual void SaveColumnWidth(const PStr& section, int32_t column, int32_t width);
  virtual void SaveFindColumn(const PStr& section, int32_t value);
  virtual void SaveSortColumn(const PStr& section, int32_t value);
  virtual void SaveSortDescending(const PStr& section, int32_t value);
  int32_t HeaderMenuColumn() const { return headerMenuColumn_; }

  //--- levels, search, find and replace
  bool EnterLevel(int32_t row);
  void LeaveLevel();
  int32_t GetLevelDepth() const { return LevelDepth; }
  bool RowOpensLevel(int32_t row);
  // 0 clears the text, 1 removes its last character, other codes are typed.
  void IncrementalSearch(uint8_t character);
  void OpenFindDialog(bool replace);
  HWND FindDialogWindow() const { return findDialog_; }
  // start: 0 anywhere, p > 0 exactly at the 1-based position p.
  bool MatchCell(const PStr& text, int32_t column, bool wholeWord, bool ignoreCase, int32_t start, int32_t row);
  void RenewFindTitle();

  //--- geometry, painting, scrolling
  void PaintGrid(HDC dc, SIZE area, uint32_t flags, SIZE charSize);
  bool ScrollToCurrent();
  int32_t TopRowShowing(int32_t row, int32_t height);
  int32_t RowsFittingFrom(int32_t top, int32_t height);
  void MeasureRowsPerPage(int32_t height);
  void PlaceBeforeFirstPaint();
  void RefitRows(int32_t height);
  void SetVerticalBar();
  SIZE CharSize();
  SIZE MeasureChar(HDC dc, HFONT font);
  int32_t WidthOfFormat(uint32_t format) const;
  int32_t ColumnPixelWidth(int32_t column);
  int32_t RowPixelHeight(int32_t row);
  int32_t TextWidth(const unsigned char* text);
  RECT VisibleCellRect(int32_t columnSlot, int32_t rowSlot) const;
  bool VisibleToDataCell(int32_t columnSlot, int32_t rowSlot, int32_t& column, int32_t& row) const;
  void DataToVisibleCell(int32_t column, int32_t row, int32_t& columnSlot, int32_t& rowSlot) const;
  bool HitTest(POINT p, int32_t& columnSlot, int32_t& rowSlot, POINT& offset) const;
  bool CellLineRect(int32_t column, int32_t row, int32_t line, RECT& rect) const;
  SIZE PreferredSize(int32_t rows);
  SIZE ClientSize() const;
  int32_t HeaderHeight() const { return GetHeaderLineCountCached() * charSize_.cy + 3 + 2; }
  void RepaintNow(bool erase);  // invalidates and updates at once

  //--- navigation, block, keyboard and mouse
  bool SetCurrentCell(int32_t column, int32_t row, bool updateBars);
  bool MoveTo(int32_t column, int32_t row);
  bool MoveCellBy(int32_t columns, int32_t rows);
  bool HasBlock() const;
  bool GetBlockRect(RECT& rect) const;
  void ClearBlock();
  void SelectAll();
  int32_t GetClickColumn() const { return ClickColumn; }
  int32_t GetClickLine() const { return ClickLine; }
  int32_t GetClickRow() const { return ClickRow; }
  bool IsClickActivation() const { return ClickActivating != 0; }
  void DropCellHint();
  const TUiDelayedHint& CellHint() const { return hint_; }
  int32_t PageRows() const;
  // PageDown and PageUp: the rows move by a screenful, the cell with them.
  bool MovePage(bool down);

  // How many rows the grid asked of its descendant (FetchRow, FetchCell).
  uint64_t RowsFetched = 0;

 protected:
  ~TTableGrid() override;

 private:
  friend class TGridPainter;
  int32_t GetHeaderLineCountCached() const { return headerLines_; }
  void LoadPictures();
  void FreePictures();
  void StepKey(int32_t dc, int32_t dr, bool shift, bool ctrl);
  void DragLoop(int32_t startColumn, int32_t startRow, bool& moved);
  bool BorderUnder(POINT p, int32_t& columnSlot) const;
  void EndColumnResize(bool store);
  void BlockSum(TGridBlockSum& sum);
  // The height of a row from its cells, their lines wrapped as painted: the
  // painter gives its dc and its columns' widths; without them the screen's.
  int32_t RowHeightFromCells(TTaggedStrNode* cells, int32_t row, HDC dc = nullptr,
                             const std::vector<int32_t>* laid = nullptr);
  // Each column's pixel width as laid out in an area of the given width.
  std::vector<int32_t> LaidColumnWidths(int32_t areaWidth, bool printer);
  int32_t LeastRowHeight() const;
  // The cells of a row for measuring and painting, kept until ForgetRowCells
  // (the grid keeps the answer: the caller does not free it).
  TTaggedStrNode* RowCellsFor(int32_t row);
  static bool KeepsRowCells(unsigned message);
  bool DispatchOwn(TUiMessage& m);
  bool IsRowBeingTyped(int32_t row) const;
  static constexpr int32_t kMostTypedLines = 3;
  TTaggedStrNode* EditedRow(int32_t row) const;
  bool AskedRow(int32_t row, int32_t& asked) const;
  bool IsTotalRow(int32_t row) const { return (Options & kGridTotalRow) && Rows > 0 && row == Rows - 1; }

  // levels and search
  std::vector<TGridLevelPosition*> levelStack_;
  TMenuExtension* menuExt_ = nullptr;
  PStr searchTried_;  // the beginning under test
  TGridSearchState searchState_;
  bool searching_ = false, secondPass_ = false;
  // find and replace
  char findText_[128] = {}, replaceText_[128] = {};
  FINDREPLACEA findRecord_{};
  DWORD findOptions_ = 0;  // down, whole word, match case: kept from one opening to the next
  HWND findDialog_ = nullptr;
  char findTitle_[64] = {};
  bool findRunning_ = false, findHooked_ = false, findReplaces_ = false;
  bool RunFind(bool replaceAll);
  void ReplaceOnce();
  void HandleFindNotify(FINDREPLACEA& record);
  void CloseFindDialog();
  void Sort(int32_t column, bool descending);
  bool HandleColumnCommand(unsigned id);

  SIZE charSize_{8, 16};
  int32_t headerLines_ = 1;
  HBITMAP pictures_[5] = {};  // RETFOLDER, FOLDER, PLUSMARK, LINEPTRMOD, LINEPTR
  HCURSOR splitCursor_ = nullptr;
  HFONT printerFont_ = nullptr;
  int32_t doubleBuffer_ = 1;
  // column resize
  TLineDrag resize_;
  int32_t resizeSlot_ = -1;
  int32_t headerMenuColumn_ = -1;
  // horizontal bar shown at the last update; positions last given to the bars
  bool hBarShown_ = false;
  int32_t barPositions_[2] = {-1, -1};
  // The frame (with the bars) has been drawn since the window was made.
  bool framePainted_ = false;
  // cell hint: the cell line it stands for
  int32_t hintRow_ = -1, hintColumn_ = -1, hintLine_ = -1;
  TUiDelayedHint hint_{this, kHintTimer};
  // caption, edit lock, status
  HeapPStr lastCaption_ = nullptr;
  TSavedEditLock savedLock_;
  TGridBlockSum blockSum_;
  uint32_t dataVersion_ = 0;
  // header formats of the data columns, taken at the last full paint (or on demand)
  std::vector<uint32_t> headerFormats_;
  bool headerKnown_ = false;
  // Rows asked for measuring and painting, kept from the measuring to the end
  // of the paint that shows them, so that one repaint asks each row once.
  struct TKeptRow {
    int32_t asked;
    TTaggedStrNode* cells;
  };
  std::vector<TKeptRow> keptRows_;
  std::vector<TTaggedStrNode*> keptEdited_;  // copies of the row being typed; never reused
  TTaggedStrNode* measuredHeader_ = nullptr;  // asked for measuring; the next full paint draws it
  int32_t dispatchDepth_ = 0;
  // bitmaps named by cells, loaded once
  std::vector<std::pair<std::string, HBITMAP>> cellBitmaps_;
  HBITMAP CellBitmap(const std::string& name);
  void TakeHeaderFormats(TTaggedStrNode* header);
  void EnsureHeaderFormats();
};
