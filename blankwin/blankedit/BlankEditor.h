#pragma once
// The blank editor: the MDI child in which a blank is designed. Its view
// TBlankEditor is the universal text editor extended by what a blank has
// beyond text (the header, the formula section, the events and the trailer);
// the window of a filled blank stands on the same view and replaces some of
// its operations, so everything here is a virtual operation of the view.
//
// The blank file stays open for the window's life, for writing and shared for
// reading only: a second window, in this program or another, gets it read-only.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "blanks/BlankHeader.h"
#include "editmenus/BlankMenus.h"
#include "editors/TUniEditor.h"
#include "winframe/TViewFrame.h"

class TBlankFileOp;
class TBufferedFile;
class TDataStream;
class TFormulaLink;

// Private messages of the blank editor frame.
constexpr UINT WmBlankFindText = 2043;   // wParam from, lParam a heap text the frame frees
constexpr UINT WmBlankGotoCaret = 2045;  // wParam column, lParam line
constexpr unsigned kCmdBlankFind = 1008;
constexpr unsigned kCmdBlankSave = 24333, kCmdBlankOpenInto = 24330;

// An entry of the save dialog's type list: the blank set (1 standard, 2 the
// simplified-taxation set, 0 all files) and the block (0 none, 1 to 8).
struct TSaveAsType {
  int Set = 0, Block = 0;
};
// The entries offered for a blank of the set and block, in the list's order.
std::vector<TSaveAsType> SaveAsTypes(int set, int block);
std::string SaveAsTypeText(const TSaveAsType& type);
// The save dialog's filter of the entries, pairs ended by zeros.
std::string SaveAsFilter(const std::vector<TSaveAsType>& types);

// Open results of a blank file.
enum : int { kBlankOpenWritable = 0, kBlankOpenFailed = 1, kBlankOpenReadOnly = 2 };

class TBlankEditor : public TUniEditor, public TFrameView, public TBlankEditState {
 public:
  TBufferedFile* Stream = nullptr;  // the blank file, open for the window's life
  std::string FileName;
  TBlankHeader* Header = nullptr;
  TBlankFileParts Parts;            // formula lines, events, trailer
  uint8_t EditMode = 0;             // 0 edit, 1 import a DOS blank
  bool Quiet = false;
  bool HeaderChanged = false;
  uint8_t LoadState = kBlankNotLoaded;
  bool HeaderRead = false;          // the last load got as far as a header
  bool NoProgress = false;
  std::string TempCopy;             // a copy made before the first test run
  HWND PanWindow = nullptr;         // the middle-button panning window, while open
  TFormulaLink* FormulaLink = nullptr;  // the open formula-section window's, owned
  bool LawReference = false;        // the legal reference system knows the blank's title

  // Nil when a part cannot be made.
  static TBlankEditor* Construct(TUiObject* parent, const std::string& file, uint8_t mode);

  //--- the universal editor's operations it replaces
  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "TRTBLANKEDITOR"; }
  void AfterCreate() override;  // opens and loads the file
  void HandleCommand(TUiMessage& m) override;
  void AnswerCommandQuery(TUiMessage& m) override;
  const char* GetFileName() override { return FileName.c_str(); }
  const char* GetDocumentName() override { return FileName.c_str(); }
  void Normalize() override;
  void Clear() override;
  TElementFactory* CreateElementFactory() override;
  void SetModified(bool value, bool refresh) override;
  bool GetDocumentFormat(uint16_t& set, uint16_t& version) override;
  bool UpdateCaption() override;
  void HandleSetFocus(TUiMessage& m) override;
  // The save question; No after a test run puts the file back as it was.
  bool QueryClose() override;
  TPasteHook* CreatePasteHook() override;  // the names of pasted objects made unique

  //--- its own
  // 0 writable, 2 read-only (with the message), 1 failed; loads on 0 and 2.
  virtual int OpenBlankFile(const std::string& file);
  virtual bool LoadContent(bool merge, bool quiet);
  virtual void ReportLoadResult();
  // Stream steps: false on success.
  virtual bool ReadContent(TDataStream& stream, bool merge);
  virtual bool WriteContent(TDataStream& stream);
  // Writes the blank whole beside its file and puts it in place, the old one
  // kept as ".bak" when asked; a failure leaves the file as it was. True when stored.
  virtual bool StoreContent(bool makeBackup);
  virtual void ApplyUserSettings() {}
  // Stores when modified or forced, after the repeated-name check unless
  // forced; true when the file is as the window shows it. A refused or failed
  // save leaves the window modified.
  virtual bool Save(bool force);
  // False when the user stopped at the question on a repeated field name.
  virtual bool CheckRepeatedFields();
  virtual void HandleParentNotify(TUiMessage& m);
  virtual void HandleMiddleButton(TUiMessage& m);
  virtual void PrintSetupChanged(bool fromPreview) {}
  virtual std::string MakeCaption(const std::string& prefix, const std::string& title);
  virtual std::string GetFileKey();
  // The next occurrence of the text from the caret's line (or the given one);
  // the caret goes there. False when none.
  virtual bool FindText(const std::string& text, int32_t fromLine);
  virtual void GotoCaret(int32_t column, int32_t line);
  // The formula section's window (BlankFormulae.cpp): opened or brought
  // forward; closed with its text taken into the blank when it changed.
  virtual void OpenFormulaSection();
  virtual void CloseFormulaSection();
  // The formula window's text into the blank and its mark cleared; then Save.
  virtual bool SaveAll(bool force);
  //--- the commands, keys and menu of the page (BlankCommands.cpp)
  void HandleKeyDown(TUiMessage& m) override;
  void HandleChar(TUiMessage& m) override;
  TMenuExtension* CreateMenuExtension() override;
  void PrintPreview() override;
  uint16_t ChooseNewObjectType() override;
  bool BlankReadOnly() override { return ReadOnly != 0; }
  bool BlankCompiled() override { return Header && Header->IsCompiledBlank(); }
  // Keys taken before the main menu's hotkeys (F9 there recalculates).
  virtual bool WantsEditorKey(WPARAM key);
  // The command this editor carries out itself; false for the base editor's.
  virtual bool RunBlankCommand(unsigned id, TUiMessage& m);
  // Enabled state of a command it decides; false to leave it to the base editor.
  virtual bool BlankCommandState(unsigned id, bool& enabled);
  // The test run: kind 0 a view of its own (F9), kind 1 the open view reused.
  // A changed blank is stored first, a copy of the file kept to return to.
  virtual bool OpenForView(int kind);
  virtual bool GotoObjectByName(const std::string& text);
  // The events window over owner (the editor when nil); select: the event to
  // stand on; chosen: the event at OK. True when the events changed.
  virtual bool EditEvents(const std::string& select, std::string* chosen, TUiObject* owner = nullptr);
  virtual void EditCompilerOptions();
  virtual void EditPageSetup();
  virtual void PublishBlank();
  // The user-defined actions' list of the window kind.
  virtual int ActionListKind();
  // Declining to save after a test run: the copy made before it back in place,
  // whole, and removed. False (the copy kept) when it cannot be put back.
  virtual bool RestoreTestRunCopy();
  // A save made the copy of the test run stale.
  void DropTestRunCopy();
  //--- the blank's dialogs
  // 1001 and Ctrl+F5: the blank parameters; true when they changed.
  virtual bool EditParameters();
  // 24334: a new name, blank set and block; true when one was chosen (not yet stored).
  virtual bool SaveAs();
  // 1024 and F6: renaming the numbered fields from the caret's field.
  virtual void RenameFields();
  //--- blanks brought in from other files
  // The DOS blank of the transfer made into this blank, stored as a ".BLW"
  // of its name in this blank's folder; true when stored.
  virtual bool ImportDosBlank(TBlankFileOp& op);
  // The page, formula section and events of the transfer's blank in place of
  // this blank's, which keeps its header and file; true when brought in.
  virtual bool ImportOtherBlank(TBlankFileOp& op);
  // Asks for a blank, Windows or DOS, and brings it into this blank.
  virtual bool OpenFileIntoBlank();
  // Import mode: the DOS blank of the window's file stored as a Windows blank.
  virtual bool RunDosImport();

  //--- the frame's partner
  void SetFrameStatus(bool on) override { FrameStatus = on; }
  TViewStatus GetViewStatus() override;

 protected:
  explicit TBlankEditor(TUiObject* parent) : TUniEditor(parent) {}
  bool InitBlank(const std::string& file, uint8_t mode);
  // Opens the file for writing shared for reading, else for reading only.
  int OpenStream(const std::string& file);
};

class TBlankEditorFrame : public TViewFrame {
 public:
  uint8_t EditMode = 0;
  std::string FileName;

  // Nil when the status line or the view cannot be made.
  static TBlankEditorFrame* Construct(TUiObject* parent, const std::string& file);
  static TBlankEditorFrame* ConstructImport(TUiObject* parent, const std::string& file);

  TBlankEditorFrame(TUiObject* parent, const std::string& file, uint8_t mode);
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "TRTBLANKEDITOREX"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  TUiWindow* CreateView(void* argument) override;
  void AnswerFileQuery(TUiMessage& m) override;
  void HandleGotoPosition(TUiMessage& m) override;
  bool IsCommandEnabled(unsigned command) override;
  virtual LRESULT FindText(WPARAM from, char* text);
  virtual LRESULT GotoCaret(int32_t column, int32_t line);
  TBlankEditor* Editor() const { return dynamic_cast<TBlankEditor*>(View); }
};

// The section that blanks imported from DOS go to; empty: as the empty blank has it.
extern std::string gDosImportPart;

//--- opening a blank in its editor
// The editor window of the blank (the open one, or a new one); nil when none results.
TBlankEditorFrame* OpenBlankEditor(const std::string& file);
// Opens or finds the blank's editor and moves its caret to the column and line.
bool OpenBlankEditorAt(const std::string& file, int32_t column, int32_t line);
// Opens or finds the blank's editor and searches the text from the line.
bool OpenBlankAndFind(const std::string& file, const std::string& text, int32_t from);
// Opens or finds the blank's editor at a position of its formula section.
bool OpenBlankAtPosition(const std::string& file, const TGotoPosition* pos);

//--- what the blank editor reaches in the windows above it
struct TBlankEditorHooks {
  // The test run's view of the blank file: kind 0 a view of its own, kind 1
  // an open view of the file brought forward instead. 0 when none shows, 1 a
  // new view, 2 the open one.
  int (*OpenTestView)(const std::string& file, int kind) = nullptr;
  // The legal reference system: its presence test and its call for a text.
  bool (*LawSupportPresent)(const std::string& text) = nullptr;
  bool (*LawSupportCall)(const std::string& text) = nullptr;
  // The new-element dialog: the type code chosen, -1 when cancelled.
  int (*NewElementDialog)(TUiObject* owner) = nullptr;
};
void SetBlankEditorHooks(const TBlankEditorHooks& hooks);
const TBlankEditorHooks& BlankEditorHooks();

// User-defined action id of the editor's list: its line run with the blank's
// file name, part and title (in the variant in use); false when none ran.
bool RunBlankEditAction(TBlankEditor* editor, unsigned id);
// The legal reference system for the blank's title.
bool BlankLawSupportCall(TBlankEditor* editor);
