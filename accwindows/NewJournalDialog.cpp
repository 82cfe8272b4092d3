// The new journal's dialog and command; the copy is the accounting layer's.
#include "accwindows/NewJournalDialog.h"

#include <string>

#include "accounting/NewJournal.h"
#include "accounting/opening/OpenDatabase.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/TItemList.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "database/DbEngineCalls.h"
#include "database/NetSettings.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiDateInput.h"

using trw::UiText;

namespace {
// Posted at the end of NewJournal once a copy has been attempted, whether or not it succeeded.
constexpr uint16_t kInitOstChanged = 50003;
}

TNewJournalDialog::TNewJournalDialog(TUiObject* parent, DayNum date, bool keepKeys)
    : TUiDialog(parent, UiText(14302).c_str(), 1), Date(date), KeepKeys(keepKeys) {
  HelpContext = 401;
}

bool TNewJournalDialog::BuildControls() {
  DateInput = TUiDateInput::Construct(this, 40, 1, nullptr);
  Keep = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 3, NewStrNodeRes(11049, nullptr), "", false);
  return AddControlEx(DateInput, UiText(14303).c_str(), true, 0, false) && AddControl(Keep, nullptr) &&
         AddStdButtons(0x40 | 0x100 | 0x1000);
}

// The check group's value is a bit set with one choice here: bit 0 is KeepKeys, written as 1 or 0
// and read back in Ok with & 1.
void TNewJournalDialog::AfterShow() {
  DateInput->SetData(&Date);
  Keep->SetData(KeepKeys ? 1 : 0);
}

void TNewJournalDialog::Ok(TUiMessage& m) {
  DayNum date = kNoDate;
  DateInput->GetData(&date);
  // Without a date the base Ok is not called, so the dialog stays open and Date and KeepKeys keep
  // their old values.
  if (date == kNoDate) return;
  Date = date;
  KeepKeys = Keep->GetData() & 1;
  TUiDialog::Ok(m);
}

void NewJournal() {
  // The setting gives the check box its starting state; the choice made in the dialog goes to the
  // copy and is not written back here.
  bool keep = IniReadBool(NetSettingsFile(), "NET", "SaveKeys", false);
  if (NewJournalDate == kNoDate) {
    // The first time in a run: the start of the current year, where a new journal usually begins.
    int d, mo, y;
    DecodeDayNum(TodayDayNum(), d, mo, y);
    NewJournalDate = EncodeDayNum(1, 1, y);
  }
  auto* dialog = NewUiDialog<TNewJournalDialog>(nullptr, NewJournalDate, keep);
  if (!dialog) return;
  bool chosen;
  {
    // The hold tells whether the dialog object still exists after the modal run; its fields are
    // read, and it is freed, only while Alive() is true.
    TUiHold hold(dialog);
    chosen = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
    if (chosen) {
      // Kept for the rest of the run, so the next call proposes this date even if the folder
      // choice below is cancelled.
      NewJournalDate = dialog->Date;
      keep = dialog->KeepKeys;
    }
    if (hold.Alive()) TUiObject::Free(dialog);
  }
  if (!chosen) return;
  std::string desc = DatabaseDescFile();
  bool readOnly = false;
  if (!AskDatabaseFolder(desc, true, readOnly)) return;
  std::string folder = DirPart(desc);
  DbeDatabase* newDb = nullptr;
  if (!OpenDbHandle(newDb, PStr(folder), false)) return;
  std::string why;
  bool ok = CopyToNewJournal(newDb, NewJournalDate, keep, &why);
  // The handle was needed for the copy alone and is closed before SwitchDatabase turns to the same
  // folder.
  CloseDbHandle(newDb);
  // A failed copy that gives no reason ends without a message, and the current database stays
  // open.
  if (!ok && !why.empty()) ShowErrorBox(nullptr, why);
  if (ok) {
    EnsureDataFolders(folder);
    if (SwitchDatabase(desc, readOnly, false)) {
      PStr date;
      DateToText(NewJournalDate, date);
      ShowInfoBox(nullptr, UiText(14304) + " " + std::string(date.View()));
    }
  }
  PostAppNotify(kInitOstChanged);
  PostDirNotifies();
}
