#pragma once
// The error window: an MDI table window "Ошибки" that lists the messages of the
// blank language's current run. There is at most one; the language's error
// reporting reaches it only through the hooks InstallErrorWindow sets.
#include <string>

#include "formula/runtime/ErrorReport.h"
#include "tables/TDdeTableGrid.h"
#include "tables/TTableFrame.h"
#include "winframe/TMenuExtension.h"

constexpr uint16_t kErrorWinKind = 84;
constexpr uint16_t kCmdClearErrors = 13615;
constexpr uint16_t kCmdOpenErrorLog = 13616;
constexpr uint16_t kCmdOpenRowSource = 134;

// "Очистить" and "Открыть журнал ошибок" at the end of the Edit menu.
class TErrorWinMenuExt : public TMenuExtension {
 protected:
  void AddItems() override;
};

class TErrorGrid : public TDdeTableGrid {
 public:
  TErrorList List;

  explicit TErrorGrid(TUiObject* parent);
  TMenuExtension* NewMenuExtension() override;
  bool IsCommandEnabled(unsigned command) override;
  bool GetSettingsSection(PStr& section) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  void GetTitle(PStr& text) override;
  int32_t RowCount() override { return List.Count(); }
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  void DoCommand(uint16_t& command) override;
  uint16_t GetRowLayout() override { return 513; }
};

class TErrorWin : public TTableFrame {
 public:
  TErrorWin();
  ~TErrorWin() override;
  TTableGrid* CreateGrid(void*) override;
  TErrorGrid* ErrorGrid() const { return static_cast<TErrorGrid*>(Grid); }
};

// How the source of a message is opened: by the blank windows, the typical
// operations' editor and the text editors, which sit above this window.
struct TSourceOpeners {
  void (*blankAtGraph)(const std::string& path, const std::string& graph, int32_t column) = nullptr;
  void (*blankAtPosition)(const std::string& path, int32_t column, int32_t line) = nullptr;
  void (*tipOpFile)(const std::string& path, int32_t column, int32_t line) = nullptr;
  void (*editor)(const std::string& path, int32_t column, int32_t line) = nullptr;
  void (*errorLog)(uint8_t logKind) = nullptr;
};

// The one error window; nil when none is open.
TErrorWin* FindErrorWin();
// Opens the source of a message in the window its file's kind asks for.
void OpenMessageSource(const TErrorMessage& message);
// Installs the window as the language's error window.
void InstallErrorWindow(const TSourceOpeners& openers = {});
