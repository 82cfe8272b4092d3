/*
 * Leads the user from an offered folder to a description file that names a database.
 * ChooseDatabaseFolder loops over the folder chooser, has a missing folder made, and looks for a
 * database name in the folder's description file. A name found there ends an opening and refuses a
 * creation; no name leads to the name dialog, whose answer is written to the file. The caller's
 * descFile changes only on success.
 */
#include "datawin/database/NewDatabaseDialog.h"

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/SmallText.h"
#include "core/TBufferedFile.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "database/TFilterTable.h"
#include "winframe/TUiInputLine.h"

using trw::UiText;

namespace {
constexpr int kNameWidth = 40;
}

TNewDatabaseDialog::TNewDatabaseDialog(TUiObject* parent) : TUiDialog(parent, UiText(11019).c_str(), 1) {}

bool TNewDatabaseDialog::BuildControls() {
  NameInput = TUiInputLine::ConstructText(this, 2, 2, kNameWidth);
  return AddControl(NameInput, UiText(11020).c_str()) && AddStdButtons(0x40 | 0x100);
}

bool NewDatabaseDialog(PStr& name) {
  PStr data;
  data = name;
  // The first byte is the length, so a 45-character name is cut to 40 by lowering that byte alone.
  if (data.b[0] > kNameWidth) data.b[0] = kNameWidth;
  if (!RunDialogAndFree(NewUiDialog<TNewDatabaseDialog>(nullptr), data.b)) return false;
  name = data;
  return true;
}

bool MakeMissingDatabaseFolder(const std::string& folder) {
  if (DirExists(folder)) return true;
  PStr question;
  FormatPStr1(PStr(UiText(22188)), PStr(folder), question);
  if (!AskYesNo(nullptr, question.View(), kMbConfirm)) return false;
  if (MakeDirPath(folder, "")) return true;
  // Taken before the box is shown, since later system calls may overwrite the thread's error code.
  LastIoError = GetLastError();
  ShowErrorBox(nullptr, SysErrorText(folder));
  return false;
}

bool ChooseDatabaseFolder(bool createNew, std::string& descFile, bool& readOnly) {
  std::string offered = DirPart(descFile);
  if (offered.empty() || !DirExists(offered)) offered = DefaultDatabaseFolder();
  std::string currentName = ReadDatabaseName(descFile);
  // A refused or unmade folder and a cancelled name dialog come back here with the last chosen
  // folder offered; cancelling the folder chooser itself, or an empty choice, gives up.
  for (;;) {
    uint32_t flags = createNew ? 1 : (readOnly ? 2 : 0);
    PStr folder(offered);
    if (!SelectDbFolder(trw::UiMainWindow(), flags, folder)) return false;
    std::string chosen = trw::Trim(folder.View());
    if (chosen.empty()) return false;
    offered = chosen;
    // A typed folder that is not there is made, or the choice comes again.
    if (!MakeMissingDatabaseFolder(chosen)) continue;
    std::string candidate = DescFileOfFolder(chosen);
    std::string found = ReadDatabaseName(candidate);
    if (!found.empty() && createNew) {
      PStr text;
      FormatPStr2(PStr(UiText(11017)), PStr(trw::Upper(chosen)), PStr(found), text);
      ShowErrorBox(nullptr, text.View());
      continue;
    }
    // From here the read-only choice reaches the caller's variable, even if the name dialog is
    // then cancelled; the next round starts from it.
    readOnly = (flags & 2) != 0;
    if (!found.empty()) {
      descFile = candidate;
      return true;
    }
    PStr name(currentName);
    if (!NewDatabaseDialog(name)) continue;
    std::string given = trw::Trim(name.View());
    if (given.empty()) given = UiText(11018);
    WriteDatabaseName(candidate, given);
    descFile = candidate;
    return true;
  }
}
