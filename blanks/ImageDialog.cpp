// The picture dialog and the file choice of pictures.
#include <cstring>

#include "blanks/TImageObject.h"
#include "core/EnvLib.h"
#include "core/ProgramFolders.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "editors/TUniEditor.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"

// Edits a picture's file name, option bits and rotation, and lets the user pick the file on disk.
// RunImageOptionsDialog passes the values through a packed record and copies them back only when
// the dialog was accepted. ChooseImageFile, which the dialog's browse button calls, starts in the
// folder of the current picture and returns a name relative to the blank images folder where one
// can be made.
TImageOptionsDialogFn gImageOptionsDialog = nullptr;

namespace {
constexpr uint16_t kBrowse = 666;
constexpr uint16_t kHelpContext = 2021;
// Bits in the value of the check group, not positions in it.
constexpr uint16_t kCentered = 2, kStretched = 8;

#pragma pack(push, 1)
struct TImageTransfer {  // in the order the controls are added
  unsigned char File[256];
  uint16_t Options;
  uint16_t Rotation;
};
#pragma pack(pop)

class TImageDialog : public TUiDialog {
 public:
  explicit TImageDialog(TUiObject* owner) : TUiDialog(owner, trw::UiText(10192).c_str(), 2) {
    HelpContext = kHelpContext;
  }
  bool BuildControls() override {
    file_ = TUiInputLine::Construct(this, 2, 2, 30, 1, 255);
    if (!file_ || !AddControl(file_, trw::UiText(10193).c_str())) return false;
    TStrNode* items = nullptr;
    // Counts down because each node goes in front of the list so far; the group then shows texts
    // 10195 to 10198 in rising order. The rotation list below is built the same way and reads 0,
    // 90, 180, 270.
    for (uint16_t n = 10198; n >= 10195; --n) items = NewStrNode(PStr(trw::UiText(n)).b, items);
    options_ = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 5, items, trw::UiText(10194).c_str(), false);
    if (!options_ || !AddControl(options_, nullptr)) return false;
    TStrNode* turns = nullptr;
    for (const char* t : {"270", "180", "90", "0"}) turns = NewStrNode(PStr(t).b, turns);
    auto* rotation = TUiComboBox::ConstructDropList(this, 2, 12, turns);
    return rotation && AddControl(rotation, trw::UiText(10391).c_str()) && AddStdButtons(0x140) &&
           AddButton(trw::UiText(10199).c_str(), kBrowse, 0);
  }
  void AfterShow() override {
    TUiDialog::AfterShow();
    // The centring box must match the options the dialog opens with, before the first click.
    SyncCentering();
  }
  void HandleCommand(TUiMessage& m) override {
    TUiDialog::HandleCommand(m);
    // Clicks on other buttons come here too; that does no harm, since the state is computed afresh
    // from the group.
    if (HIWORD(m.WParam) == BN_CLICKED) SyncCentering();
  }
  void HandleButton(int command) override {
    if (command != kBrowse) {
      TUiDialog::HandleButton(command);
      return;
    }
    PStr text;
    file_->GetText(text);
    std::string chosen(text.View());
    if (ChooseImageFile(Window, chosen)) file_->SetText(PStr(chosen));
  }

 private:
  // Centring means nothing to a picture scaled to its cells.
  void SyncCentering() {
    if (options_ && options_->Window) options_->EnableItems(kCentered, !(options_->GetData() & kStretched));
  }
  TUiInputLine* file_ = nullptr;
  TUiCheckGroup* options_ = nullptr;
};
}  // namespace

bool RunImageOptionsDialog(TUniEditor* owner, TImageOptionsData& data) {
  auto* dialog = NewUiDialog<TImageDialog>(owner);
  if (!dialog) return false;
  TImageTransfer t{};
  PStr file(data.File);
  memcpy(t.File, file.b, 256);
  t.Options = data.Options;
  t.Rotation = data.Rotation;
  // On a false result data keeps its old file, options and rotation.
  if (!RunDialogAndFree(dialog, &t)) return false;
  data.File.assign(reinterpret_cast<const char*>(t.File + 1), t.File[0]);
  data.Options = t.Options;
  data.Rotation = t.Rotation;
  return true;
}

// Returns false and leaves file alone when the user cancels.
bool ChooseImageFile(HWND owner, std::string& file) {
  std::string folder = file.empty() ? GetBlankImagesDir() : BlankImagePath(file);
  if (!file.empty()) {
    size_t cut = folder.find_last_of("\\/");
    // Drops the file name: C:\pics\a.bmp starts the dialog in C:\pics. A path without a separator
    // gives an empty folder.
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
  }
  // The dialog expects pairs of zero-terminated texts, a description and a pattern, closed by one
  // more zero. The zeros are appended as characters because a string literal would end at the
  // first one.
  std::string filter = trw::UiText(10200) + '\0' + trw::UiText(10201) + '\0' + '\0';
  char buffer[256] = {};
  OPENFILENAMEA r{};
  r.lStructSize = sizeof r;
  r.hwndOwner = owner;
  r.lpstrFilter = filter.c_str();
  r.nFilterIndex = 1;
  r.lpstrFile = buffer;
  r.nMaxFile = sizeof buffer - 1;
  r.lpstrInitialDir = folder.c_str();
  r.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!RunOpenFileDialog(r)) return false;
  PStr base(GetBlankImagesDir()), path(buffer), relative;
  // A file for which no relative path can be made keeps its full path.
  if (!EnvGetRelPath(base, path, relative)) relative = path;
  file.assign(relative.View());
  return true;
}
