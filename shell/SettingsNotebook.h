#pragma once
// The settings notebook "Настройки": thirteen pages on a tab control. The
// pages edit one transfer record, never the settings themselves; OK applies
// the record only when something changed, through the settings records and
// the settings-file routines, and each apply raises its notices once.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/ProgramSettings.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiDialog.h"

struct TCompilerSettings;

//--- The transfer record and its segments
constexpr int kTransferSize = 2904;
struct TSettingsSegment {
  int Offset, Size;
};
enum SettingsPageIndex {
  spGeneral = 0, spFormats, spDocuments, spReports, spFolders, spHighlight, spJournal, spView, spFonts,
  spMenus, spEvents, spNetwork, spUsers, spPageCount
};
// The segment of a page; {0, 0} for the pages that edit their tables directly.
TSettingsSegment SettingsSegment(int page);

struct TSettingsTransfer {
  uint8_t Bytes[kTransferSize] = {};
  uint8_t* Segment(int page) { return Bytes + SettingsSegment(page).Offset; }
  uint16_t Word(int page, int offset) const { return SettingsWord(Bytes + SettingsSegment(page).Offset, offset); }
  void SetWord(int page, int offset, uint16_t value) { SetSettingsWord(Segment(page), offset, value); }
};

// The right a page needs (a mask of HasUserRight); 0 for none.
uint32_t SettingsPageRight(int page);
bool SettingsPageAllowed(int page);

// Fills every segment from the settings in force.
void LoadSettingsTransfer(TSettingsTransfer& t, TCompilerSettings* compiler);
// Applies every segment; a segment of a page the user may not change is
// left out, whatever it holds.
void ApplySettingsTransfer(TSettingsTransfer& t, TCompilerSettings* compiler);
// The apply step of OK: nothing when the record equals the snapshot and no
// table page changed; else every segment, then the menus and the events
// saved (a failure reported, the rest staying applied). True when applied.
bool ApplySettingsIfChanged(TUiObject* owner, TSettingsTransfer& t, const TSettingsTransfer& snapshot,
                            TCompilerSettings* compiler);

// Set by the pages "Меню" and "События"; cleared when a notebook is made.
extern bool MenuSettingsChanged;
extern bool EventSettingsChanged;

//--- The tab control whose pages are dialogs made when their tab is chosen
using TPageFactory = TUiDialog* (*)(TUiDialog* owner);

struct TTabPageItem {
  std::string Caption;
  std::string Bitmap;
  TPageFactory Factory = nullptr;
  void* Transfer = nullptr;
  bool Enabled = true;
  TTabPageItem* Next = nullptr;
};
// Chained in front of next.
TTabPageItem* NewTabPageItem(const std::string& caption, TPageFactory factory, void* transfer, bool enabled,
                             TTabPageItem* next);

class TTabControl : public TUiControl {
 public:
  struct TPageRecord {
    int Index;
    TPageFactory Factory;
    void* Transfer;
    bool Enabled;
  };
  TTabPageItem* Items = nullptr;
  std::vector<TPageRecord> Pages;
  HIMAGELIST Images = nullptr;
  TUiDialog* Page = nullptr;
  RECT PageArea = {};
  bool MayLeave = true;

  // Position and size in the owner's characters; nil without a parent or items.
  static TTabControl* Construct(TUiDialog* parent, bool multiLine, int column, int line, int columns, int lines,
                                TTabPageItem* items);

  void Destruct() override;
  const char* ClassName() override { return WC_TABCONTROLA; }
  void AfterCreate() override;
  void HandleDestroy(TUiMessage& m) override;

  virtual void ShowCurrentPage();
  virtual bool CanLeavePage();
  virtual uint16_t PageHelpContext();
  virtual void SelectPage(int index);
  virtual int GetCurSel();

  void SetupItems();
  void OpenPage();
  void ClosePage();
  int TabCount();

 private:
  TTabControl(TUiDialog* parent, const RECT& r, DWORD style);
  TUiDialog* owner_;
};

class TSettingsNotebook : public TUiDialog {
 public:
  TTabControl* Tabs = nullptr;
  int StartPage = 0;
  TSettingsTransfer* Transfer;

  TSettingsNotebook(TUiObject* owner, int startPage, TSettingsTransfer* transfer);

  bool Dispatch(TUiMessage& m) override;
  void AfterCreate() override;
  void ExchangeChildren(uint16_t direction) override;
  void HandleCommand(TUiMessage& m) override;
  bool BuildControls() override;
  bool QueryCancel() override;
  void Cancel(TUiMessage& m) override;
  bool QueryClose() override;

  virtual void HandleNotify(TUiMessage& m);
  // The page shown, nil when none.
  TUiDialog* CurrentPage() { return Tabs ? Tabs->Page : nullptr; }
};

// Runs the notebook on a start page (0 "Разное" to 12 "Пользователи"); the
// compiler settings edited, or a dropped copy for nil. True when applied.
bool ShowSettings(int startPage, TCompilerSettings* compiler);
// The settings command: page "Хозяйственные операции" and the program's compiler settings.
void RunSettingsCommand();
