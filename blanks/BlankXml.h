#pragma once
// The XML form of a blank: its header, its page text, its placed objects, its
// events and its formula section as the children of a "blank" element, written
// and read at a cursor through the blank files' helpers. The page text, the
// objects and the events travel only in the program's hidden mode; without
// it a blank in XML is its header and its formula section.
#include "blanks/BlankHeader.h"

class TUniEditor;
class TBlankEvent;

// The program installs its hidden-mode test; without one the mode is off.
using THiddenModeTest = bool (*)();
void SetHiddenModeTest(THiddenModeTest test);
bool HiddenModeOn();

// An event as the element at the cursor: attribute "name", child "handler"
// with "library" and "function", child "options" with "refresh", "reload"
// and "reread". Reading leaves what is missing as it was.
bool WriteBlankEventXml(const TBlankEvent& event, const unsigned char* cursor);
bool ReadBlankEventXml(TBlankEvent& event, const unsigned char* cursor);

// The children of the "blank" element at the cursor: "header" (when there is
// a header), in hidden mode "text", "objects" and "events", then "formulae".
// Lines are written without trailing blanks and cut to 255 characters. The
// first failing step ends the writing.
bool WriteBlankXml(const unsigned char* cursor, TBlankHeader* header, TUniEditor& page, TBlankFileParts& parts,
                   bool hidden);
// Reads them back into a loaded (or new) blank: a "text" or "formulae" that
// holds lines replaces those lines; objects and events are added. False when
// the cursor cannot return from an element.
bool ReadBlankXml(const unsigned char* cursor, TBlankHeader* header, TUniEditor& page, TBlankFileParts& parts,
                  bool hidden);
