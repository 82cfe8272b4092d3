#pragma once
// The pages of the settings notebook: for each a factory that makes the page
// dialog and a transfer routine that fills its segment from the settings
// (load) or writes the segment back (apply).
#include <cstdint>
#include <initializer_list>
#include <string>

#include "winframe/TUiDialog.h"

struct TCompilerSettings;
struct TStrNode;
struct TSettingsTransfer;
class TSyntaxScheme;

// A page: a grid dialog without a button row, shown inside the notebook.
class TSettingsPage : public TUiDialog {
 public:
  TSettingsTransfer* Transfer;  // the notebook's record; the page's segment is exchanged by its controls
  TSettingsPage(TUiDialog* owner, uint16_t titleText, uint16_t helpContext);
  // After the controls were loaded: what a page fills from its segment itself.
  virtual void AfterLoad() {}
  // Before the page is left or stored: what a page keeps in its segment itself.
  virtual void BeforeStore() {}
};

// The texts of the resource numbers as a chain, for groups and lists.
TStrNode* ResTexts(std::initializer_list<uint16_t> ids);
// The word with the mask set or cleared.
inline uint16_t PutBits(uint16_t word, uint16_t mask, bool on) {
  return on ? uint16_t(word | mask) : uint16_t(word & ~mask);
}

// Transfer routines (load true: settings into the segment).
void TransferGeneralPage(uint8_t* segment, bool load);
void TransferFormatsPage(uint8_t* segment, bool load);
void TransferDocumentsPage(uint8_t* segment, TCompilerSettings* compiler, bool load);
void TransferReportsPage(uint8_t* segment, bool load);
void TransferFoldersPage(uint8_t* segment, bool load);
void TransferHighlightPage(uint8_t* segment, bool load);
void TransferViewPage(uint8_t* segment, bool load);
void TransferJournalPage(uint8_t* segment, bool load);
void TransferFontsPage(uint8_t* segment, bool load);
void TransferNetworkPage(uint8_t* segment, bool load);

// Page factories.
TUiDialog* NewGeneralPage(TUiDialog* owner);
TUiDialog* NewFormatsPage(TUiDialog* owner);
TUiDialog* NewDocumentsPage(TUiDialog* owner);
TUiDialog* NewReportsPage(TUiDialog* owner);
TUiDialog* NewFoldersPage(TUiDialog* owner);
TUiDialog* NewHighlightPage(TUiDialog* owner);
TUiDialog* NewJournalPage(TUiDialog* owner);
TUiDialog* NewViewPage(TUiDialog* owner);
TUiDialog* NewFontsPage(TUiDialog* owner);
TUiDialog* NewMenusPage(TUiDialog* owner);
TUiDialog* NewEventsPage(TUiDialog* owner);
TUiDialog* NewNetworkPage(TUiDialog* owner);
TUiDialog* NewUsersPage(TUiDialog* owner);

// The text editor menu dialog: edits EditorMenuOptions at once on OK.
void EditEditorMenuOptions(TUiObject* owner);

//--- Folder bases: 0 the current folder, 1 the database folder, 2 the common folder
int FolderBaseKind(bool databaseBit, bool commonBit);
void SetFolderBaseKind(int kind, uint16_t& databaseFlags, uint16_t databaseBit, uint16_t& commonFlags,
                       uint16_t commonBit);

//--- The colour chooser and the syntax preview of the page "Подсветка"
// The text editor fills this seam with its own controls; without it the page
// shows a plain frame in their place and still edits the fonts and defaults.
struct THighlightControls {
  // Makes the colour chooser at (column, line) of the page; nil: none.
  TUiWindow* (*NewColorChooser)(TUiDialog* page, int column, int line) = nullptr;
  // Makes the preview over the scheme, below line; nil: none.
  TUiWindow* (*NewPreview)(TUiDialog* page, int column, int line, TSyntaxScheme* scheme) = nullptr;
  // The chooser shows an element's colours: text, background and whether each is the default.
  void (*SetColors)(TUiWindow* chooser, COLORREF fore, COLORREF back, bool defaultFore, bool defaultBack) = nullptr;
  void (*GetColors)(TUiWindow* chooser, COLORREF& fore, COLORREF& back, bool& defaultFore, bool& defaultBack) = nullptr;
};
void SetHighlightControls(const THighlightControls& controls);
