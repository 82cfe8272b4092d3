#pragma once
// The window in which a blank is filled in: the blank editor's view with the
// page read-only, an edit window over every input field, output fields that
// show what the blank's program computed, and the program run on opening and
// on every recalculation, keeping what was typed.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blanks/BlankArchive.h"
#include "blankwin/blankview/BlankHint.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blanks/TBlankElementFactory.h"
#include "blanks/TFieldObject.h"

class TModuleBase;
class TViewingMachine;

// Private messages of the view.
constexpr UINT WmViewNextInput = 2025, WmViewPrevInput = 2026, WmViewInputInvalid = 2027,
               WmViewQuery = 2028, WmViewFrameQuery = 2029, WmViewSetCurrent = 2038, WmViewHintObject = 2041,
               WmViewRecalcEvent = 2055;
constexpr LRESULT kViewAnswer = 666, kViewFrameAnswer = 777;
constexpr unsigned kCmdRecalc = 50011;

// A field of a filled blank: its typed value, and an edit window when it takes input.
class TFieldEditor : public TFieldObject {
 public:
  uint8_t ValueType = 2;
  unsigned char Data[256] = {};  // as the language lays values out (strings as short strings)
  std::string Shown;             // an output field's text
  HWND Edit = nullptr;
  bool Overflow = false;
  bool Quiet = false;  // its input error shows: leaving the field is not checked
  int32_t CreatedX = -1, CreatedY = -1;  // where its edit window was made

  TFieldEditor(TUniEditor* owner, int32_t x, int32_t y, int32_t w, int32_t h) : TFieldObject(owner, x, y, w, h) {}
  ~TFieldEditor() override;

  bool TakesInput() const { return IsInput() && KindByteB != 0; }
  uint8_t ValueTypeOfInput() const;
  void ResetValue();  // the default of the type
  // The edit window's text into the value; false when it is not valid.
  bool ReadInput();
  bool IsInputValid() const;
  void ShowInputError();
  // F2: the calculator, the calendar (Ctrl: today), the account choice, the
  // current time (Ctrl only), by the input type.
  void ChooseValue(bool ctrl);
  bool ChooseAccount();
  void ShowValue();               // the value into the edit window or the output text
  void SetDisplayForm(bool on);   // numbers: the display form when not being typed
  void TakeValue(uint8_t type, const void* value);  // from the program
  std::string EditText() const;
  void SetEditText(const std::string& text);
  void MakeEditWindow(TViewingMachine* view);
  void PlaceEditWindow();
  void Paint(HDC dc, int mode) override;
};

class TViewObjectFactory : public TViewElementFactory {
 protected:
  TBlankObject* MakeForRecord(TUniEditor* editor, int16_t type, uint8_t viewFlag) override;
 public:
  TBlankObject* NewElement(TUniEditor* editor, uint16_t type, uint8_t viewFlag = 0) override;
  // Reading the page again keeps the input objects the view already has.
  bool KeepsLoaded(const TBlankObject* o, bool viewFlag) override;
};

class TViewingMachine : public TBlankEditor {
 public:
  TModuleBase* Module = nullptr;
  uint32_t ModuleOptions = 5;
  bool CompileOnly = false, RunAtOnce = false;
  bool Running = false, Handler = false, Busy = false, Calculated = false, TimerEvent = false;
  TTimerEventList Timers;  // the "Timer:" events' Windows timers
  TBlankHintTimer Hint{this};
  TFieldEditor* Current = nullptr;
  int32_t ControlCounter = 100;  // the window ids of the live buttons and options
  TLineList* FormulaLines = nullptr;
  std::string StatusText;  // the current field's comment, as the status line shows it
  // The fields and options that have an identifier, sorted by it; of equal
  // identifiers the first in object order is kept.
  std::vector<std::pair<TIdentItem, TBlankObject*>> IdentIndex;

  static TViewingMachine* Construct(TUiObject* parent, const std::string& file, bool compileOnly, uint32_t options);

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "TRTVIEWINGMACHINE"; }
  void AfterCreate() override;
  int OpenBlankFile(const std::string& file) override;
  void HandleCommand(TUiMessage& m) override;
  void AnswerCommandQuery(TUiMessage& m) override;
  void HandleKeyDown(TUiMessage& m) override;
  bool QueryClose() override { return TUniEditor::QueryClose(); }  // a filled blank is not saved as a blank
  void HandleChar(TUiMessage&) override {}
  void HandleLButtonDown(TUiMessage& m) override;
  void HandleLButtonDblClk(TUiMessage& m) override { DefaultProc(m); }
  void HandleMouseMove(TUiMessage& m) override;
  void HandleSetFocus(TUiMessage& m) override;
  void HandleVScroll(TUiMessage& m) override;
  void HandleHScroll(TUiMessage& m) override;
  void HandleSize(TUiMessage& m) override;
  void HandleTimer(TUiMessage& m);
  TElementFactory* CreateElementFactory() override { return new TViewObjectFactory; }
  TLineList* GetProgramLines() override { return FormulaLines; }
  std::string MakeCaption(const std::string&, const std::string& title) override { return title; }
  TViewStatus GetViewStatus() override;

  //--- filling and recalculation
  bool MakeModule();
  bool RunBlankProgram(bool prepareOnly);
  void RecalcBlank();
  void RebuildAndRun(bool full);
  bool AllInputsValid();
  void ReadAllInputs(bool displayForm);
  std::vector<TFieldEditor*> InputFields();
  void NextInputObject(bool forward, WPARAM key);
  void SetCurrent(TFieldEditor* field);
  void PlaceEditWindows();
  //--- the blank's events
  bool FireBlankEvent(const std::string& name, const std::string& text1, bool fromTimer, const std::string& text2);
  // F2 to F9 with Ctrl or Shift; false when the blank has no such event.
  bool FireKeyEvent(WPARAM key, const std::string& text1, const std::string& text2);
  void StartTimerEvents();
  TFieldEditor* OutputFieldAt(int32_t x, int32_t y);
  //--- what the language asks
  // The page again as the file holds it, keeping the input objects and their values.
  void RebuildPage();
  void RebuildIdentIndex(bool warn);
  TBlankObject* ObjectByIdent(const std::string& name, int32_t number);
  bool GetFieldValueByIdent(const std::string& name, int32_t number, std::string& text);
  bool SetFieldValueByIdent(const std::string& name, int32_t number, uint8_t type, const void* value);
  void FocusInputField(const std::string& name);
  // A new object of the type placed at the cell; nil when the place is taken.
  TBlankObject* AddViewObject(int16_t type, int32_t column, uint8_t option, int32_t line);
  bool InsertPageLine(int32_t line);
  bool DeletePageLine(int32_t line);
  // The lines first..first+count-1 of the source (the page itself when nil)
  // with their objects, copies times after the target line.
  bool CopyFragment(TUniEditor* source, int32_t first, int32_t count, int32_t number, int32_t copies, int32_t target);
  bool CopyBlankLines(const std::string& file, int32_t first, int32_t count, int32_t number, int32_t copies,
                      int32_t target);
  void SetBlankTitle(const std::string& text);
  bool InsertText(const std::string& text);

 protected:
  explicit TViewingMachine(TUiObject* parent) : TBlankEditor(parent) {}
};

class TBlankViewFrame : public TBlankEditorFrame {
 public:
  bool RunAtOnce = false, CompileOnly = false;
  uint32_t ModuleOptions = 5;

  static TBlankViewFrame* Create(TUiObject* parent, bool runAtOnce, const std::string& file);
  TBlankViewFrame(TUiObject* parent, const std::string& file) : TBlankEditorFrame(parent, file, 0) {}
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "TRTVIEWFRAMEEX"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  TUiWindow* CreateView(void* argument) override;
  void AnswerFileQuery(TUiMessage& m) override;
  TViewingMachine* ViewOf() const { return dynamic_cast<TViewingMachine*>(View); }
};

// The view of the window that runs the module (or the module it runs for); nil when none.
TViewingMachine* GetModuleView(TModuleBase* module);
// The field access and page changes of the blank language on the running view.
void InstallViewPageHooks();
// The view behind a window (a view frame, or the view itself); nil when none.
TViewingMachine* GetViewOfWindow(TUiObject* window);
TViewingMachine* GetActiveBlankView();
// A new view of the blank under the main window; true when it opened.
bool OpenBlankForFilling(const std::string& file, bool runAtOnce);
// The blank compiled in a view that never shows: 0 compiled, 1 failed, 2 up
// to date (minimal), as the batch compilation counts.
int CompileBlankInView(const std::string& file, uint32_t options, bool minimal);
// The batch compilation's blanks: the list of all blanks and the blank files
// found in the blank folders, each compiled in a compile-only view.
void InstallBlankBatch();
// The blank language's services of an open blank (symbols, fields by name).
void InstallBlankViewServices();
struct TSysParamHooks;
void InstallBlankViewParams(TSysParamHooks& params);
