#pragma once
// The rows the blank chooser shows at one level of sections, built from the
// list of all blanks: a section path is a run of level words joined by ":",
// and a blank sits in the section its header's part names.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "blankwin/blankfiles/BlankFiles.h"

// Modes of the chooser: what activating a blank does.
enum : uint8_t { kChooseEdit = 0, kChooseFill = 1, kChooseArchive = 2 };

struct TChooserRow {
  uint8_t Kind = 1;  // 1 a blank, 2 a section
  std::shared_ptr<const TBlankListItem> Blank;  // a copy of the cached item; blank rows only
  std::string Name;  // a section's level word
  std::string Path;  // a section's full path; a blank's section
  const std::string& Text() const { return Kind == 1 ? Blank->Title : Name; }
};

// The levels of a path; an empty path has none.
std::vector<std::string> SectionLevels(const std::string& path);
int SectionDepth(const std::string& path);
// The first n levels joined again.
std::string SectionPrefix(const std::string& path, int n);
// True when inside is the path or lies below it (a prefix ending at a ":").
bool SectionInside(const std::string& inside, const std::string& path);

// The rows of the level whose path is given (empty: the top), sorted by their
// text (a section before a blank of the same text). Multi-level: blanks of
// exactly that path and one section per next level word below it; one level:
// at the top one section per first level word (a blank without a section
// stays a blank row), inside a section every blank at any depth below it.
std::vector<TChooserRow> ChooserLevelRows(const TBlankList& blanks, const std::string& path, bool multiLevel);

// What a user action's command is completed with: in brackets the file, the
// section and the title, each a quoted text of the language with its quotes
// doubled, so that no name can end its text (a section row gives its path).
std::string ChooserActionArgs(const TChooserRow& row);
