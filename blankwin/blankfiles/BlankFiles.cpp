// Blank and archive names, the list of all blanks and the window of a file.
#include "blankwin/blankfiles/BlankFiles.h"

#include <algorithm>

#include "blanks/XmlHelpers.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/TBufferedFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/TextOpeners.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiApp.h"
#include "winframe/TWaitProgress.h"

namespace {

// Null means the list is not built yet. EnsureBlankList fills it, and both RefreshBlankList and
// FreeBlankListCache drop it. The raw pointers given out by EnsureBlankList and FindCachedBlank
// point into it, so they must not be kept across either drop.
std::unique_ptr<TBlankList> gCache;
// Only the header is read: a small buffer is one read for nearly every header.
constexpr uint16_t kHeadBuffer = 4096;

// A name holding ":" or beginning with a backslash carries its folder.
bool NamesFolder(const std::string& name) {
  // A forward slash in front counts too. A relative name such as "sub\a.blw" has neither mark and
  // is treated as a bare name, so it is joined to each folder in turn.
  return name.find(':') != std::string::npos || (!name.empty() && (name[0] == '\\' || name[0] == '/'));
}

std::string FolderWithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

// The search shared by blanks and archives, which differ only in the folder count and getter
// passed in. The first hit wins, so the folder order decides between files of the same name.
// Without any folder the result is empty even when mustExist is false.
std::string FindInFolders(const std::string& name, bool mustExist, int count, std::string (*folder)(int)) {
  for (int i = 0; i < count; ++i) {
    std::string path = JoinDirFile(folder(i), name);
    if (FileExistsFF(path)) return path;
  }
  if (!mustExist && count > 0) return JoinDirFile(folder(0), name);
  return {};
}

// Reads the item from an open file; nil for a short file or a header that is
// unreadable or not valid.
std::unique_ptr<TBlankListItem> ReadItem(TBufferedFile& file, const std::string& name, const std::string& folder) {
  if (file.GetSize() <= 4) return nullptr;
  auto item = std::make_unique<TBlankListItem>();
  // Load answers true on failure, hence the test without a negation.
  if (item->Header.Load(file, true) || file.Status != 0 || item->Header.IsUnsupported()) return nullptr;
  item->Title = item->Header.GetBlankTitle();
  item->Name = name;
  item->Folder = FolderWithSlash(folder);
  return item;
}

std::string Upper1251(std::string s) {
  for (char& c : s) c = char(trw::Upper1251(uint8_t(c)));
  return s;
}

}  // namespace

std::string FindBlankFile(const std::string& name, bool mustExist) {
  if (name.empty()) return {};
  if (NamesFolder(name)) return !mustExist || FileExistsFF(name) ? name : std::string();
  return FindInFolders(name, mustExist, BlankDirCount(), GetBlankDir);
}

std::string FindArchiveFile(const std::string& name, bool mustExist) {
  if (name.empty()) return {};
  if (NamesFolder(name)) return name;
  return FindInFolders(name, mustExist, ArchDirCount(), GetArchDir);
}

bool CheckBlankFolder(const std::string& folder) {
  std::string f = folder;
  // A trailing slash is cut only past three characters: "C:\BLANKS\" becomes "C:\BLANKS", while
  // the root "C:\" must keep its slash, because "C:" alone means the current folder of that drive.
  if (f.size() > 3 && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  char saved[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, saved);
  bool ok = !f.empty() && SetCurrentDirectoryA(f.c_str());
  // The current folder belongs to the whole process, so it is put back whether or not the change
  // worked.
  SetCurrentDirectoryA(saved);
  return ok;
}

bool CheckBlankDirs(bool showMessages) {
  int count = BlankDirCount();
  bool ok = count > 0;
  for (int i = 0; i < count; ++i) {
    std::string folder = GetBlankDir(i);
    // The loop goes on after a missing folder, so that one call reports them all.
    if (CheckBlankFolder(folder)) continue;
    ok = false;
    if (showMessages) ShowErrorBox(nullptr, "Указанная папка "_ru + folder + " не найдена."_ru);
  }
  return ok;
}

std::unique_ptr<TBlankListItem> ReadBlankItem(const std::string& path) {
  std::unique_ptr<TBufferedFile> file(TBufferedFile::Create(path, fmRead, kHeadBuffer));
  if (!file) return nullptr;
  // The path is expanded before its folder is taken, so a relative path also gives an item with a
  // full folder.
  auto item = ReadItem(*file, FileNamePart(path), DirPart(ExpandPath(path)));
  file->Close();
  return item;
}

// The cache keeps ownership of the returned list. When a folder is missing nothing is cached, so
// the next call checks the folders again and shows the messages again.
const TBlankList* EnsureBlankList() {
  if (gCache) return gCache.get();
  if (!CheckBlankDirs(true)) return nullptr;
  auto list = std::make_unique<TBlankList>();
  list->reserve(256);
  std::unique_ptr<TWaitProgress> wait(TWaitProgress::Construct(0, "Создание списка бланков"_ru, 0));
  for (int i = 0; i < BlankDirCount(); ++i) {
    std::string folder = FolderWithSlash(GetBlankDir(i));
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*.blw").c_str(), &fd);
    // A folder without a matching file adds nothing and is no failure.
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      // A directory can match "*.blw" as well. In this do-while, continue jumps to the
      // FindNextFileA condition, so the search still moves on.
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // Unreadable files are left out without a word.
      std::unique_ptr<TBufferedFile> file(TBufferedFile::Create(folder + fd.cFileName, fmRead, kHeadBuffer));
      if (!file) continue;
      if (auto item = ReadItem(*file, fd.cFileName, folder)) list->push_back(std::move(item));
      file->Close();
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  // The cache is set only once the list is complete, so a half-built list is not seen by others.
  gCache = std::move(list);
  return gCache.get();
}

void FreeBlankListCache() { gCache.reset(); }

void RefreshBlankList() {
  // The old list goes before the broadcast, so a window that asks for the list while handling the
  // command gets one read afresh.
  gCache.reset();
  BroadcastCommand(kCmdBlankListChanged, 0);
}

// Searches only a list that is already built and does not build one. For a bare name held by
// several folders, the item from the earliest folder is returned.
const TBlankListItem* FindCachedBlank(const std::string& file) {
  if (!gCache) return nullptr;
  std::string want = Upper1251(file);
  bool withFolder = NamesFolder(file);
  if (withFolder) want = Upper1251(ExpandPath(file));
  for (const auto& item : *gCache)
    if (Upper1251(withFolder ? item->Path() : item->Name) == want) return item.get();
  return nullptr;
}

bool BlankListToXml(const std::string& file, const TBlankList& list) {
  // The XML session is one global shared with the conversions, so an export does not start while
  // another one is open.
  if (BlankXmlSession) return false;
  PStr cursor;
  XmlSetError(0);
  if (!XmlCreateDoc(PStr(std::string_view(file).substr(0, 255)).b, PStr("list").b, cursor)) return false;
  bool stop = false;
  for (const auto& item : list) {
    // WriteXml works on a copy, which keeps the cached header out of its reach.
    TBlankHeader header = item->Header;
    // Adding a child moves the cursor into it, so the two XmlToParent calls climb from "header" to
    // "blank" and from there to "list", ready for the next blank. A failed step leaves the cursor
    // deeper, which is why the loop then ends.
    stop = !(XmlAddChild(cursor.b, PStr("blank").b) &&
             XmlPutAttr(cursor.b, PStr("filename").b, item->Path().c_str()) &&
             XmlAddChild(cursor.b, PStr("header").b) && header.WriteXml(cursor.b) && XmlToParent(cursor.b) &&
             XmlToParent(cursor.b));
    if (stop) break;
  }
  bool ok = !stop && XmlGetError() == 0 && XmlSaveDoc(cursor);
  // The session is released after a failure too; otherwise the test at the top would refuse every
  // later export.
  XmlFreeSession();
  return ok;
}

bool ExportBlankListXml(const std::string& file) {
  const TBlankList* list = EnsureBlankList();
  return list && BlankListToXml(ExpandPath(AddDefaultExt(file, "XML")), *list);
}

std::string BlankSetName(int set) { return set == 0 ? trw::UiText(10403) : set == 1 ? "УСН"_ru : "?"; }

std::string BlankSetText(int set, uint16_t version) {
  // Only sets other than 0 and 1 get past this line, and for those BlankSetName gives "?".
  if (set == 0 || set == 1) return BlankKindVersionText(set == 1, version);
  return version ? BlankSetName(set) + " (" + GetVersionText(version) + ")" : BlankSetName(set);
}

// Windows expects pairs of label and mask, each ended by a zero, with one more zero after the
// last. The string's own terminator supplies that final one.
std::string UsnSetFilter() { return std::string("Бланки УСН"_ru) + '\0' + "*.blw" + '\0'; }
std::string StandardSetFilter() { return trw::UiText(10473) + '\0' + "*.blw" + '\0'; }

// Callers depend on the position of each text, so the order is fixed. The texts are appended, and
// the list is not cleared first.
void BlankPropertyTexts(const TBlankListItem& item, std::vector<std::string>& list) {
  const TBlankHeader& h = item.Header;
  // A text "A~B" gives "A" for the first variant and "B" for the second; without a tilde both
  // variants get the whole text.
  auto variant = [](const std::string& t, bool second) {
    size_t tilde = t.find('~');
    if (tilde == std::string::npos) return t;
    return second ? t.substr(tilde + 1) : t.substr(0, tilde);
  };
  list.push_back(h.Signature);
  list.push_back(GetVersionText(h.GetFormatVersion()));
  list.push_back(variant(h.Title, false));
  list.push_back(variant(h.Title, true));
  list.push_back(variant(h.Part, false));
  list.push_back(variant(h.Part, true));
  list.push_back(h.Archive);
  list.push_back(h.SetupTrx);
  list.push_back(h.HelpFile);
  list.push_back(std::to_string(h.HelpTopic));
}

bool ReadBlankProperties(const std::string& file, std::vector<std::string>& list) {
  auto item = ReadBlankItem(file);
  if (!item) return false;
  BlankPropertyTexts(*item, list);
  return true;
}

bool GetBlankProperties(const std::string& file, std::vector<std::string>& list) {
  std::string part = FileNamePart(file);
  size_t dot = part.rfind('.');
  // The extension is tested first, so a file of another type does not cause the whole list to be
  // built.
  if (dot == std::string::npos || trw::Upper(part.substr(dot + 1)) != "BLW" || !EnsureBlankList()) return false;
  if (const TBlankListItem* item = FindCachedBlank(file)) {
    BlankPropertyTexts(*item, list);
    return true;
  }
  // Reached when the list has no such item, for instance for a file outside the blank folders. A
  // bare name gets no second try.
  return NamesFolder(file) && FileExistsFF(file) && ReadBlankProperties(file, list);
}

bool RemoveOrBackupFile(const std::string& path, bool backup) {
  if (!backup) return DeleteFileA(path.c_str()) != 0;
  if (path.empty()) return false;
  std::string bak = path;
  // "A.BLW" becomes "A.BL_". MoveFileA does not overwrite, so an old backup has to be deleted
  // before the move.
  bak.back() = '_';
  if (FileExistsFF(bak)) DeleteFileA(bak.c_str());
  return MoveFileA(path.c_str(), bak.c_str()) != 0;
}

bool RenameBlankFile(const std::string& from, const std::string& to) { return MoveFileA(from.c_str(), to.c_str()) != 0; }

// True means stop. With ask false an existing file gives false, and the caller goes on to replace
// it.
bool AskReplaceExisting(const std::string& path, bool ask) {
  if (!FileExistsFF(path)) return false;
  return ask && !AskYesNo(nullptr, trw::UiText(10120) + path + trw::UiText(10121), 3);
}

// Takes over the window passed in: afterwards the variable holds the window now in use, or null
// when none could be opened.
bool ShowOrReuseWindow(TUiObject*& window, uint16_t kind, const std::string& file) {
  if (!window) return false;
  if (TUiObject* open = FindFileWindow(file, kind)) {
    TUiObject::Free(window);
    window = open;
    // An MDI child is activated by a message to the MDI client, which is the open window's parent.
    if (TUiObject* client = open->Parent; client && client->Window)
      SendMessageA(client->Window, WM_MDIACTIVATE, WPARAM(open->Window), 0);
    BringWindowForward(open->Window);
    return true;
  }
  bool refused = false;
  // Without an application object the new window is freed and the variable set to null, so the
  // caller is not left with a dangling pointer.
  window = UiApplication ? UiApplication->CreateChecked(window, refused) : (TUiObject::Free(window), nullptr);
  return window != nullptr;
}
