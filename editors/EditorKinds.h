#pragma once
// What a document of the advanced editor is: the kind's controller answers
// the title, icon, help, menu, file dialogs and code page, and takes the
// commands and keys the editor does not handle itself.
#include <windows.h>

#include <cstdint>
#include <string>

class TAdvEditFrame;
class TAdvEditor;
class TMenuExtension;

// Code-page modes: Windows, DOS, the control's Unicode forms, and a closed
// library (only as a save dialog's answer).
enum : int32_t { kModeWin = 1, kModeUni2 = 2, kModeDos866 = 3, kModeUni4 = 4, kModeUni5 = 5, kModeClosedLib = 100 };

class TEditorKind {
 public:
  TAdvEditFrame* Window = nullptr;
  TAdvEditor* Editor = nullptr;

  virtual ~TEditorKind() = default;
  virtual void SetWindow(TAdvEditFrame* window) { Window = window; }
  virtual void SetEditor(TAdvEditor* editor) { Editor = editor; }
  virtual std::string GetTitle(const std::string& file) = 0;
  virtual std::string GetIconName();
  virtual uint16_t GetWindowKind() { return 0; }
  virtual uint16_t GetHelpContext() = 0;
  virtual bool WantsColouring() { return true; }
  virtual bool IsReadOnly() { return false; }
  virtual TMenuExtension* CreateMenuExtension() = 0;
  virtual bool IsCommandEnabled(unsigned) { return false; }
  virtual bool DoCommand(unsigned) { return false; }
  virtual void KeyDown(WPARAM) {}
  virtual void SysKeyDown(WPARAM) {}
  // A key the document takes before the MDI's own keys.
  virtual bool WantsKey(WPARAM) { return false; }
  virtual bool CanClose() { return AskSave(); }
  virtual void EditorClosed() {}
  virtual bool IsFileBased() { return true; }
  virtual bool OwnsFileCommands() { return true; }
  virtual int32_t DefaultCodeMode() { return kModeDos866; }
  virtual bool DetectsCodeMode() { return false; }
  virtual int32_t CodeModeOfFile(const std::string&) { return kModeDos866; }
  virtual bool AsksWhenMissing() { return false; }
  virtual bool ShortLines() { return false; }
  virtual bool AskOpenName(std::string&, int32_t&) { return false; }
  virtual bool AskSaveName(std::string&, int32_t&) { return false; }
  virtual void AfterLoad() {}
  virtual void AfterSave() {}
  virtual bool WatchesFile() { return false; }
  virtual bool HasFileReferences() { return false; }
  virtual bool FindFileReference(const std::string&, int32_t, int32_t&, int32_t&, std::string&) { return false; }

  // The shared close check: a changed document asks Yes (save), No, Cancel.
  bool AskSave();
  // Looks the key up in the user-action lists of the kind; true when one ran.
  bool ActionKey(int listKind, WPARAM key);
};

// Function libraries and source programs of the language.
class TLibraryKind : public TEditorKind {
 public:
  std::string GetTitle(const std::string& file) override;
  uint16_t GetHelpContext() override { return 4000; }
  TMenuExtension* CreateMenuExtension() override;
  bool IsCommandEnabled(unsigned id) override;
  bool DoCommand(unsigned id) override;
  bool WantsKey(WPARAM key) override;
  void KeyDown(WPARAM key) override;
  void SysKeyDown(WPARAM key) override;
  bool DetectsCodeMode() override { return true; }
  int32_t CodeModeOfFile(const std::string& file) override;
  bool ShortLines() override { return true; }
  bool AskOpenName(std::string& file, int32_t& mode) override;
  bool AskSaveName(std::string& file, int32_t& mode) override;
  void AfterSave() override;
  bool WatchesFile() override { return true; }
  // The program of the "#RUN:" line; empty when none.
  std::string RunDirective();

 protected:
  void FileOptions(bool source);
};

class TSourceKind : public TLibraryKind {
 public:
  std::string GetTitle(const std::string& file) override;
  TMenuExtension* CreateMenuExtension() override;
  bool IsCommandEnabled(unsigned id) override;
  bool DoCommand(unsigned id) override;
  bool WantsKey(WPARAM key) override;
  void KeyDown(WPARAM key) override;
  int32_t CodeModeOfFile(const std::string& file) override;
  bool AskOpenName(std::string& file, int32_t& mode) override;
  bool AskSaveName(std::string& file, int32_t& mode) override;
  void AfterSave() override {}
};

// A log: DOS or Windows text, opened at its end, cleared, reloaded.
class TLogViewKind : public TEditorKind {
 public:
  explicit TLogViewKind(bool dos) : Dos(dos) {}
  uint8_t Dos = 0;
  std::string GetTitle(const std::string& file) override;
  uint16_t GetHelpContext() override { return 4000; }
  TMenuExtension* CreateMenuExtension() override;
  bool IsCommandEnabled(unsigned id) override;
  bool DoCommand(unsigned id) override;
  void KeyDown(WPARAM key) override { ActionKey(7, key); }
  void SysKeyDown(WPARAM key) override { ActionKey(7, key); }
  bool OwnsFileCommands() override { return false; }
  int32_t DefaultCodeMode() override { return Dos ? kModeDos866 : kModeWin; }
  void AfterLoad() override;
  bool HasFileReferences() override { return true; }
  bool FindFileReference(const std::string& line, int32_t column, int32_t& refLine, int32_t& refColumn,
                         std::string& file) override;
};

// A read-only document under a caption of its own (news, version, the dealer's text).
class TDocViewKind : public TEditorKind {
 public:
  TDocViewKind(const std::string& title, bool dos) : Title(title), Dos(dos) {}
  std::string Title;
  uint8_t Dos = 0;
  std::string GetTitle(const std::string&) override { return Title; }
  uint16_t GetHelpContext() override { return 1405; }
  bool WantsColouring() override { return false; }
  bool IsReadOnly() override { return true; }
  TMenuExtension* CreateMenuExtension() override { return nullptr; }
  bool OwnsFileCommands() override { return false; }
  int32_t DefaultCodeMode() override { return Dos ? kModeDos866 : kModeWin; }
};

// What the formula-section kind needs of the blank editor window.
class TFormulaBlankWindow {
 public:
  virtual ~TFormulaBlankWindow() = default;
  virtual bool IsUsable() = 0;
  virtual std::string BlankTitle() = 0;
  virtual bool IsCompiled() = 0;
  virtual bool IsModified() = 0;
  virtual void CompilerOptions() = 0;
  virtual void Compile(bool run) = 0;
  virtual void Save() = 0;
  virtual void Publish() = 0;
  virtual bool RunAction(unsigned id) = 0;   // kind 5 user action
  virtual void FormulaEditorClosed() = 0;
  virtual bool LawSupportCall() = 0;
  virtual HWND Handle() = 0;
};

class TFormulaSectionKind : public TEditorKind {
 public:
  TFormulaSectionKind(TFormulaBlankWindow* blank, bool reference) : Blank(blank), Reference(reference) {}
  TFormulaBlankWindow* Blank;
  uint8_t Reference = 0;
  std::string GetTitle(const std::string&) override;
  std::string GetIconName() override;
  uint16_t GetHelpContext() override { return 1231; }
  TMenuExtension* CreateMenuExtension() override;
  bool IsCommandEnabled(unsigned id) override;
  bool DoCommand(unsigned id) override;
  // F9 test-runs the blank, before the main menu's hotkey takes it.
  bool WantsKey(WPARAM key) override;
  void KeyDown(WPARAM key) override;
  void SysKeyDown(WPARAM key) override;
  bool CanClose() override { return true; }
  void EditorClosed() override;
  bool IsFileBased() override { return false; }
  int32_t DefaultCodeMode() override { return kModeWin; }
  bool ShortLines() override { return true; }

 private:
  bool BlankUsable() { return Blank && Blank->IsUsable(); }
};

// A plain text.
class TPlainTextKind : public TEditorKind {
 public:
  TPlainTextKind(bool rememberPath, uint8_t choice) : PathMode(rememberPath), Choice(choice) {}
  uint8_t PathMode = 0, Choice = 0;  // choice: 0 by the settings, 1 Windows, 2 DOS, 3 Unicode
  std::string GetTitle(const std::string& file) override;
  uint16_t GetHelpContext() override { return 1008; }
  bool WantsColouring() override { return false; }
  TMenuExtension* CreateMenuExtension() override;
  bool IsCommandEnabled(unsigned id) override;
  bool DoCommand(unsigned id) override;
  void KeyDown(WPARAM key) override { ActionKey(6, key); }
  void SysKeyDown(WPARAM key) override { ActionKey(6, key); }
  bool CanClose() override;
  int32_t DefaultCodeMode() override;
  bool AsksWhenMissing() override { return true; }
  bool AskOpenName(std::string& file, int32_t& mode) override;
  bool AskSaveName(std::string& file, int32_t& mode) override;
};

// The plain open and save dialogs of text files; mode 1 for the first filter, 3 otherwise.
bool AskPlainTextName(HWND owner, bool save, std::string& file, int32_t& mode);
