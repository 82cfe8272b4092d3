// TRTBAR.INI and the built-in commands' toolbar pictures and captions.
#include "shell/ToolbarFile.h"

#include <memory>

#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "shell/MainFrame.h"
#include "shell/MenuActions.h"
#include "shell/MenuConfig.h"
#include "shell/UserMenus.h"
#include "winframe/TUiToolbar.h"

namespace {

// Ids are handed out upwards from 39951 and stay unique as long as this list lives. Separators and
// unknown types use up none.
struct TToolbarActionList {
  uint16_t NextId = 39951;
  std::vector<TToolbarAction> Actions;
};
std::unique_ptr<TToolbarActionList> gActions;

struct TDefaultButton {
  uint16_t command;
  const char* bitmap;
  uint16_t caption;  // 0: none
};
constexpr TDefaultButton kDefaults[] = {
    {117, "SORT_ACS", 0},       {118, "SORT_DES", 0},   {130, "CHANGE", 13203},   {131, "ADD", 13204},
    {901, "HELP", 13212},       {904, "HELPMOUSE", 0},  {24320, "CUT", 13200},    {24321, "COPY", 13201},
    {24322, "PASTE", 13202},    {24323, "DELETE", 13205}, {24325, "UNDO", 0},     {24326, "FIND", 13206},
    {24327, "REPLACE", 13207},  {24330, "OPEN", 13209}, {24333, "DISKETTE", 13208}, {65310, "PRINT", 13210},
    {65312, "PREVIEW", 13211},
};

const TDefaultButton* DefaultButton(uint16_t command) {
  for (const TDefaultButton& b : kDefaults)
    if (b.command == command) return &b;
  return nullptr;
}

// Sections are named "Button0" to "Button19". A missing section gives a visible entry with empty
// texts, since each key has its own default.
void LoadToolbarIni(int number, TToolbarButtonDef& def) {
  const std::string file = UIConfigPath("TRTBAR.INI"), section = "Button" + std::to_string(number);
  def.Visible = IniReadBool(file, section, "Visible", true);
  def.Type = IniReadString(file, section, "Type", "");
  def.Command = IniReadString(file, section, "Command", "");
  def.BmpFile = IniReadString(file, section, "BmpFile", "");
  def.ShortText = IniReadString(file, section, "ShortText", "");
  def.Tooltip = IniReadString(file, section, "Tooltip", "");
}

}  // namespace

void LoadToolbarButtons() {
  TMenuConfig* config = MenuConfig();
  if (!config) return;
  // All 20 entries are reset first, so a second load keeps nothing of the earlier one.
  config->Buttons.assign(20, TToolbarButtonDef{});
  for (int i = 0; i < 20; ++i) LoadToolbarIni(i, config->Buttons[size_t(i)]);
}

// Gives three kinds of answer: -1 for a separator, 0 for an unknown type, otherwise the new
// command id. AddToolbarIniButtons relies on the sign to tell them apart.
int AddToolbarAction(TMainFrame* frame, const std::string& type, const std::string& command) {
  std::string upper = type;
  // Converts in place by the Windows rules for letters, so a type written in lower case is found
  // too.
  if (!upper.empty()) CharUpperBuffA(upper.data(), DWORD(upper.size()));
  int kind = ActionKindOfLetter(upper, true);
  if (kind == kActSeparator) return -1;
  if (kind < 0) return 0;
  if (!gActions) gActions = std::make_unique<TToolbarActionList>();
  uint16_t id = gActions->NextId++;
  gActions->Actions.push_back({id, uint8_t(kind), command});
  // A blank event's button is enabled only while the active window has the event.
  if (kind == kActBlankEvent && frame) frame->AddCommandState(id, 1);
  return id;
}

void AddToolbarIniButtons(TMainFrame* frame) {
  TMenuConfig* config = MenuConfig();
  if (!config || !frame || !frame->Toolbar) return;
  // Each run registers new actions with new ids, even for entries that were added before.
  for (const TToolbarButtonDef& def : config->Buttons) {
    if (!def.Visible) continue;
    int id = AddToolbarAction(frame, def.Type, def.Command);
    if (id < 0) frame->Toolbar->EnsureSeparator();
    if (id <= 0) continue;
    // A missing picture file shows the default picture.
    HBITMAP bitmap = LoadToolbarBitmap(def.BmpFile.empty() ? "" : UIImagesPath(def.BmpFile).c_str());
    // The short text is cut to 63 bytes. A bitmap the toolbar accepts stays with it; when the
    // button is refused, the bitmap is deleted here so that it does not leak. Only accepted
    // buttons are counted.
    if (frame->Toolbar->AddBitmapButton(uint16_t(id), bitmap, def.Tooltip.c_str(), def.ShortText.substr(0, 63).c_str()))
      ++frame->ToolbarButtons;
    else if (bitmap)
      DeleteObject(bitmap);
  }
}

// The pointer leads into the vector, so it holds only until another action is added or the list is
// freed.
const TToolbarAction* FindToolbarAction(uint16_t id) {
  if (!gActions) return nullptr;
  for (const TToolbarAction& a : gActions->Actions)
    if (a.Id == id) return &a;
  return nullptr;
}

bool RunToolbarAction(TUiObject* window, uint16_t id) {
  const TToolbarAction* action = FindToolbarAction(id);
  // False tells the caller that the id is not one of these buttons.
  if (!action) return false;
  // Copied: the action may rebuild the menus and the lists with them.
  TToolbarAction run = *action;
  RunMenuAction(window, run.Kind, run.Command, "");
  return true;
}

// Numbering starts again at 39951 with the next action, so a button kept from before could then
// run a different command.
void FreeToolbarActions() { gActions.reset(); }

// The name is that of the button's picture: 24320 gives "CUT". An unknown command gives an empty
// text.
std::string GetCommandName(uint16_t command) {
  const TDefaultButton* b = DefaultButton(command);
  return b ? b->bitmap : "";
}

std::string GetCommandShortCaption(uint16_t command) {
  const TDefaultButton* b = DefaultButton(command);
  // A command can have a picture and no caption: 118 has "SORT_DES" but caption 0, so the result
  // is empty.
  return b && b->caption ? trw::UiText(b->caption) : "";
}
