#pragma once
// The blank chooser: an MDI table of the blanks of every blank folder grouped
// by their sections, opened to edit a blank, to fill one in, or to open a
// blank's archive. Sections are entered like the levels of any table; the
// chooser reads the list of all blanks again whenever it changes.
#include <cstdint>
#include <string>
#include <vector>

#include "blankwin/chooser/ChooserRows.h"
#include "tables/TDdeTableGrid.h"
#include "tables/TTableFrame.h"

// The query messages a chooser frame answers with 666, one per mode, and the
// message that walks a fill chooser into a section path (lParam: the path).
constexpr unsigned WmChooserFill = 2030, WmChooserEdit = 2031, WmChooserArchive = 2032, WmChooserGoTo = 2048;
constexpr LRESULT kChooserAnswer = 666;

class TBlankChooser : public TDdeTableGrid {
 public:
  uint8_t Mode = kChooseFill;
  std::string Path;  // the current section; empty at the top
  std::vector<TChooserRow> Items;

  // Nil when the list of all blanks cannot be built.
  static TBlankChooser* Construct(TUiObject* frame, uint8_t mode);

  const TChooserRow* Row(int32_t row) const;
  // Walks into the path level by level (names compared in upper case); false
  // when a level is missing (the walk stops at the last one found).
  bool GoToSection(const std::string& path);
  // Into the blank's section (its part as stored), onto the first blank of
  // the title; false when the section or the blank is missing.
  bool GoToBlank(const std::string& section, const std::string& title);

  int32_t RowCount() override { return int32_t(Items.size()); }
  int32_t ColumnCount() override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  void GetTitle(PStr& text) override;
  bool GetSettingsSection(PStr& section) override;
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  bool OpenData() override;
  bool IsLevelRow(int32_t row) override;
  TGridLevelPosition* SaveLevelState() override;
  bool OpenLevel(int32_t row) override;
  bool ActivateRow() override;
  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;
  void HandleKeyDown(TUiMessage& m) override;
  TMenuExtension* NewMenuExtension() override;

 protected:
  TBlankChooser(TUiObject* parent, uint8_t mode);

 private:
  bool EditColumns() const;
  void OpenBlank(const TChooserRow& row);
  void CompileSection();
  void ExportList();
  // The list's maintenance; each ends with the list of all blanks dropped.
  void SearchBlank();
  bool NewBlankInSection();
  void EditBlankParams(const TChooserRow& row);
  void RenameSection(const TChooserRow& row);
  void RemoveFromList(const TChooserRow& row);
  void ImportDosBlanks();
  void ListChanged();
  void Reread(bool checkFolders);
  std::vector<int32_t> widths_;  // the edit mode's last four columns
};

class TBlankChooserFrame : public TTableFrame {
 public:
  static TBlankChooserFrame* Create(uint8_t mode);
  TTableGrid* CreateGrid(void* gridParameter) override;
  bool Dispatch(TUiMessage& m) override;
  TBlankChooser* Chooser() const { return static_cast<TBlankChooser*>(Grid); }
  uint8_t Mode;

 private:
  TBlankChooserFrame(const std::string& caption, uint8_t mode);
};

// Brings the open chooser of the mode forward or opens one; false when the
// blank folders fail their check or no chooser could open.
bool OpenBlankChooser(uint8_t mode);
// The archive chooser; from an open blank view, its own archive (F5) instead.
bool OpenArchiveChooser();
// The fill chooser walked into the section path; true when it moved.
bool OpenBlankChooserAt(const std::string& path);

// What the shell gives the chooser: the recent blanks list.
struct TBlankChooserHooks {
  void (*AddRecentBlank)(const std::string& title, const std::string& path) = nullptr;
};
void SetBlankChooserHooks(const TBlankChooserHooks& hooks);
