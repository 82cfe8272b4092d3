/*
 * Turns source libraries (TRL) into closed ones (KCL), singly or as a batch. The mask functions
 * only build a list of names; SyncLibList then takes them in order, derives both paths from each
 * name and calls WriteKclFromSource, which gathers the whole text in memory before the closed file
 * is written. Results are counted locally and handed to the batch counters once, at the end.
 */
#include "formula/compiler/KclSync.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/TStrItem.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "formula/compiler/Batch.h"
#include "formula/compiler/ClosedLibrary.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/Libraries.h"
#include "formula/compiler/UpToDate.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/ErrorReport.h"

namespace {

std::string Absolute(const std::string& path) {
  char full[MAX_PATH * 2];
  // On success the result excludes the terminating zero; when the buffer is too small it is the
  // size needed, so the comparison rejects that case and the path comes back unchanged.
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n && n < sizeof full ? std::string(full, n) : path;
}

void Warn(uint16_t text, const std::string& path) {
  ReportNoModuleText((trw::UiText(text) + path).c_str(), kMsgWarning);
}

// Lines held as TStrItem items, freed with the list.
class TLineList : public TItemList {
 public:
  TLineList() : TItemList(64, 64) {}
  ~TLineList() override { FreeAll(); }
};

}  // namespace

std::string GetKclFileName(std::string_view name) {
  std::string path(name);
  // A bare name must get the library folder before Absolute, which would otherwise resolve it
  // against the current directory.
  if (DirPart(path).empty()) path = JoinDirFile(GetLibraryFolder(), path);
  return trw::Upper(Absolute(ReplaceExt(path, "KCL")));
}

bool WriteKclFromSource(std::string_view sourceFile, std::string_view kclFile) {
  bool convert = !(GetFileOptionsWord(kOptionsLibrary, sourceFile) & kFileAnsi);
  std::unique_ptr<TLibReader> reader(OpenLibraryReader(sourceFile, convert));
  if (!reader) return false;
  TLineList lines;
  PStr line;
  while (!reader->AtEnd()) {
    // Leaving here, before WriteClosedLibrary, keeps a partial text from replacing an existing
    // closed library.
    if (!reader->ReadLine(line)) return false;
    TStrItem* item = TStrItem::Create(line);
    // The list owns an item only once Insert has succeeded; until then it is deleted here.
    if (!item || !lines.Insert(item)) {
      delete item;
      return false;
    }
  }
  return WriteClosedLibrary(kclFile, &lines);
}

std::vector<std::string> CollectKclFiles(std::string_view mask) {
  return CollectFiles(GetKclFileName(mask), true);
}

void SyncLibList(const std::vector<std::string>& names, uint16_t flags, bool create) {
  ResetBatchCounters();
  TLexerState state;
  // The batch may be started in the middle of a parse: the caller's line, position and loop flags
  // come back at RestoreLexerState.
  SaveLexerState(state);
  TBatchCounts counts;
  int32_t processed = 0;
  {
    TBatchScope scope(flags);
    const TBatchUiHooks& ui = BatchUiHooks();
    void* progress = ui.ProgressOpen ? ui.ProgressOpen(int32_t(names.size()), create ? 15360 : 15137) : nullptr;
    for (const std::string& name : names) {
      ++processed;
      std::string kcl = GetKclFileName(name);
      std::string source = ReplaceExt(kcl, "TRL");
      uint32_t sourceStamp = 0, kclStamp = 0;
      // A source without a date stamp is a failure. With kBatchMinimal an equal stamp is enough to
      // skip, while a closed file that has no stamp is written.
      if (!FileDateStamp(source, &sourceStamp)) {
        ++counts.failures;
        Warn(15190, source);
      } else if ((flags & kBatchMinimal) && FileDateStamp(kcl, &kclStamp) &&
                 StampOlderOrEqual(sourceStamp, kclStamp)) {
        ++counts.skipped;
      } else if (WriteKclFromSource(source, kcl)) {
        ++counts.success;
      } else {
        ++counts.failures;
        Warn(15189, source);
      }
      // processed already includes this name, so a stop after the third of ten libraries shows 3
      // in the summary, not 10.
      if (progress && ui.ProgressStep && !ui.ProgressStep(progress, processed)) break;
    }
    if (progress && ui.ProgressClose) ui.ProgressClose(progress);
    if (flags & kBatchSummary)
      ShowInfoBox(nullptr, trw::UiText(create ? 22323 : 22271) + std::to_string(counts.success) +
                               trw::UiText(22272) + std::to_string(processed));
  }
  RestoreLexerState(state);
  AddBatchCounters(counts);
}

void SyncLibsMatching(std::string_view mask, uint16_t flags) { SyncLibList(CollectKclFiles(mask), flags, false); }

void SyncAllLibs(uint16_t flags) { SyncLibsMatching("*", flags); }

void SyncLib(std::string_view path, uint16_t flags) { SyncLibsMatching(FileNamePart(path), flags); }

void CreateKcl(std::string_view mask, uint16_t flags) {
  std::vector<std::string> keys, names;
  if (!SelectLibsByOption(kOptionsLibrary, kFileMakeClosed, 0, keys)) return;
  PStr upperMask(trw::Upper(std::string(mask)));
  // "*" takes every selected key without matching; for other masks both sides are upper-cased
  // first.
  for (const std::string& key : keys)
    if (mask == "*" || EnvWildcardMatch(upperMask, PStr(trw::Upper(key)))) names.push_back(GetLibSourceName(key));
  std::sort(names.begin(), names.end());
  SyncLibList(names, flags, true);
}

void CreateAllKcl(uint16_t flags) { CreateKcl("*", flags); }
