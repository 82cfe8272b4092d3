#pragma once
// The editor of typical-operation files: a plain text editor (or the editor
// control's document kind) that knows where each definition lies and checks,
// compiles, runs and publishes the definition under the caret. Saving writes
// the file's code page into the settings and reads the typical operations again.
#include <cstdint>
#include <string>

#include "editors/PlainEditor.h"

class TUiObject;
class TEditorKind;

class TTipOpEditor : public TAntiWord {
 public:
  static TTipOpEditor* Construct(TUiObject* parent, const char* fileName);
  const char* ClassName() override { return "TipOpEditor"; }
  bool Dispatch(TUiMessage& m) override;
  void HandleCommand(TUiMessage& m) override;
  void AnswerCommandQuery(TUiMessage& m) override;
  void HandleKeyDown(TUiMessage& m) override;
  void HandleSysKeyDown(TUiMessage& m) override;
  TMenuExtension* CreateMenuExtension() override;
  bool AskOpenFileName(std::string& name, bool& windows) override;
  bool AskSaveFileName(std::string& name, bool& windows, bool& closedLibrary) override;
  void AfterLoad() override;
  void AfterSave() override;

  std::string File() const { return FileName ? FileName : ""; }
  TUiObject* Owner() { return Parent ? Parent : this; }

 private:
  explicit TTipOpEditor(TUiObject* parent) : TAntiWord(parent) {}
  // The saved text is what the commands read: a changed text is saved first.
  bool Saved();
  void ChooseDefinition();
};

class TTipOpEditorFrame : public TAntiWordFrame {
 public:
  static TTipOpEditorFrame* Construct(TUiObject* parent, const char* fileName);
  const char* ClassName() override { return "TipOpEditorFrame"; }
  TAntiWord* CreateEditView(const char* fileName, void* argument) override;
  void AnswerFileQuery(TUiMessage& m) override;

 private:
  TTipOpEditorFrame(TUiObject* parent, const char* caption, const char* fileName);
};

// The typical-operations document kind of the editor control.
TEditorKind* NewTipOpEditorKind();

// On the definition covering a line of a file (nothing when none covers it).
void RunOrCheckTipOpAt(TUiObject* owner, const std::string& fileName, int32_t line, bool run);
bool GetTipOpCodeStateAt(const std::string& fileName, int32_t line, bool& interpreted);
void PublishTipOpAt(TUiObject* owner, const std::string& fileName, int32_t line);
bool ChooseTipOpLineInFile(TUiObject* owner, const std::string& fileName, int32_t& line);

bool EditTipOpFile(const std::string& fileName, const TGotoPosition* pos);
bool ChooseTipOpFileToEdit();
bool EditTipOpDefinition();
// The name of a definition chosen in the list; false on Cancel.
bool ChooseTipOpName(TUiObject* owner, std::string& name);

// What the editor asks of the shell: the recent source files.
void SetTipOpSourceHook(void (*addRecentSource)(const std::string&));
