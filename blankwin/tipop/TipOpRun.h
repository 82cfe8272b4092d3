#pragma once
// Running a typical operation: its definition's text becomes a module of the
// blank language whose input fields stand in a modeless dialog; the program's
// input statement waits in a loop of its own while the main window and the
// dialog's parent are disabled, and the operations it prepares are stored
// through the journal's write layer (the operation dialog's checks).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formula/runtime/Module.h"
#include "winframe/TUiDialog.h"

class TTipOpDef;
class TUiInputLine;
class TTipOpList;

struct TTipOpLabel {
  std::string Text;
  int32_t Column = 0, Line = 0;
};
struct TTipOpBinding {
  uint16_t Length = 0;  // 0: takes no value
  std::string Field;
  uint8_t Type = 0;
  TUiObject* Control = nullptr;
  TUiInputLine* Input = nullptr;  // nil for a check box
};

class TTipOpGraphHost : public TGraphHost {
 public:
  std::vector<TTipOpLabel> Labels;
  std::vector<TTipOpBinding> Bindings;
  TTipOpBinding* FocusRequest = nullptr;
  uint16_t DeclFlags = 0;  // 2 inputs local, 4 common, as the dialog declares them
  bool RunInput(const std::vector<TFieldDesc*>* fields) override;
  bool StopInput(bool value) override;
  bool ReadFieldControl(TFieldDesc* field, void* value) override;
  void EndInput(bool accepted);
  TTipOpBinding* Binding(const unsigned char* name);
};

// A dialog laid out on the character grid whose controls scroll vertically
// when they reach below the screen: only VisibleRows rows stand in it, the
// others are moved out of sight until scrolled to or focused.
class TScrollGridDialog : public TUiDialog {
 public:
  int32_t TopRow = 0, LastRow = 0, VisibleRows = 0;
  bool Scrolling = false;
  using TUiDialog::TUiDialog;
  // The visible rows the screen's work area leaves, and whether lines beyond them need scrolling.
  void PlanRows(int32_t lastLine);
  void ExtendToFit(TUiObject* control, bool withButtonRow) override;
  void AfterShow() override;
  void HandleVScroll(TUiMessage& m) override;
  void HandleCommand(TUiMessage& m) override;
  void ScrollTo(int32_t row);
  void ShowRowOf(HWND control);
  int RowHeight() const { return LineHeight() + LineSpacing; }

 private:
  struct TPlacedWindow {
    HWND Window;
    int32_t Row, X, Y;
  };
  std::vector<TPlacedWindow> placed_;
};

class TTipOpDialog : public TScrollGridDialog {
 public:
  TModuleBase* Module = nullptr;
  bool MayClose = false;
  std::string HelpRef, DocName;
  TTipOpDialog(TUiObject* owner, const std::string& helpRef, const std::string& docName, TModuleBase* module);
  bool BuildControls() override;
  bool QueryClose() override;
  bool QueryCancel() override;
  void ShowHelp() override;
  void HandleCommand(TUiMessage& m) override;
};

extern bool TipOpDialogRunning;
extern bool TipOpAccepted;  // the last input was confirmed ("результат_тип_опер")
extern std::string LastTipOpPath;

bool RunTipOp(TUiObject* owner, const std::string& reference, bool addToRecent);
bool ChooseAndRunTipOp(TUiObject* owner, const std::string& path, bool withManual, bool& cancelled);
bool RunTipOpDef(TUiObject* owner, TTipOpDef* def, bool& stopped, bool& repeat);
// A definition's help reference, "topic" or "topic#context", shown with the
// document's help; false when nothing was shown.
bool ShowHelpRef(const std::string& document, const std::string& reference, bool context);

// Field access of the language while the dialog shows the module's fields.
bool GetTipOpFieldText(TModuleBase* module, const unsigned char* name, PStr& text);
bool SetTipOpFieldValue(TModuleBase* module, const unsigned char* name, const void* value, uint8_t type);
bool GetTipOpFieldEnabled(TModuleBase* module, const unsigned char* name, PStr& text);
bool EnableTipOpField(TModuleBase* module, const unsigned char* name, const void* value, uint8_t type);
bool FocusTipOpField(TModuleBase* module, const unsigned char* name);

// The list dialog "Типовые Операции": answers 2 Cancel, 7 manual entry, 1 a
// choice (row text and definition position).
int RunTipOpListDialog(TUiObject* owner, TTipOpList* list, uint32_t kinds, const std::string& fileFilter,
                       bool withManual, const std::string& path, std::string& rowText, int32_t& position);
TTipOpDef* ChooseTipOpDef(TUiObject* owner, const std::string& fileFilter, TTipOpList* list);

// Where a run records a recent typical operation (the menus own the list).
void SetTipOpRecentHook(void (*add)(const std::string&));
// Where help is shown (the shell's help routing): the document as the default
// file, the topic, its context and the flag; false when no help was found.
using TTipOpHelpShower = bool (*)(std::string_view document, std::string_view topic, int context, int flag);
void SetTipOpHelpHook(TTipOpHelpShower show);
// Installs the typical operations into the journal, the language and the menus.
void InstallTipOps();
