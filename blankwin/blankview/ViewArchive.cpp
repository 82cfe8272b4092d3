// The view's live controls and its archive: the hooks the buttons, options
// and the archive window call, and the values a view gives to and takes from
// the archive's records.
#include "blankwin/blankview/ViewArchive.h"

#include "blanks/ArchiveWindow.h"
#include "blanks/BlankArchive.h"
#include "blanks/LiveControls.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "blankwin/blankview/BlankView.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/UiText.h"
#include "formula/handlers/BlankEvents.h"
#include "winframe/TMenuExtension.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiDialog.h"
#include "winframe/TWaitProgress.h"

namespace {
// Strips spaces only, not tabs. A text of spaces alone comes back empty, so callers can tell an
// unnamed archive with empty(): "  a b " gives "a b", "   " gives "".
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Null for an editor that is not a filled blank's view, and for a null editor, so the hooks built
// on it must test the result.
TViewingMachine* ViewOf(TUniEditor* e) { return dynamic_cast<TViewingMachine*>(e); }

// The live controls' events go through the view's one event routine.
bool FireEvent(TUniEditor* e, const std::string& event, const std::string& name, const std::string& text) {
  TViewingMachine* v = ViewOf(e);
  // A control without an event name gets false here, before the view is asked.
  return v && !event.empty() && v->FireBlankEvent(event, name, false, text);
}

bool FireKeyEvent(TUniEditor* e, WPARAM key, const std::string& name, const std::string& text) {
  TViewingMachine* v = ViewOf(e);
  return v && v->FireKeyEvent(key, name, text);
}

// Needs no null test of its own: CollectFieldValues answers null when the window has no view.
std::unique_ptr<TArchiveRecord> Collect(TUiObject* view, const std::string& identName) {
  return CollectFieldValues(GetViewOfWindow(view), identName);
}

void Apply(TUiObject* view, const TArchiveRecord& record) {
  if (TViewingMachine* v = GetViewOfWindow(view)) ApplyFieldValues(v, record);
}

void MarkStored(TUiObject* view) { MarkInputsStored(GetViewOfWindow(view)); }

// The record goes into whichever view is active after the opening, so this relies on the opened
// blank having become the active view. Without a record the blank stays as opened, and that still
// counts as success.
bool OpenView(const std::string& blankFile, const TArchiveRecord* record) {
  if (!OpenBlankForFilling(blankFile, false)) return false;
  if (record)
    if (TViewingMachine* v = GetActiveBlankView()) ApplyFieldValues(v, *record);
  return true;
}
}  // namespace

// Values are stored in object order, but objects that give none are skipped, so a position in the
// record is not an object index. If the second of three objects gives nothing, the third one's
// value lands at index 1.
std::unique_ptr<TArchiveRecord> CollectFieldValues(TViewingMachine* view, const std::string& identName) {
  if (!view || !view->Objects) return nullptr;
  // The progress display lasts as long as this pointer, so it ends on any way out of the function.
  std::unique_ptr<TWaitProgress> wait(TWaitProgress::Construct(0, trw::UiText(10375).c_str(), 0));
  auto record = std::make_unique<TArchiveRecord>();
  for (int32_t i = 0; i < view->Objects->Count; ++i) {
    TFieldValue* value = nullptr;
    if (!view->Objects->Object(i)->ExchangeValue(1, value) || !value) continue;
    // The object hands over a value the caller must free. Taking ownership at once frees it even
    // though its contents are moved into the record below.
    std::unique_ptr<TFieldValue> owned(value);
    // Read before push_back, so the size is the index this value is about to take. When several
    // values bear the name, the last one wins.
    if (!identName.empty() && owned->Name == identName) record->IdentIndex = int32_t(record->Values.size());
    record->Values.push_back(std::move(*owned));
  }
  return record;
}

void ApplyFieldValues(TViewingMachine* view, const TArchiveRecord& record) {
  if (!view || !view->Objects) return;
  std::unique_ptr<TWaitProgress> wait(TWaitProgress::Construct(0, trw::UiText(10375).c_str(), 0));
  for (int32_t i = 0; i < view->Objects->Count; ++i) view->Objects->Object(i)->TakeArchiveValue(record);
  // Numbers outside the field being typed in show in their display form again.
  view->ReadAllInputs(true);
  // Comes after the values are in: loaded values must not count as typed input, or CanCloseView
  // would offer to store them again.
  MarkInputsStored(view);
  if (view->Window) InvalidateRect(view->Window, nullptr, TRUE);
}

// Does nothing when the view opts out, the blank names no archive or the file is not found. Only
// an archive that is found but cannot be opened is reported to the user.
void ApplyArchiveStart(TViewingMachine* view) {
  if (!view || !view->Header || view->NoArchiveStart) return;
  std::string name = Trim(view->Header->Archive);
  std::string file = name.empty() ? std::string() : FindArchiveFile(name, true);
  if (file.empty()) return;
  std::unique_ptr<TBlankArchive> archive = TBlankArchive::Create(file);
  if (!archive) {
    ShowArchiveLoadError(view, file);
    return;
  }
  if (archive->Last()) return;  // no record yet
  // ReadCurrent reads the record Last() has moved to, so the two calls must keep this order. A
  // record that cannot be read leaves the inputs as they are.
  if (std::unique_ptr<TArchiveRecord> last = archive->ReadCurrent()) ApplyFieldValues(view, *last);
}

// The null tests sit in the loop condition, so a view without objects still gets its own flag
// cleared below.
void MarkInputsStored(TViewingMachine* view) {
  for (int32_t i = 0; view && view->Objects && i < view->Objects->Count; ++i) view->Objects->Object(i)->SetModified(false);
  if (view) view->SetModified(false, true);
}

// Stops at the first changed object. A null view, or one without objects, counts as unchanged.
bool AnyInputModified(TViewingMachine* view) {
  bool any = false;
  for (int32_t i = 0; view && view->Objects && i < view->Objects->Count && !any; ++i)
    any = view->Objects->Object(i)->IsModified();
  return any;
}

bool CanCloseView(TViewingMachine* view) {
  if (!view) return true;
  // Tested before the close reason, so a running program holds the window open whatever the reason
  // for closing.
  if (view->Running) return false;
  const bool modified = AnyInputModified(view);
  // Brings the view's own flag in line with its inputs before the base class is asked in
  // QueryClose.
  view->SetModified(modified, true);
  if (!modified) return true;
  // A blank without an archive has nowhere to keep its input: no question
  // whose Yes would store nothing.
  if (!view->Header || view->Header->Archive.empty()) return true;
  // Bit 0x2 closes without storing, bit 0x20 stores without asking. 0x2 is tested first, so a
  // reason of 0x22 stores nothing. Without an application object the reason is 0 and the user is
  // asked.
  const uint16_t reason = UiApplication ? UiApplication->GetCloseReason() : 0;
  if (reason & 0x2) return true;
  if (reason & 0x20) {
    SaveViewToArchive(view, false);
    return true;
  }
  std::string name = Trim(view->Header->Archive);
  // An archive name made only of spaces passes the empty test above and is caught here, after
  // trimming.
  if (name.empty()) return true;
  std::string question = trw::UiText(10010) + FindArchiveFile(ReplaceExt(name, trw::UiText(10017)), false) +
                         trw::UiText(10011);
  switch (ShowMessageBox(nullptr, question, kMbWarning | kMbYesNoCancel)) {
    case IDYES: SaveViewToArchive(view, false); return true;
    case IDNO: return true;
  }
  return false;  // Cancel keeps the window with what was typed
}

// The view's question is the archive's; the designer's save question is not asked here.
bool TViewingMachine::QueryClose() { return CanCloseView(this) && TUniEditor::QueryClose(); }

// Reads just the blank's header, so no view has to be open. An unreadable header and a blank
// without an archive both give an empty string.
std::string BlankArchiveFile(const std::string& blankFile) {
  TBlankHeader header(nullptr, "", "");
  if (!ReadBlankHeaderOnly(blankFile, header)) return {};
  std::string name = Trim(header.Archive);
  return name.empty() ? std::string() : FindArchiveFile(name, false);
}

void SaveViewToArchive(TViewingMachine* view, bool withDialog) {
  if (!view || !view->Header) return;
  std::string name = Trim(view->Header->Archive);
  std::string file = name.empty() ? std::string() : FindArchiveFile(name, false);
  if (file.empty()) return;
  // The view goes along in the parameters, where OpenArchiveWindow passes null because it works
  // from the blank's file alone.
  TArchiveParams params{file, view->FileName, view};
  if (withDialog) {
    TArchiveSelectDialog* d = TArchiveSelectDialog::Create(view, params);
    if (!d) {
      ShowArchiveLoadError(view, file);
      return;
    }
    // "Выбрать" loads the chosen record into the view.
    RunDialogTaking(d, [](TArchiveSelectDialog* dialog) {
      if (TArchiveTable* t = dialog->Table()) t->OpenRecord();
    });
    return;
  }
  // Created without an owner, so nothing else frees it and it must be freed below once the values
  // are stored.
  TArchiveTable* table = TArchiveTable::Create(nullptr, false, params);
  if (!table) {
    ShowArchiveLoadError(view, file);
    return;
  }
  table->SaveToArchive();
  TUiObject::Free(table);
}

bool OpenArchiveWindow(const std::string& blankFile, bool openMode) {
  std::string file = BlankArchiveFile(blankFile);
  if (file.empty()) return false;
  TArchiveParams params{file, blankFile, nullptr};
  TArchiveFrame* frame = TArchiveFrame::Create(nullptr, openMode, params);
  if (!frame) {
    // A null frame is not always a failure: Create reports through params that a view was opened
    // instead. The test must therefore come before the error message.
    if (params.NoWindowNeeded) return true;
    ShowArchiveLoadError(nullptr, file);
    return false;
  }
  return frame->ShowInMain();
}

void InstallViewControlHooks() {
  TLiveViewHooks live;
  live.NextControlNumber = [](TUniEditor* e) {
    TViewingMachine* v = ViewOf(e);
    // Hands out the present number and then moves on: a counter at 3 gives 3 and is left at 4. An
    // editor that is no view gets 0.
    return v ? v->ControlCounter++ : 0;
  };
  live.FireEvent = FireEvent;
  live.FireKeyEvent = FireKeyEvent;
  live.SaveToArchive = [](TUniEditor* e, bool withDialog) { SaveViewToArchive(ViewOf(e), withDialog); };
  // Works on any editor with a menu extension, so there is no cast to a view here.
  live.AttachEditMenu = [](TUniEditor* e, bool attach) {
    if (e && e->MenuExt) e->MenuExt->SetAttached(attach);
  };
  SetLiveViewHooks(live);
  TArchiveViewHooks archive;
  archive.OpenView = OpenView;
  archive.Collect = Collect;
  archive.Apply = Apply;
  archive.MarkStored = MarkStored;
  SetArchiveViewHooks(archive);
}
