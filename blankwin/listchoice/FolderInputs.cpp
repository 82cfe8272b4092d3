// The folder field and the folder list editor.
#include "blankwin/listchoice/FolderInputs.h"

#include <windows.h>

#include <vector>

#include "blankwin/listchoice/ListChoiceDlg.h"
#include "core/FileUtils.h"
#include "core/SmallHelpers.h"
#include "core/SmallText.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "formula/builtins/ListObject.h"
#include "tables/FolderDialog.h"
#include "tables/TCollectionGrid.h"
#include "winframe/TUiDialog.h"

namespace {

constexpr int kFolderWidth = 29, kFolderMax = 255;
constexpr uint16_t kTextFolders = 15009;  // "Папки", the list's heading
constexpr int kListColumnWidth = 50;

// Drops the accelerator marks of a label, since a window title would show them: "&Folder" becomes
// "Folder". A doubled ampersand disappears as well.
std::string WithoutAmpersands(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '&') out += c;
  return out;
}

// Splits at semicolons, trims the entries and skips blank ones, so " a; ;b;" gives "a" and "b".
std::vector<std::string> Entries(std::string_view text) {
  std::vector<std::string> out;
  std::string rest = trw::Trim(text);
  size_t i = 0;
  // The step past the last separator puts i beyond the size, which ends the loop even for an empty
  // text.
  while (i <= rest.size()) {
    size_t j = rest.find(';', i);
    if (j == std::string::npos) j = rest.size();
    std::string entry = trw::Trim(std::string_view(rest).substr(i, j - i));
    if (!entry.empty()) out.push_back(entry);
    i = j + 1;
  }
  return out;
}

HWND OwnerWindow(TUiObject* owner) {
  HWND h = nullptr;
  return trw::UiObjectWindow(owner, &h) && h ? h : trw::UiMainWindow();
}

}  // namespace

TFolderInput* TFolderInput::Construct(TUiDialog* parent, int row, int column, const char* label) {
  if (!parent) return nullptr;
  auto* f = new TFolderInput(parent);
  if (!f->Place(column, row, kFolderWidth, 1, uint16_t(kFolderMax | kInputDrop))) {
    TUiObject::Free(f);
    return nullptr;
  }
  f->Caption = WithoutAmpersands(label ? label : "");
  return f;
}

// With the base C:\work, "a;b" starts at C:\work\b and "a;" at C:\work itself. An absolute last
// entry is used as it stands, and without a base so is a relative one.
std::string TFolderInput::StartFolder(std::string_view text) const {
  std::string all = trw::Trim(text);
  size_t semicolon = all.rfind(';');
  std::string last = trw::Trim(semicolon == std::string::npos ? all : all.substr(semicolon + 1));
  if (IsAbsolutePath(last)) return last;
  if (Base.empty()) return last;
  return last.empty() ? Base : AddBackslashDrive(Base) + last;
}

bool TFolderInput::ButtonPressed(PStr& text) {
  std::string all = trw::Trim(text.View());
  std::string chosen;
  SelectFolderDialog(OwnerWindow(this), Caption, StartFolder(all), chosen);
  if (chosen.empty()) return false;
  // A trailing semicolon asks for one more entry: "C:\a;" with C:\b chosen gives "C:\a;C:\b",
  // while "C:\a" is replaced by C:\b.
  std::string result = !all.empty() && all.back() == ';' ? all + chosen : chosen;
  // A result that is too long is refused whole, because a cut path would name another folder.
  if (int(result.size()) > MaxLength()) {
    BeepSimple();
    return false;
  }
  text = PStr(result);
  return true;
}

bool EditFolderList(TUiObject* owner, std::string_view title, std::string& list) {
  // The editor works on this local list through a pointer, so the caller's text stays untouched
  // until OK.
  TListObject folders{uint8_t(kTypeList)};
  if (!folders.InitFields()) return false;
  for (const std::string& entry : Entries(list)) folders.Add(PStr(entry).b);
  TListChoiceArgs args;
  args.Title = WithoutAmpersands(title);
  args.Text = trw::UiText(kTextFolders);
  args.FirstNumber = kListColumnWidth;
  args.Options = kListFrameText | kListChange | kListAdd | kListDelete;
  args.List = &folders;
  int32_t chosen = -1;
  if (RunListChoiceWindow(owner, nullptr, args, chosen) != IDOK) return false;
  std::string joined;
  for (int32_t i = 0; i < folders.Count(); ++i) {
    PStr s;
    folders.StringAt(i, s);
    if (!joined.empty()) joined += ';';
    joined += std::string(s.View());
  }
  list = joined;
  return true;
}
