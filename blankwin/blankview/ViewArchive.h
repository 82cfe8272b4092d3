#pragma once
// What a filled blank's view does with its live buttons and options and with
// the blank's archive: the control numbers, the events the controls fire, the
// values that go into an archive record and come back from one, and the
// archive window over the view.
#include <memory>
#include <string>

class TArchiveRecord;
class TViewingMachine;
class TBlankObject;

// The view's input values as an archive record; the identifier index is set
// to the value of that name. Nil without a view.
std::unique_ptr<TArchiveRecord> CollectFieldValues(TViewingMachine* view, const std::string& identName);
// Each input object takes its value from the record.
void ApplyFieldValues(TViewingMachine* view, const TArchiveRecord& record);
// Stores the view's values in the blank's archive: with the dialog, the
// archive's dialog over the view; without, stored at once.
void SaveViewToArchive(TViewingMachine* view, bool withDialog);
// The archive's file of the blank the file names, resolved in the archive folders; empty for none.
std::string BlankArchiveFile(const std::string& blankFile);
// The archive window of a blank, under the main window; true when it shows
// (or, for an empty archive to pick from, a view opened instead).
bool OpenArchiveWindow(const std::string& blankFile, bool openMode);
// Installs the hooks the live controls and the archive window call.
void InstallViewControlHooks();
