// The user settings file of a blank and its dialog.
#include "blankwin/usersettings/BlankUserSettings.h"

#include "blanks/BlankHeader.h"
#include "core/AppFonts.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/UiText.h"
#include "tables/PrintSetup.h"
#include "winframe/CompactFont.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {
// Keeps a user's replacement font and print setup for a blank in a small INI file and lets the
// user edit both. The read functions answer false when nothing usable is stored, so a caller can
// stay with the blank's own values. The dialog loads what is stored into two optionals, its
// buttons change those copies, and Ok then writes or deletes each entry. Deleting everything is
// the exception: it removes the file at once and ends the dialog without passing through Ok.
constexpr const char* kFonts = "Fonts";
constexpr const char* kMainFont = "MainFont";
constexpr const char* kPrint = "PrintSettings";
constexpr int kFontWidth = 53, kPrintWidth = 40;

// The settings file's folder, one level, when it is missing.
void MakeConfFolder(const std::string& conf) {
  std::string folder = DirPart(conf);
  if (!folder.empty() && !DirExists(folder)) CreateDirectoryA(StripTrailingBackslash(folder).c_str(), nullptr);
}
}  // namespace

std::string BlankConfPath(const std::string& blankFile) {
  // Only the file name counts: a blank C:\A\PAY.DAT gets BLANKS\PAY.CONF, and so does any other
  // blank called PAY, whatever its folder or extension.
  return ExpandPath("BLANKS\\" + ReplaceExt(FileNamePart(blankFile), "CONF"));
}

bool ReadBlankMainFont(const std::string& blankFile, LOGFONTA& font) {
  std::string conf = BlankConfPath(blankFile);
  if (!FileExistsFF(conf) || !IniSectionExists(conf, kFonts)) return false;
  std::string text = IniReadString(conf, kFonts, kMainFont, "");
  // Parsed into a local first, so the caller's font is untouched when the text is no font.
  LOGFONTA f{};
  if (!TextToFont(text, f)) return false;
  font = f;
  return true;
}

void WriteBlankMainFont(const std::string& blankFile, const LOGFONTA& font) {
  std::string conf = BlankConfPath(blankFile);
  MakeConfFolder(conf);
  IniWriteString(conf, kFonts, kMainFont, FontToText(font));
}

void DeleteBlankMainFont(const std::string& blankFile) {
  std::string conf = BlankConfPath(blankFile);
  // Removes the key alone; the section may stay behind, so its presence does not prove that a font
  // is stored.
  if (FileExistsFF(conf)) IniDeleteKey(conf, kFonts, kMainFont);
}

bool ReadBlankPrintSettings(const std::string& blankFile, TPageSetup& setup) {
  std::string conf = BlankConfPath(blankFile);
  if (!FileExistsFF(conf) || !IniSectionExists(conf, kPrint)) return false;
  // The copy has to be taken before the load changes the record. Afterwards bits set on entry are
  // put back, except the landscape and show-pages bits, which keep what the load left. With
  // landscape and one other bit set on entry and a load that leaves 0, only the other bit returns.
  TPageSetup entry = setup;
  LoadPageSetup(conf, kPrint, setup, true, entry);
  // The switches the file does not hold stay as they were.
  setup.Flags |= entry.Flags & ~(kPageLandscape | kPageShowPages);
  return true;
}

void WriteBlankPrintSettings(const std::string& blankFile, const TPageSetup& setup) {
  std::string conf = BlankConfPath(blankFile);
  MakeConfFolder(conf);
  SavePageSetup(conf, kPrint, setup, true);
}

void DeleteBlankPrintSettings(const std::string& blankFile) {
  std::string conf = BlankConfPath(blankFile);
  if (FileExistsFF(conf)) IniEraseSection(conf, kPrint);
}

//--- the dialog

TBlankUserSettingsDialog::TBlankUserSettingsDialog(TUiObject* parent, const TBlankHeader& header,
                                                   const std::string& blankFile)
    : TUiDialog(parent, (UiText(10459) + " - " + FileNamePart(BlankConfPath(blankFile))).c_str(), 1),
      BlankFile(blankFile),
      Header(header) {
  HelpContext = 4105;
  PrintAllowed = header.GetOption(kHdrCustomPrintIni);
}

bool TBlankUserSettingsDialog::BuildControls() {
  constexpr int kGroupWidth = 74, kInside = 3;
  // The flag carries the first failure through the chain: once it is false, no further control or
  // button is added and the method answers false.
  bool ok = AddControl(TUiGroupBox::ConstructGrid(this, UiText(10460).c_str(), 1, 1, kGroupWidth, 4), nullptr);
  Replace = TUiGridCheckBox::Construct(this, UiText(10461).c_str(), kInside, 2);
  ok = ok && Replace && AddControl(Replace, nullptr);
  FontBox = TUiValueBox::Construct(this, "", kInside, 3, kFontWidth);
  ok = ok && FontBox && AddControl(FontBox, nullptr);
  ok = ok && AddTextButton(kInside + kFontWidth + 2, 3, kCmdChooseFont, UiText(10462).c_str());
  ok = ok && AddControl(TUiGroupBox::ConstructGrid(this, UiText(10463).c_str(), 1, 6, kGroupWidth, 3), nullptr);
  PrintBox = TUiValueBox::Construct(this, "", kInside, 7, kPrintWidth);
  ok = ok && PrintBox && AddControl(PrintBox, nullptr);
  // The columns follow the box width: 3 + 40 + 2 = 45 and 3 + 40 + 16 = 59, so a change of
  // kPrintWidth moves both buttons along.
  ok = ok && AddTextButton(kInside + kPrintWidth + 2, 7, kCmdEditPrint, UiText(10464).c_str()) &&
       AddTextButton(kInside + kPrintWidth + 16, 7, kCmdDropPrint, UiText(10465).c_str());
  return ok && AddStdButtons(0x140) && AddButton(UiText(10466).c_str(), kCmdDeleteAll, 0);
}

// The check box has no entry of its own in the file: a readable stored font is what ticks it.
void TBlankUserSettingsDialog::AfterShow() {
  LOGFONTA f{};
  if (ReadBlankMainFont(BlankFile, f)) {
    Font = f;
    Replace->SetCheck(BST_CHECKED);
  }
  if (PrintAllowed) {
    TPageSetup setup = Header.Page;  // keys the file lacks keep the blank's own
    if (ReadBlankPrintSettings(BlankFile, setup)) Print = setup;
  }
  Refresh();
}

bool TBlankUserSettingsDialog::Replacing() { return Replace && Replace->GetCheck() == BST_CHECKED; }

std::string TBlankUserSettingsDialog::FontText() {
  // Three states: not replacing, replacing with a font, and ticked while no font is chosen yet.
  std::string t = !Replacing() ? UiText(10467) : Font ? FontDescription(*Font) : UiText(10468);
  return t.substr(0, kFontWidth);
}

std::string TBlankUserSettingsDialog::PrintText() {
  std::string t;
  if (!PrintAllowed) {
    t = UiText(10470);
  } else if (Print) {
    PStr text;
    PageSetupText(*Print, text);
    t = std::string(text.View());
  } else {
    t = UiText(10469);
  }
  return t.substr(0, kPrintWidth);
}

void TBlankUserSettingsDialog::RefreshControls() {
  if (FontBox) FontBox->UpdateText(PStr(FontText()).b);
  if (PrintBox) PrintBox->UpdateText(PStr(PrintText()).b);
  EnableButton(kCmdChooseFont, Replacing());
  EnableButton(kCmdEditPrint, PrintAllowed);
  EnableButton(kCmdDropPrint, PrintAllowed && Print.has_value());
  // Follows the edited state and not the file, so it changes as soon as the box or the print copy
  // does.
  EnableButton(kCmdDeleteAll, Replacing() || Print.has_value());
}

bool TBlankUserSettingsDialog::ChooseFont() {
  // Starts from the font being edited, or else from the blank's own. Font is assigned only after a
  // confirmed choice, so cancelling leaves it as it was, even empty.
  LOGFONTA f{};
  if (Font) f = *Font;
  else UnpackFont(Header.Font, f);
  if (!ChooseFontDlg(Window, 3, f)) return false;
  Font = f;
  return true;
}

void TBlankUserSettingsDialog::HandleButton(int command) {
  switch (command) {
    case kCmdChooseFont:
      if (Replacing()) ChooseFont();
      break;
    case kCmdEditPrint:
      if (PrintAllowed) {
        // Works on a copy, so a cancelled print dialog does not turn the blank's own page into a
        // user setting.
        TPageSetup setup = Print ? *Print : Header.Page;
        if (TPrintSetupDialog::Execute(this, &setup, true)) Print = setup;
      }
      break;
    case kCmdDropPrint:
      if (PrintAllowed) Print.reset();
      break;
    case kCmdDeleteAll: {
      // Must not go through Ok, which would write the edited settings back into a new file.
      std::string conf = BlankConfPath(BlankFile);
      if (FileExistsFF(conf)) DeleteFileA(conf.c_str());
      EndModal(kCmdDeleteAll);
      return;
    }
  }
  // Commands without a case above also arrive here and refresh the controls.
  Refresh();
}

void TBlankUserSettingsDialog::Ok(TUiMessage& m) {
  // Guarantees that Font holds a value before it is dereferenced below: a ticked box without a
  // font asks for one now.
  if (Replacing() && !Font && !ChooseFont()) return;  // the dialog stays
  if (Replacing()) WriteBlankMainFont(BlankFile, *Font);
  else DeleteBlankMainFont(BlankFile);
  // An empty Print means delete. That includes a blank that does not allow print settings, because
  // AfterShow loads none for it.
  if (Print) WriteBlankPrintSettings(BlankFile, *Print);
  else DeleteBlankPrintSettings(BlankFile);
  TUiDialog::Ok(m);
}

int RunBlankUserSettingsDialog(TUiObject* owner, const TBlankHeader& header, const std::string& blankFile) {
  auto* dialog = NewUiDialog<TBlankUserSettingsDialog>(owner, header, blankFile);
  if (!dialog) return IDCANCEL;
  // The hold shows whether the dialog still exists after the modal run, so it is freed here only
  // if nothing else has freed it. The dialog keeps a reference to the header, which must therefore
  // outlive this call.
  TUiHold hold(dialog);
  int code = RunDialog(dialog, nullptr);
  if (hold.Alive()) TUiObject::Free(dialog);
  return code;
}
