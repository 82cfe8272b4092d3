// Finding, making, rewriting and removing blank files for the chooser.
#include "blankwin/chooser/BlankMaintenance.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "blankwin/chooser/ChooserRows.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/SmallText.h"
#include "core/TBufferedFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiListView.h"

using trw::UiText;

namespace {
constexpr uint16_t kTextNoTitle = 11018, kTextTempSection = 10015, kTextNoname = 10072, kTextNonameArchive = 10073,
                   kTextMainIdent = 10074;

// What the dialog searched last, offered when it opens again.
std::string gLastText;
uint16_t gLastKind = kSearchByTitle;

// Built from the last text to the first, each new node getting the list so far, so the chain runs
// in the order written.
TStrNode* TextList(std::initializer_list<const char*> texts) {
  TStrNode* items = nullptr;
  for (auto t = std::rbegin(texts); t != std::rend(texts); ++t) items = NewStrNode(PStr(*t).b, items);
  return items;
}

bool SamePath(const std::string& a, const std::string& b) { return _stricmp(ExpandPath(a).c_str(), ExpandPath(b).c_str()) == 0; }

std::string JoinLevels(const std::vector<std::string>& levels) {
  std::string out;
  for (size_t i = 0; i < levels.size(); ++i) out += (i ? ":" : "") + levels[i];
  return out;
}

// Streams move at most 64K less one per call.
bool CopyRest(TDataStream& from, TDataStream& to, int32_t count) {
  // The buffer size fits the 16-bit count of one call: 70000 bytes go as 32768, 32768 and 4464.
  char buffer[32768];
  while (count > 0 && from.Status == 0 && to.Status == 0) {
    uint16_t n = uint16_t(std::min<int32_t>(count, sizeof buffer));
    from.Read(buffer, n);
    to.Write(buffer, n);
    count -= n;
  }
  return from.Status == 0 && to.Status == 0;
}
}  // namespace

//--- search

std::string BlankSearchMask(const std::string& text) {
  return text.find('*') == std::string::npos ? "*" + text + "*" : text;
}

// The hits hold their own strings, so they stay usable after the list is dropped.
std::vector<TBlankSearchHit> FindBlanks(const TBlankList& list, const std::string& text, int kind) {
  std::vector<TBlankSearchHit> hits;
  PStr mask(std::string_view(BlankSearchMask(text)).substr(0, 255));
  for (const auto& item : list) {
    const std::string& what = kind == kSearchByFile ? item->Name : item->Header.Title;
    if (TextMatchesMasks(PStr(std::string_view(what).substr(0, 255)).b, mask.b, true))
      hits.push_back(TBlankSearchHit{item->Name, item->Header.Part, item->Header.Title});
  }
  return hits;
}

TBlankSearchDialog::TBlankSearchDialog(TUiObject* parent, TBlankSearchHit& result)
    : TUiDialog(parent, "Поиск бланка"_ru, 1), Result(result) {
  DisableEnterAdvance();  // Enter searches, then takes the row
}

bool TBlankSearchDialog::BuildControls() {
  Text = TUiInputLine::Construct(this, 2, 2, 60, 1, 255);
  bool ok = Text && AddControl(Text, "Текст"_ru);
  List = ok ? TUiListView::Construct(this, 2, 5, 76, 12, TextList({"Файл бланка"_ru, "Название бланка"_ru, "Раздел"_ru}))
            : nullptr;
  ok = List && AddControl(List, "Список найденого"_ru);
  Kind = ok ? TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 17, TextList({"по названию бланка"_ru, "по имени файла"_ru}),
                                                        "Искать"_ru, true)
            : nullptr;
  ok = Kind && AddControl(Kind, nullptr);
  // Run passes no data record; AfterShow fills text and kind, and RefreshControls reads them back.
  for (TUiObject* c : {static_cast<TUiObject*>(Text), static_cast<TUiObject*>(List), static_cast<TUiObject*>(Kind)})
    if (c) c->ExcludeFromExchange();
  return ok && AddStdButtons(0x140);
}

void TBlankSearchDialog::AfterShow() {
  TUiDialog::AfterShow();
  Text->SetText(PStr(gLastText));
  Kind->SetData(gLastKind);
  RefreshControls();
}

// Compares the controls with the remembered question. A row number is an index into Hits, so on a
// change both are emptied together. The guards cover calls made before the controls have their
// windows.
void TBlankSearchDialog::RefreshControls() {
  TUiDialog::RefreshControls();
  if (!Text || !Text->Window || !Kind || !List || !List->Window) return;
  PStr text;
  Text->GetText(text);
  const uint16_t kind = Kind->GetData();
  if (std::string(text.View()) == gLastText && kind == gLastKind) return;
  // Another question: the hits of the last one no longer answer it.
  gLastText = std::string(text.View()), gLastKind = kind;
  Hits.clear();
  List->DeleteAllItems();
}

// A double click takes the row without going through Ok, so it never starts a search; with no row
// selected the message goes on to the base class.
bool TBlankSearchDialog::Dispatch(TUiMessage& m) {
  if (m.Msg == WM_NOTIFY && List && List->Window) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(m.LParam);
    if (hdr && hdr->hwndFrom == List->Window && hdr->code == NM_DBLCLK && TakeSelected()) {
      CloseWithOk();
      m.Result = 0;
      return true;
    }
  }
  return TUiDialog::Dispatch(m);
}

// The refresh comes first: if the text or kind was changed, it drops the old hits, so Enter
// searches anew instead of taking a stale row. It also stores the question Search reads from
// gLastText and gLastKind.
void TBlankSearchDialog::Ok(TUiMessage& m) {
  RefreshControls();
  if (TakeSelected()) {
    TUiDialog::Ok(m);
    return;
  }
  Search();
}

// The hit is moved out and erased while its row stays in the list view, so rows and Hits no longer
// line up; both callers go on to close the dialog.
bool TBlankSearchDialog::TakeSelected() {
  int row = List ? List->SelectedIndex() : -1;
  if (row < 0 || size_t(row) >= Hits.size()) return false;
  Result = std::move(Hits[size_t(row)]);
  Hits.erase(Hits.begin() + row);
  return true;
}

void TBlankSearchDialog::Search() {
  const TBlankList* list = EnsureBlankList();
  if (!list) return;
  Hits = FindBlanks(*list, gLastText, gLastKind);
  List->DeleteAllItems();
  for (size_t i = 0; i < Hits.size(); ++i) {
    int at = List->InsertItem(int(i), Hits[i].File.c_str());
    List->SetItemText(at, 1, Hits[i].Title.c_str());
    List->SetItemText(at, 2, Hits[i].Section.c_str());
  }
  if (Hits.empty()) {
    ShowErrorBox(this, "Бланк не найден"_ru);
    return;
  }
  List->AutoSizeColumns();
  // With the first hit selected and focused, the next Enter takes it.
  List->SelectIndex(0);
  SetFocus(List->Window);
}

bool TBlankSearchDialog::Run(TUiObject* parent, TBlankSearchHit& hit) {
  // Cleared first, because an empty File afterwards means that nothing was chosen.
  hit = TBlankSearchHit{};
  auto* dialog = NewUiDialog<TBlankSearchDialog>(parent, hit);
  return dialog && RunDialogAndFree(dialog, nullptr) && !hit.File.empty();
}

//--- new blanks

void FillNewBlankParams(const std::string& section, TBlankParamsData& d) {
  std::memset(&d, 0, sizeof d);
  SetParamText(d.Title, UiText(kTextNoTitle));
  std::string first, second;
  SplitTitleVariants(section.empty() ? UiText(kTextTempSection) : section, first, second);
  SetParamText(d.Part, first), SetParamText(d.AltPart, second);
  SetParamText(d.FileName, UiText(kTextNoname));
  SetParamText(d.Archive, UiText(kTextNonameArchive));
  SetParamText(d.MainIdent, UiText(kTextMainIdent));
  d.IdentSwitches = 3;
  BuildIdentSummary(d);
}

bool WriteNewBlankFile(const std::string& path, const TBlankParamsData& data) {
  TBlankHeader header(nullptr, "", "");
  ApplyBlankParams(data, header);
  return header.WriteNewBlankFile(path);
}

// The blank's extension is replaced, the archive's only added: "form.txt" becomes "form.BLW",
// "data" becomes "DATA.BAR", "data.old" becomes "DATA.OLD". An archive name of nothing but spaces
// is left as it stands.
void NormalizeParamsNames(TBlankParamsData& d) {
  SetParamText(d.FileName, ReplaceExt(trw::Trim(ParamText(d.FileName)), "BLW"));
  std::string archive = trw::Trim(ParamText(d.Archive));
  if (!archive.empty()) SetParamText(d.Archive, trw::Upper(AddDefaultExt(archive, "BAR")));
}

//--- header rewrites

bool RewriteBlankHeader(const std::string& oldPath, const std::string& newPath,
                        const std::function<void(TBlankHeader&)>& change) {
  // Another spelling of the same path must not count as a rename, or the last step would move the
  // file just written away to ".BAK".
  const bool renamed = !SamePath(oldPath, newPath);
  // Asked before anything is written: No leaves both files as they are.
  if (renamed && AskReplaceExisting(newPath, true)) return false;
  // Read shared with readers only: a window writing the blank, here or on
  // another workstation, refuses this, and no writer comes in meanwhile.
  DWORD error = 0;
  std::unique_ptr<TBufferedFile> in(TBufferedFile::CreateEx(oldPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                                            FILE_ATTRIBUTE_NORMAL, false, &error));
  if (!in) {
    LastIoError = error;
    ShowErrorBox(nullptr, SysErrorText(oldPath));
    return false;
  }
  TBlankHeader header(nullptr, "", "");
  // A true from Load counts as a failure here. Nothing has been written yet, so leaving is enough.
  if (in->GetSize() <= 4 || header.Load(*in, true) || in->Status != 0 || header.IsUnsupported()) {
    in->Close();
    return false;
  }
  change(header);
  // After Load the position stands behind the old header, and everything from there is copied
  // unchanged. With 10000 bytes and the position at 600, that is 9400 bytes, however long the new
  // header gets.
  const int32_t rest = in->GetSize() - in->GetPos();
  TBufferedFile* out = TBufferedFile::Create(newPath, fmCreate);
  if (!out) {
    in->Close();
    return false;
  }
  header.Store(*out);
  bool written = out->Status == 0 && CopyRest(*in, *out, rest);
  // The reader shares the file for reading only, so while it is open Windows refuses to rename the
  // file; it must be closed before the new one is put in place.
  in->Close();
  in.reset();
  const std::string newBak = ReplaceExt(newPath, "BAK");
  // Asked before the finish, since afterwards newPath exists in either case. The undo below needs
  // to know whether there is an old file to bring back.
  const bool replaced = renamed && FileExistsFF(newPath);
  if (!FinishFileKeepingBak(out, newPath, written)) return false;
  if (!renamed) return true;
  // The old name goes the way a replaced file goes: kept as its ".BAK".
  if (MoveFileExA(oldPath.c_str(), ReplaceExt(oldPath, "BAK").c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  LastIoError = GetLastError();
  ShowErrorBox(nullptr, SysErrorText(oldPath));
  // The new file goes again and what it replaced comes back.
  if (replaced) MoveFileExA(newBak.c_str(), newPath.c_str(), MOVEFILE_REPLACE_EXISTING);
  else DeleteFileA(newPath.c_str());
  return false;
}

// With part "A:B:C", depth 2 and name "X" the result is "A:X:C". A depth outside the path's levels
// leaves the path unchanged.
std::string ReplaceSectionLevel(const std::string& part, int depth, const std::string& name) {
  auto replace = [&](const std::string& path) {
    std::vector<std::string> levels = SectionLevels(path);
    if (depth < 1 || size_t(depth) > levels.size()) return path;
    levels[size_t(depth - 1)] = name;
    return JoinLevels(levels);
  };
  std::string first, second;
  SplitTitleVariants(part, first, second);
  if (second.empty()) return replace(TitleVariant(part));
  (CurrentTitleVariant() == 2 ? second : first) = replace(CurrentTitleVariant() == 2 ? second : first);
  return JoinTitleVariants(first, second);
}

// The depth of path picks the word to change in deeper sections too: renaming "A:B" to "X" turns
// "A:B:C" into "A:X:C".
bool RenameSectionOfBlanks(const TBlankList& list, const std::string& path, const std::string& name) {
  const int depth = SectionDepth(path);
  // The files first: a box shown on the way may let the list be dropped.
  std::vector<std::string> files, done;
  for (const auto& item : list)
    if (SectionInside(item->Header.GetPartTitle(), path)) files.push_back(item->Path());
  for (const std::string& file : files) {
    // The header is read afresh from the file and may differ from the cached list, so the section
    // is tested again before the part is changed.
    bool ok = RewriteBlankHeader(file, file, [&](TBlankHeader& h) {
      if (SectionInside(h.GetPartTitle(), path)) h.Part = ReplaceSectionLevel(h.Part, depth, name);
    });
    if (!ok) {
      // Half a section renamed is worse than none: the rewritten ones come back.
      for (const std::string& f : done) PutFileInPlace(f, ReplaceExt(f, "BAK"), false);
      return false;
    }
    // Noted only after success: the ".BAK" of these files holds the content from before this
    // rename. The file that failed is not put back, as its ".BAK" may be from an earlier change.
    done.push_back(file);
  }
  return true;
}

//--- removing

bool RemoveBlankFile(const std::string& path) {
  // Windows showing the file are told first and the waiting messages are handled, so that they can
  // let go of it before the rename. The message carries a bare pointer into path, which lives
  // through both calls.
  BroadcastCommand(kCmdBlankFileLeft, LPARAM(path.c_str()));
  PumpMessages();
  if (RemoveOrBackupFile(path, true)) return true;
  LastIoError = GetLastError();
  ShowErrorBox(nullptr, SysErrorText(path));
  return false;
}
