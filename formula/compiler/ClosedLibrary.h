#pragma once
// Closed libraries (.KCL): the lines of a function library without comments,
// scrambled so that an ordinary editor cannot show them. Files may come from
// another machine: the reader checks the header, every length against the data
// and the damage check before a line is trusted.
#include <string_view>

class TDataStream;
class TItemList;

// Lines are TStrItem items. False when a line list does not fit the file (more than
// 65535 lines) or the file could not be written whole; an existing file is then
// left as it was. The extension "KCL" is added to a name without one.
bool WriteClosedLibrary(std::string_view fileName, TItemList* lines);
bool WriteKcl(TDataStream& stream, TItemList* lines);
// Appends one TStrItem per line. False for a foreign or damaged file: on a bad
// header nothing is added; lines read before damage was found stay.
bool ReadKcl(TDataStream& stream, TItemList* lines);
bool ReadClosedLibrary(std::string_view fileName, TItemList* lines);

// One line with its comments blanked or cut; inComment carries a block comment
// from line to line.
void RemoveComments(const unsigned char* line, bool& inComment, unsigned char* out);
