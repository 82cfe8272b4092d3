#pragma once
// What the blank chooser does to the blank files besides opening them: finds
// a blank by title or file name, makes a new blank, rewrites a blank's header
// (its parameters, its section) and takes blanks off the list. Every file is
// written beside and put in place, the replaced one kept as ".BAK", so a
// failure leaves the files as they were.
#include <functional>
#include <string>
#include <vector>

#include "blankwin/blankedit/BlankParams.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "winframe/TUiDialog.h"

class TUiInputLine;
class TUiListView;
class TUiRadioGroup;

//--- search

enum : int { kSearchByTitle = 0, kSearchByFile = 1 };

struct TBlankSearchHit {
  std::string File;
  std::string Section;  // the part as stored, both variants
  std::string Title;    // as stored
};

// The text enclosed in "*" unless it holds one already.
std::string BlankSearchMask(const std::string& text);
// Every blank whose stored title (or file name) matches the mask, ignoring
// case, in the list's order.
std::vector<TBlankSearchHit> FindBlanks(const TBlankList& list, const std::string& text, int kind);

class TBlankSearchDialog : public TUiDialog {
 public:
  // result: the hit taken at OK.
  TBlankSearchDialog(TUiObject* parent, TBlankSearchHit& result);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  bool Dispatch(TUiMessage& m) override;
  // With a row selected it takes the row; otherwise it searches and stays.
  void Ok(TUiMessage& m) override;
  // True with a hit chosen.
  static bool Run(TUiObject* parent, TBlankSearchHit& hit);

  std::vector<TBlankSearchHit> Hits;
  TBlankSearchHit& Result;
  TUiInputLine* Text = nullptr;
  TUiListView* List = nullptr;
  TUiRadioGroup* Kind = nullptr;

 private:
  void Search();
  bool TakeSelected();
};

//--- new blanks and header rewrites

// The record of a new blank in the section (empty: "Временный раздел"): a
// title, "NONAME.BLW", its archive and the identifier by date and time.
void FillNewBlankParams(const std::string& section, TBlankParamsData& data);
// A new blank file with a header from the record over an empty page.
bool WriteNewBlankFile(const std::string& path, const TBlankParamsData& data);

// Reads the header of oldPath afresh, lets change alter it, and writes the
// file whole under newPath (beside, then moved; a replaced file kept as
// ".BAK"; a renamed file's old name kept as its ".BAK"). When newPath is
// another existing file the replace question comes first, before anything is
// written. A file held for writing by another window or workstation is
// refused with a message. False leaves every file as it was.
bool RewriteBlankHeader(const std::string& oldPath, const std::string& newPath,
                        const std::function<void(TBlankHeader&)>& change);

// The part with its level word at depth (1 the first) replaced by name in
// the variant in use, the other variant kept.
std::string ReplaceSectionLevel(const std::string& part, int depth, const std::string& name);
// Every blank of the list inside the section path gets the path's last level
// word renamed. On a failure the blanks rewritten so far are put back; false then.
bool RenameSectionOfBlanks(const TBlankList& list, const std::string& path, const std::string& name);

// Windows that show the file let it go; the file is renamed to its backup
// name (its last character "_"). Nothing is deleted.
bool RemoveBlankFile(const std::string& path);

// What the parameters dialog gave as names, as files want them: the blank
// file with the extension BLW; an archive in upper case with BAR when it has none.
void NormalizeParamsNames(TBlankParamsData& data);
