#pragma once
// The universal text editor view: lines of 1251 text on a grid of fixed-width
// character cells, with objects of a blank placed on the same grid. Every text
// and blank window stands on it and changes it through its virtual operations
// and the switches below, set after the constructor and before the window.
//
// Columns: a display column counts cells, a text column counts characters of a
// line; cells covered by objects take no character (the display line marks them
// with 255). The caret stops at column 255 and Enter at line 16379, but a longer
// line is kept whole: only the first 255 characters are on the grid.
//
// TUniEditor.cpp holds the model, UniEditorView.cpp the view and painting,
// UniEditorInput.cpp the keys, the mouse and the commands.
#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editors/EditorObjects.h"
#include "winframe/TUiScroller.h"
#include "winframe/TUiTracker.h"
#include "winframe/TUiWindow.h"
#include "winframe/TViewFrame.h"

class TMenuExtension;
class TSyntaxScheme;
class TEditorBlock;
class TBufferedFile;

constexpr int32_t kEditorMaxColumn = 255;
constexpr int32_t kEditorLastEnterLine = 16379;  // Enter splits a line up to this one
constexpr uint8_t kObjectCell = 255;

// Editor modes.
constexpr uint8_t kModeText = 1, kModeTracking = 2, kModeObject = 3, kModeBlock = 4;

// Private messages of the editor.
constexpr UINT WmEditorReattachMenu = 1534;
constexpr UINT WmEditorTracker = 2039;
// Commands the editor carries out beside the framework's.
constexpr unsigned CmdEditorObjectOptions = 130, CmdEditorNewObject = 131, CmdEditorSelectAll = 170;
constexpr unsigned CmdEditorDefaultFont = 45007, CmdEditorRepaint = 50666;
constexpr unsigned CmdEditorPrintDialog = 65310, CmdEditorPreview = 65312, CmdEditorPrintNow = 65313;

// Keys that put a character in the text, the blank and typed Unicode among them.
bool IsCharacterKey(WPARAM key);

// The scroller of the editors: its page counts partly visible cells, and its
// auto-scroll steps faster the further the mouse leaves the window.
class TEditorScroller : public TUiScroller {
 public:
  uint8_t Smooth;
  TEditorScroller(TUiWindow* window, bool smooth);
  void SetPageSize() override;
  // The page from the client area alone; false without a window.
  bool ComputePage();
  // Both bars from the fields, one call each, then the position kept in range.
  void SetBars();
  void AutoScroll() override;
  // The step auto-scrolling would take now, in cells; false when none.
  bool AutoScrollDelta(int32_t& dx, int32_t& dy);
  // To a position, through intermediate ones when smooth.
  void ScrollToPosition(int32_t x, int32_t y);
};

// The document format a pasted block came from, held while its objects are read.
struct TPasteFormat {
  uint16_t Kind = 0, Version = 0;
};

// Told of every object a paste adds, before it is added.
class TPasteHook {
 public:
  virtual ~TPasteHook() = default;
  virtual void ObjectPasted(TBlankObject* object) = 0;
};

class TUniEditor : public TUiWindow, public TTrackerOwner {
  friend class TEditorBlock;

 public:
  LOGFONTA* FontDesc = nullptr;  // the text font at 96 dots per inch
  HFONT Font = nullptr;          // the same scaled to the screen
  TEXTMETRICA* Metrics = nullptr;
  int32_t LineSpacing96 = 1, LineSpacingPx = 1;
  HWND FindDialog = nullptr;
  FINDREPLACEA* FindRecord = nullptr;
  char* FindText = nullptr;
  char* ReplaceText = nullptr;
  uint32_t FindFlags = 5;
  uint16_t FindMessage = 0;
  int32_t FindColumn = 1, FindLine = 1;
  int32_t MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
  HRGN PaintRegion = nullptr;
  int32_t CaretCol = 1, CaretLine = 1;          // display column and line
  int32_t TextCaretCol = 1, TextCaretLine = 1;  // text column and line
  TBlankObject* CurrentObject = nullptr;
  uint8_t SkipChar = 0;
  uint8_t ButtonDown = 0;
  uint8_t Modified = 0;
  TLineList* Lines = nullptr;
  TPosList* Objects = nullptr;
  int32_t MaxDisplayLen = 0;
  uint8_t FrameStatus = 0;
  TMenuExtension* MenuExt = nullptr;
  RECT KeyTrackRect{};  // column, line, width, height
  TUiTracker* Tracker = nullptr;
  uint8_t TrackerHidden = 1;
  TEditorBlock* Block = nullptr;
  HCURSOR ObjectCursor = nullptr;
  uint8_t InsertMode = 1;
  uint8_t NumLock = 0, CapsLock = 0;
  uint8_t ColumnBlocks = 0;
  uint8_t PasteClearing = 2;
  uint8_t StopAtLineEnd = 0;
  uint8_t PageLimit = 0;
  uint8_t NoLinesBeyondPage = 0;
  uint8_t TextOnly = 0;
  POINT DragOffset{};
  unsigned char DisplayLine[256] = {};
  int32_t DisplayLineOf = 0;  // the line the cached display line belongs to; 0 none
  uint8_t BeepOnRefusal = 1;
  uint16_t LastKey = 0;
  uint8_t ObjectDragging = 0;
  uint8_t BlocksEnabled = 1;
  int32_t PrintLineSpacing = 0;
  TUiScroller* PageScroller = nullptr;
  TEXTMETRICA* PrintMetrics = nullptr;
  int32_t PrintMarginLeft = 0, PrintMarginTop = 0, PrintMarginRight = 0, PrintMarginBottom = 0;
  int16_t HelpContext = 1008;
  uint8_t LoadFailed = 0;
  uint8_t Mode = kModeText, PreviousMode = kModeText;
  int16_t HighlightFlags = 0;
  TSyntaxScheme* Scheme = nullptr;  // nil: the program-wide one
  TElementFactory* Factory = nullptr;
  uint8_t ReadOnly = 0;
  TPasteFormat* PasteFormat = nullptr;
  RECT TrackStartRect{};  // the tracker's rectangle when the mouse pressed on it
  uint32_t Beeps = 0;  // refusals sounded, for whoever watches them
  // Default names of new blank objects: a field takes the counter and then
  // raises it; a button or an option raises its counter first.
  int32_t FieldCounter = 1, ButtonCounter = 0, OptionCounter = 0;

  // The parent window; nil when a part could not be made (the object is freed).
  static TUniEditor* Construct(TUiObject* parent);

  //--- operations of the window framework
  void Destruct() override;
  void DefaultProc(TUiMessage& m) override;
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  bool QueryClose() override;
  void HandleVScroll(TUiMessage& m) override;
  void HandleHScroll(TUiMessage& m) override;
  void HandleCommand(TUiMessage& m) override;
  void HandlePaint(TUiMessage& m) override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  void HandleSize(TUiMessage& m) override;
  void HandleLButtonDown(TUiMessage& m) override;

  //--- the editor's own virtual operations
  virtual const char* GetFileName();
  virtual void HandleSetFocus(TUiMessage& m);
  virtual void HandleKillFocus(TUiMessage& m);
  virtual void HandleUserMessage(TUiMessage& m);
  virtual void HandleKeyDown(TUiMessage& m);
  virtual void HandleSysKeyDown(TUiMessage& m);
  virtual void HandleChar(TUiMessage& m);
  virtual void HandleMouseWheel(TUiMessage& m);
  virtual void HandleMouseHWheel(TUiMessage& m);
  virtual void HandleLButtonUp(TUiMessage& m);
  virtual void HandleLButtonDblClk(TUiMessage& m);
  virtual void HandleRButtonDown(TUiMessage& m);
  virtual void HandleContextMenu(TUiMessage& m);
  virtual void HandleMouseMove(TUiMessage& m);
  virtual void HandleSetCursor(TUiMessage& m);
  virtual void HandleGetMinMaxInfo(TUiMessage& m);
  virtual void HandleMouseActivate(TUiMessage& m);
  virtual void AnswerHelpContext(TUiMessage& m);
  virtual void HandleTrackerCommand(TUiMessage& m);
  virtual void HandleGotoRequest(TUiMessage& m);
  virtual void AnswerCommandQuery(TUiMessage& m);
  virtual TMenuExtension* CreateMenuExtension();
  virtual bool HandlePageKeys(WPARAM key);
  virtual bool HandleShiftSelect(WPARAM key);
  virtual bool HandleEditKeys(WPARAM key);
  virtual void TextKeyDown(TUiMessage& m);
  virtual void ObjectKeyDown(TUiMessage& m);
  virtual void ObjectMoveKeyDown(TUiMessage& m);
  virtual void BlockKeyDown(TUiMessage& m);
  virtual void TextMouseMove(TUiMessage& m);
  virtual void TextMouseButton(TUiMessage& m);
  virtual void TextDblClick(TUiMessage& m);
  virtual void ObjectMouseMove(TUiMessage& m);
  virtual void ObjectMouseButton(TUiMessage& m);
  virtual void BlockMouseMove(TUiMessage& m);
  virtual void BlockMouseButton(TUiMessage& m);
  virtual void BlockDblClick(TUiMessage& m);
  virtual void PrintPreview();
  virtual void Print(bool withDialog);
  virtual const char* GetDocumentName();
  virtual TUiScroller* CreateScroller();
  virtual void Normalize();
  virtual TUiTracker* CreateTracker();
  virtual void GotoPos(int32_t col, int32_t line, int entry, bool absolute);
  virtual void GotoTextPos(int32_t textCol, int32_t line, int entry, bool absolute);
  virtual void BuildDisplayLine(int32_t line, TPosList* objects, unsigned char* out);
  virtual void PaintLine(HDC dc, int32_t line, const unsigned char* text, bool page, int32_t count);
  virtual bool OwnsObject(TBlankObject* object);
  virtual void Clear();
  virtual TElementFactory* CreateElementFactory();
  virtual void ShowHelp(bool ctrl);
  virtual void ApplyFont(bool keepFont, bool refresh);
  virtual bool OmitLastLineBreak();
  virtual TPasteHook* CreatePasteHook();  // nil: none; the paste frees it
  virtual TLineList* GetProgramLines();
  virtual uint16_t ChooseNewObjectType();
  virtual bool AcceptLine(const char* text, int32_t lineIndex);
  virtual bool IsLineFull(int32_t col);
  virtual void SetModified(bool value, bool refresh);
  virtual void GetDefaultFont(LOGFONTA& font);
  virtual bool GetDocumentFormat(uint16_t& kind, uint16_t& version);
  virtual bool UpdateCaption();
  virtual bool InsertChar(TCStrObj* line, uint8_t c);
  virtual bool WidensLine(TCStrObj* line, uint8_t c);
  // The objects' part: entering, leaving, tracking and moving them with the
  // text. Text-only editors never reach them.
  // how: 2 a mouse press (always select), 1 step around only, 0 otherwise.
  virtual void EnterObject(int32_t col, int32_t line, TBlankObject* object, int how, bool byCaret);
  // direction: 0 up, 1 down, 2 right, 3 left, 4 no step (to the cell given).
  virtual void LeaveObject(int32_t col, int32_t line, int direction);
  virtual void NewObjectAtCaret();
  // Objects with their corner in the range move (option 4) or, with mode not 0,
  // spanning objects grow (option 2); mode 7 moves none. 0 as a last: no bound.
  virtual void ShiftObjects(int32_t col, int32_t line, int mode, int32_t lineDelta, int32_t colDelta,
                            int32_t lastLine, int32_t lastCol);
  // Editor data: false on success.
  virtual bool StoreData(TDataStream& stream);
  virtual bool LoadData(TDataStream& stream, bool keep);

  //--- objects
  void AddObject(TBlankObject* object);
  void RemoveObject(TBlankObject* object);
  void InsertObject(TBlankObject* object);
  void DeleteEditorObject(TBlankObject* object);  // the GDI call keeps its name
  void CreateObjectAt(int32_t col, int32_t line);
  TBlankObject* CloneObject(TBlankObject* object);
  TBlankObject* ObjectAt(int32_t col, int32_t line) { return ObjectAtAfter(col, line, nullptr); }
  TBlankObject* ObjectAtAfter(int32_t col, int32_t line, TBlankObject* after);
  TBlankObject* ObjectAtPixel(int32_t x, int32_t y, bool setCursor);
  TBlankObject* NextObject(TBlankObject* object, bool forward);
  bool IsCaretCell(int32_t col, int32_t line, bool strict);
  void LeaveCurrentObject() { LeaveObject(CaretCol, CaretLine, 4); }
  void StartKeyboardTracking(TBlankObject* object, uint8_t mode);
  // rect: left X, top Y, right W, bottom H.
  void SetObjectRect(TBlankObject* object, const RECT& rect, bool force, uint8_t newMode);
  void ApplyObjectRect(const RECT& rect, TBlankObject* object);
  void EndObjectTracking(const RECT* rect);
  void ShowTrackerRect(const RECT& rect);  // X, Y, W, H
  // A press on the current object's tracker starts a drag in the zone hit.
  bool PressOnTracker(POINT client);
  void ScrollObjectIntoView(TBlankObject* object, bool keepCorner);
  bool GetEditorDocumentFormat(TBlankObject* object, uint16_t& kind, uint16_t& version);

  //--- blocks
  void CopyBlock(TBlankObject* object);
  bool DeleteBlock(bool copyFirst, TBlankObject* object);
  void PasteBlock();
  void SelectAll();
  void LeaveBlock(TUiMessage& m);  // back to the previous mode; the key goes on as text

  //--- find and replace (the common dialogs, modeless)
  void OpenFindDialog(bool find);
  void OnFindMessage(FINDREPLACEA* record);
  bool FindNext(FINDREPLACEA* record, bool scroll, bool report);
  bool ReplaceOne(FINDREPLACEA* record, bool repaint, bool report);
  bool ReplaceAll(FINDREPLACEA* record, bool repaint, bool report);
  void SelectFound(int32_t textCol, int32_t line, bool scroll, int32_t length);
  bool MatchAtBlock(FINDREPLACEA* record);
  void ShowFindMessage(HWND dialog, const std::string& text);

  // Opens a document file: 0 as asked, 2 for reading only, 1 not at all.
  static int OpenDocumentFile(TBufferedFile*& file, const char* name, bool mustExist, bool readOnly);

  //--- what the tracker asks
  HWND TrackerWindow() override { return Window; }
  void TrackerCellToClient(int32_t& x, int32_t& y) override { TextToClient(x, y); }
  void TrackerCellsToPixels(int32_t& w, int32_t& h) override { TextToClientNoMargin(w, h); }
  int32_t TrackerCellWidth() override { return CellWidth(); }
  int32_t TrackerLineSpacing() override { return LineSpacingPx; }
  RECT TrackerClip() override;
  bool TrackerMinSize(int32_t& w, int32_t& h) override;

  //--- the model
  void TrimLineEnd(int32_t line, bool keepBeforeCaret);
  static int32_t TextToDisplayCol(const unsigned char* displayLine, int32_t textCol);
  static int32_t DisplayToTextCol(const unsigned char* displayLine, int32_t displayCol);
  int32_t LineDisplayLength(int32_t line, TPosList* objects);
  void ClearLines();
  void AfterNewText();  // caret, colouring and scroll state of a whole new text
  void ClearObjects();
  void ExtendLinesToObjects(TBlankObject* object);
  // Lines into the text before line at (1-based; the texts, or count empty
  // ones) and one line out of it, with the text's bookkeeping; objects stay.
  bool InsertLinesAt(int32_t at, const std::vector<std::string>* texts, int32_t count);
  bool RemoveLineAt(int32_t at);
  void RecountMaxLineLen();
  void SetMode(uint8_t mode);
  void SwapMode();
  uint8_t GetMode() const { return Mode; }
  bool BeepIfAllowed();
  TBlankObject* ObjectAtCell(int32_t col, int32_t line);
  // Replaces the text by the lines of a text (CR LF, LF or CR between lines).
  bool SetText(const char* text, size_t length);
  // Replaces the text by the lines (tabs expanded).
  bool SetLines(const std::vector<std::string>& lines);
  int32_t LineCount() const { return Lines ? Lines->Count : 0; }
  TCStrObj* CaretLineText() const { return Lines->Line(CaretLine); }
  // The caret's line as the name commands read it.
  struct TCaretText CaretText();
  // The file and the caret's text position, for the recent places.
  struct TEditorPlace CaretPlace();

  //--- the view
  // What a view frame's status line shows of this editor.
  TViewStatus CurrentViewStatus() const;
  void TextToClient(int32_t& x, int32_t& y);
  void ClientToText(int32_t& x, int32_t& y);
  void TextToClientNoMargin(int32_t& w, int32_t& h);
  void TextToPage(int32_t& x, int32_t& y);
  void TextToPageNoMargin(int32_t& w, int32_t& h);
  void UpdateScroller();
  void UpdatePageUnits();
  int32_t CellWidth() const;
  int32_t CellHeight() const;
  void PaintLines(HDC dc, int32_t first, bool page, bool all, int32_t last);
  // Lines on a printed page, each with the display line the entry gives.
  void PaintLinesOnPage(HDC dc, int32_t first, const std::vector<const unsigned char*>& entries, bool all,
                        int32_t last);
  void PrintLineRun(HDC dc, int32_t col, const char* text, int32_t count, int32_t line);
  void RepaintLine(int32_t line, int32_t last, int32_t count);
  void ScrollCaretIntoView(bool absolute);
  void TextChanged(int32_t line);  // the colouring's states from this line on are stale

  //--- keys and commands
  void MoveCaret(int32_t col, int32_t line, int entry, bool absolute, bool scroll);
  void TypeChar(uint8_t c);
  void InsertTab();
  void SplitLine();
  void Backspace();
  void DeleteAtCaret();
  void DeleteCaretLine();
  void WordMove(bool right);
  void KeyEnd();
  bool IsCommandEnabled(unsigned command);
  bool RunCommand(unsigned command);  // false for a command the editor does not carry out

 protected:
  explicit TUniEditor(TUiObject* parent);
  bool Init();  // false when a part could not be made

 private:
  // Whether a program line starts inside a block comment, kept line by line
  // and recomputed only from the first changed line down to the line asked.
  bool LineStartsInComment(int32_t line);
  void LinesInserted(int32_t at, int32_t count);  // at: 1-based number of the first new line
  void LinesRemoved(int32_t at, int32_t count);
  std::vector<uint8_t> commentAt_;  // per line: 1 when it starts in a block comment
  int32_t statesKnown_ = 1;         // lines from the top whose start state is right
  int32_t statesTentative_ = 1;     // lines whose stored states held before the last changes
  int32_t changedTo_ = 0;           // the last changed line since the states were right
  HCURSOR idleCursor_ = nullptr;
  SIZE scrolledSize_{-1, -1};  // the client size the bars were last set for
  bool settingBars_ = false;
};
