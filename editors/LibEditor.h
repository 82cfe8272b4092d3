#pragma once
// The library editor: a function library or a source program of the language
// in the program's own editor, for when the outside editor control is not
// there. Checking or compiling (F9), running, publishing, the file's options,
// the library's contents, user actions and saving as a closed library.
#include <string>

#include "editors/LangCommands.h"
#include "editors/PlainEditor.h"

class TLibEditorView : public TAntiWord {
 public:
  uint8_t Source = 0;  // a source program, else a library
  std::string Title;

  static TLibEditorView* Construct(TUiObject* parent, const char* fileName, bool source, const std::string& title);

  const char* ClassName() override { return "LibEditorView"; }
  void HandleCommand(TUiMessage& m) override;
  void AnswerCommandQuery(TUiMessage& m) override;
  bool Dispatch(TUiMessage& m) override;
  void HandleKeyDown(TUiMessage& m) override;
  void HandleSysKeyDown(TUiMessage& m) override;
  void HandleChar(TUiMessage& m) override;
  TMenuExtension* CreateMenuExtension() override;
  bool UpdateCaption() override;
  bool AskOpenFileName(std::string& name, bool& windows) override;
  bool AskSaveFileName(std::string& name, bool& windows, bool& closedLibrary) override;
  void AfterSave() override;
  TLineList* GetProgramLines() override { return Lines; }
  bool WriteClosedLibrary(const std::string& name) override;

  // The owner of compilations and dialogs: the frame.
  TUiObject* Owner() { return Parent ? Parent : this; }
  std::string File() const { return FileName ? FileName : ""; }
  void Compile();
  void Run();
  void ShowContents();
  void FileOptions();

 private:
  explicit TLibEditorView(TUiObject* parent) : TAntiWord(parent) {}
  TLineReader LineReader();
  std::string RunDirective();
};

class TLibEditorFrame : public TAntiWordFrame {
 public:
  // Nil when the view cannot be made; title empty: "Редактор библиотек".
  static TLibEditorFrame* Construct(TUiObject* parent, bool source, const std::string& title, const char* fileName);
  const char* ClassName() override { return "LibEditor"; }
  TAntiWord* CreateEditView(const char* fileName, void* argument) override;
  void AnswerFileQuery(TUiMessage& m) override;

  uint8_t Source = 0;
  std::string Title;

 private:
  TLibEditorFrame(TUiObject* parent, bool source, const std::string& title, const char* fileName);
};

// The library save dialog: the Windows text, DOS text, closed library and
// any file filters; false when cancelled.
bool AskLibrarySaveName(TUiObject* owner, std::string& name, bool& windows, bool& closedLibrary);
