// File dialogs.
#include "winframe/FileDialog.h"

#include "core/FileUtils.h"
#include "core/ModalSeam.h"
#include "winframe/TUiApp.h"
#include "winframe/WinframeInternal.h"
#include "core/SmallText.h"

static bool gFileDialogOpen = false;

bool IsFileDialogOpen() { return gFileDialogOpen; }

using trw::CurrentFolder;

// The current folder when the program started.
static const std::string& StartFolder() {
  // Set by the first call and constant afterwards, however the current folder moves later.
  static const std::string folder = CurrentFolder();
  return folder;
}
// Nothing reads this reference; initialising it calls StartFolder during static initialisation,
// before the program's main code can change the current folder.
[[maybe_unused]] static const std::string& gStartFolderTaken = StartFolder();

bool RunCommonFileDialog(TFileDialogFunction function, OPENFILENAMEA& record) {
  gFileDialogOpen = true;
  std::string saved = CurrentFolder();
  TModalRequest request;
  request.kind = TModalKind::FileDialog;
  request.owner = record.hwndOwner;
  request.caption = record.lpstrTitle ? record.lpstrTitle : "";
  request.dialog = &record;
  // The dialog function's BOOL becomes IDOK or IDCANCEL so that the modal seam passes on one kind
  // of result.
  bool chosen = RunModal(request, [&] { return function(&record) ? IDOK : IDCANCEL; }) == IDOK;
  if (CurrentFolder() != saved) SetCurrentDirectoryA(saved.c_str());
  gFileDialogOpen = false;
  return chosen;
}

bool RunOpenFileDialog(OPENFILENAMEA& record) { return RunCommonFileDialog(GetOpenFileNameA, record); }
bool RunSaveFileDialog(OPENFILENAMEA& record) { return RunCommonFileDialog(GetSaveFileNameA, record); }

// A trailing ';' adds no mask, but an empty part inside does: "A;;B" gives "*.A;*.;*.B".
std::string ExtensionMasks(std::string_view extensions) {
  std::string masks;
  while (!extensions.empty()) {
    size_t end = extensions.find(';');
    if (!masks.empty()) masks += ';';
    masks += "*.";
    masks += extensions.substr(0, end);
    extensions = end == std::string_view::npos ? std::string_view() : extensions.substr(end + 1);
  }
  return masks;
}

TFilterNode* AddFileFilter(std::string_view description, std::string_view extensions, TFilterNode* list) {
  auto node = new TFilterNode;
  // The embedded zero parts description from masks, as the dialog's filter format wants;
  // DefaultExtension splits at it again.
  node->Text = std::string(description) + '\0' + ExtensionMasks(extensions);
  node->Next = list;
  return node;
}

static void FreeFilters(TFilterNode* list) {
  while (list) {
    TFilterNode* next = list->Next;
    delete list;
    list = next;
  }
}

// The extension of the first mask of the first filter ("TXT" for "*.TXT;*.TRL").
static std::string DefaultExtension(const TFilterNode* filters) {
  if (!filters) return {};
  std::string_view masks(filters->Text);
  masks = masks.substr(masks.find('\0') + 1);
  return FileExtPart(masks.substr(0, masks.find(';')));
}

bool ChooseFile(TUiObject* owner, std::string_view title, TFilterNode* filters, int& filterIndex, int kind,
                PStr& fileName) {
  static const DWORD kKindFlags[] = {0, OFN_FILEMUSTEXIST, OFN_OVERWRITEPROMPT, OFN_CREATEPROMPT};
  if (kind < 1 || kind > 3) {
    FreeFilters(filters);
    return false;
  }
  // The view need not be zero-terminated, so the title is copied, cut to 63 characters.
  std::string titleText(title.substr(0, 63));
  std::string name(fileName.View());
  // Empty names, names with a drive and names starting with a backslash stay as they are;
  // "DOC\A.TXT" gets the start folder in front.
  std::string start = name.empty() || name.find(':') != std::string::npos || name[0] == '\\'
                          ? name
                          : StartFolder() + "\\" + name;
  std::string folder = DirPart(start);
  // The whole array starts as zeros, and at most 255 characters are copied in, so the last byte
  // still terminates the name.
  char file[256] = "";
  if (FileNamePart(start) == "!")
    fileName = PStr();
  else
    start.copy(file, 255);
  // Taken, like the filter text below, before FreeFilters destroys the nodes.
  std::string ext = DefaultExtension(filters);
  std::string filterText;
  for (TFilterNode* f = filters; f; f = f->Next) filterText += f->Text + '\0';
  // The cut comes before the final zero is added. Together with the zero c_str supplies, even a
  // shortened list ends in the double zero the dialog looks for.
  filterText = filterText.substr(0, 254);
  filterText += '\0';
  FreeFilters(filters);

  OPENFILENAMEA ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;  // the record's first, shorter form
  HWND ownerWindow = nullptr;
  // The owner pointer is tested before its window is read; without a usable window the dialog
  // belongs to the main window.
  if (owner && trw::IsUsableMemory(owner, sizeof(TUiObject))) ownerWindow = owner->Window;
  ofn.hwndOwner = ownerWindow ? ownerWindow : MainWindowHandle();
  ofn.lpstrFilter = filterText.c_str();
  ofn.nFilterIndex = DWORD(filterIndex);
  ofn.lpstrFile = file;
  ofn.nMaxFile = 255;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = titleText.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | kKindFlags[kind];
  ofn.lpstrDefExt = ext.c_str();
  bool chosen = kind == 2 ? RunSaveFileDialog(ofn) : RunOpenFileDialog(ofn);
  // Cancelling leaves filterIndex alone, and fileName too unless a "!" name has already cleared
  // it.
  if (!chosen) return false;
  filterIndex = int(ofn.nFilterIndex);
  std::string result = file;
  // RunCommonFileDialog has put the current folder back by now, so the comparison is with the
  // folder from before the dialog.
  if (DirPart(result) == CurrentFolder()) result = FileNamePart(result);
  CStrToPStr(result.c_str(), fileName);
  return true;
}
