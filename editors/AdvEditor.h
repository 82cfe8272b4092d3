#pragma once
// The advanced editor: an MDI window showing one document through the
// outside editor control, with a status line. The document's kind decides
// titles, dialogs, code pages and its own commands.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editors/EditorControl.h"
#include "editors/EditorKinds.h"
#include "editors/LangCommands.h"
#include "editors/NameAtCaret.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TStatusBarWindow.h"

class TMenuExtension;
class TAdvEditPrintout;

// Messages of the control to its frame and of the openers to an editor.
constexpr UINT WmEdPosition = 32990, WmEdNotFound = 32991, WmEdInsertText = 2050;
constexpr UINT_PTR kFileWatchTimer = 1212;

class TAdvEditor {
 public:
  TEditorControlLib* Binding = nullptr;
  TEdHandle Ctrl = nullptr;
  HWND CtrlWindow = nullptr;
  TAdvEditFrame* Frame = nullptr;
  EdSettingsRecord Settings{};
  std::string FileName;
  int32_t Mode = kModeDos866;
  int32_t CaretColumn = -1, CaretLine = -1;  // 0-based as the control reports them
  uint8_t Modified = 0;
  WNDPROC PreviousProc = nullptr;
  TEditorKind* Kind = nullptr;  // the frame's
  TMenuExtension* MenuExt = nullptr;
  TColourer* Colourer = nullptr;
  uint32_t FileTime = 0;
  UINT_PTR Timer = 0;

  // Nil without a binding or a usable kind.
  static TAdvEditor* Create(TAdvEditFrame* frame, const std::string& file, TEditorKind* kind);
  ~TAdvEditor();

  // Makes the control window and loads the first document.
  bool CreateControl();
  bool LoadInitial();
  bool LoadFile(const std::string& name, int32_t mode);
  bool SaveFile(const std::string& name, int32_t mode);
  bool Save();
  void Open();
  void SaveAs();
  void SetMode(int32_t mode);
  void SetText(const std::string& text);
  bool InsertText(const std::string& text);
  int32_t LineCount();
  // The line (0-based) in code page 1251, at most 255 characters; flag 1 the selection.
  std::string LineText(int32_t line, int32_t flag = 0);
  bool GetCaret(int32_t& column, int32_t& line);
  struct TEditorPlace Place();  // for the recent places
  bool skipStar_ = false;
  // The caret's line as the name commands read it.
  TCaretText CaretText();
  void MoveCaret(int32_t line, int32_t column);
  // The lines (0-based) in code page 1251.
  TLineReader LineReader();
  bool WriteClosedLibrary(const std::string& name);
  void SetModified(bool on);
  void GotoPosition(WPARAM flags, LPARAM position);
  void CheckFileChanged();
  bool CanExec(int32_t command) { return Ctrl && Binding->CanExecCommand(Ctrl, command); }
  void Exec(int32_t command) {
    if (Ctrl) Binding->ExecCommand(Ctrl, command);
  }
  bool HandleCommand(unsigned id);
  bool CommandEnabled(unsigned id, bool& enabled);
  void RepaintStatus();
  void ReloadSettings();
  // The control's pages through a print job (the print dialog or not) and the preview.
  TAdvEditPrintout* MakePrintout();
  void Print(bool withDialog);
  void PrintPreview();
  int32_t StartingMode();

 private:
  static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OwnControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
  void RememberFileTime(const std::string& name);
};

class TAdvEditFrame : public TCommandWindow {
 public:
  TAdvEditor* Editor = nullptr;
  uint8_t Loaded = 0;
  TStatusBarWindow* Status = nullptr;
  TEditorKind* Kind = nullptr;

  // Nil when the kind is nil; takes the kind in every case.
  static TAdvEditFrame* Create(TUiObject* parent, const std::string& file, TEditorKind* kind);
  void Destruct() override;
  const char* ClassName() override { return "AdvEditFrame"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  bool QueryClose() override;
  bool Dispatch(TUiMessage& m) override;
  void HandleSize(TUiMessage& m) override;
  bool IsCommandEnabled(unsigned command) override;
  void UpdateTitle();
  TTaggedStrNode* StatusPanes();

 private:
  TAdvEditFrame(TUiObject* parent, const std::string& file, TEditorKind* kind);
  std::string file_;
};

bool IsAdvEditFrame(TUiObject* window);
// Shows the file in a new advanced editor of the kind (which it takes) and
// moves it to the position; false (nothing shown) without the control or
// when the document cannot be loaded.
bool OpenAdvancedEditor(TEditorKind* kind, const std::string& file, const TGotoPosition* pos);
// The wide form of a 1251 text, and back.
std::wstring WideOf(const std::string& text);
std::string AnsiOf(const wchar_t* text, int length);
