#pragma once
// The program's own plain text editor: a view (TAntiWord) that reads and writes
// one file in the Windows or the DOS code page, inside a view frame
// (TAntiWordFrame) whose status line adds the code page and the file name.
// The library editor, the source-text editor of the shell and the syntax
// preview of the colour settings stand on it.
#include <cstdint>
#include <string>

#include "editors/BlankFileOp.h"
#include "editors/TUniEditor.h"
#include "winframe/TViewFrame.h"

// Commands of the plain editor.
constexpr unsigned CmdEditorOpen = 24330, CmdEditorSave = 24333, CmdEditorSaveAs = 24334;

class TAntiWord : public TUniEditor, public TFrameView {
 public:
  char* FileName = nullptr;         // owned (CStrNew)
  uint8_t MustExist = 1;            // 0: the text is loaded without looking for the file
  TBlankFileOp* Transfer = nullptr; // the last successful load or save; holds the file
  uint8_t Windows = 0;              // 1 code page 1251, 0 DOS 866
  TTextFileFormat Format;           // what the last reading learnt of the file

  // Nil when the editor or the copy of the name cannot be made.
  static TAntiWord* Construct(TUiObject* parent, const char* fileName);

  //--- the universal editor's operations it replaces
  void Destruct() override;
  const char* ClassName() override { return "AntiWord"; }
  void AfterCreate() override;
  bool QueryClose() override;
  void HandleCommand(TUiMessage& m) override;
  void AnswerCommandQuery(TUiMessage& m) override;
  const char* GetFileName() override { return FileName; }
  const char* GetDocumentName() override { return FileName; }
  TMenuExtension* CreateMenuExtension() override;
  void SetModified(bool value, bool refresh) override;

  //--- its own
  // The chosen name and code page; false when cancelled.
  virtual bool AskOpenFileName(std::string& name, bool& windows);
  virtual bool AskSaveFileName(std::string& name, bool& windows, bool& closedLibrary);
  // One transfer of the kinds of TBlankFileOp; true when it was made.
  virtual bool TransferFile(const char* fileName, int kind);
  virtual void AfterLoad() {}
  virtual void AfterSave() {}

  // The commands: open (closing the window when the dialog is cancelled and
  // closeWhenCancelled is set), reload in the current code page, save, save as.
  void OpenCommand(bool closeWhenCancelled);
  void Reload();
  bool Save();
  void SaveAs();
  // Writes all lines under the name as a closed library; the library editor's.
  virtual bool WriteClosedLibrary(const std::string& name) { return false; }

  //--- the frame's partner
  void SetFrameStatus(bool on) override { FrameStatus = on; }
  TViewStatus GetViewStatus() override;

 protected:
  explicit TAntiWord(TUiObject* parent) : TUniEditor(parent) {}
  bool InitView(const char* fileName);
  void ResetView();
  bool SetFileName(const char* name);
  // Asks once whether characters without a DOS form may be written as the
  // nearest DOS ones; false when the save is to stop.
  bool AcceptDosSubstitutes();
};

class TAntiWordFrame : public TViewFrame {
 public:
  // The frame with its view made by CreateView from the name and the argument;
  // nil when either cannot be made.
  template <class Frame>
  static Frame* Construct(Frame* frame) {
    return TViewFrame::Construct(frame, nullptr);
  }

  TAntiWordFrame(TUiObject* parent, const char* caption, const char* fileName, void* argument);
  void Destruct() override;
  const char* ClassName() override { return "AntiWordFrame"; }
  TStatusBarWindow* CreateStatusBar() override;
  TUiWindow* CreateView(void*) override;
  bool IsCommandEnabled(unsigned command) override;

  // Makes the view of the descendant: a plain TAntiWord here.
  virtual TAntiWord* CreateEditView(const char* fileName, void* argument);
  TAntiWord* Editor() const { return dynamic_cast<TAntiWord*>(View); }
  // The view frame's panes with the code page in place of the filling pane and
  // the file name as the new filling pane.
  TTaggedStrNode* GetPlainStatusPanes();

 protected:
  char* fileName_ = nullptr;  // owned until the view is made
  void* argument_ = nullptr;
};
