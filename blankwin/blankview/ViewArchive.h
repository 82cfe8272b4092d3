#pragma once
// What a filled blank's view does with its live buttons and options and with
// the blank's archive: the control numbers, the events the controls fire, the
// values that go into an archive record and come back from one, and the
// archive window over the view.
#include <memory>
#include <string>

#include <cstdint>

class TArchiveRecord;
class TViewingMachine;
class TBlankObject;

// The view's input values as an archive record; the identifier index is set
// to the value of that name. Nil without a view.
std::unique_ptr<TArchiveRecord> CollectFieldValues(TViewingMachine* view, const std::string& identName);
// Each input object takes its value from the record.
void ApplyFieldValues(TViewingMachine* view, const TArchiveRecord& record);
// The view's archive commands: 12303 and 24330 with the archive's dialog, 24333 stored at once.
constexpr unsigned kCmdArchiveDialog = 24330, kCmdArchiveMenu = 12303, kCmdArchiveStore = 24333;
inline bool IsArchiveCommand(unsigned c) { return c == kCmdArchiveDialog || c == kCmdArchiveMenu || c == kCmdArchiveStore; }
// At set-up: the last record of the blank's archive, when there is one.
void ApplyArchiveStart(TViewingMachine* view);
// Every input counts as unchanged from now on.
void MarkInputsStored(TViewingMachine* view);
bool AnyInputModified(TViewingMachine* view);
// Whether the view may close: never while its program runs; changed input is
// offered to the archive (Yes stores, No drops it, Cancel keeps the window).
bool CanCloseView(TViewingMachine* view);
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
