#pragma once
// Texts line by line. A line ends at CR LF, LF or CR: every reader of text
// (files opened in the editors, pasted texts, blank texts, plain text files)
// cuts lines by this one rule, so a text reads the same wherever it comes in.
#include <cstddef>
#include <string>
#include <string_view>

class TDataStream;

// The line that starts at `at`: its characters up to the next line end, and
// `at` moved past that end. False when `at` is already at the end of the text.
// A text that ends with a line end has no empty line after it.
bool CutTextLine(std::string_view text, size_t& at, std::string_view& line);
// Whether the text's last character ends a line.
bool EndsWithLineEnd(std::string_view text);
// Each tab fills up to the next multiple of eight columns, as DOS editors show it.
void ExpandTabs(std::string& line);

// One line of the stream, without its end. False when the stream is already at
// its end (or failed). last: nothing follows the line: the stream ended, a zero
// byte ended the text, or the stream failed (its error is cleared).
bool ReadTextLine(TDataStream& stream, std::string& line, bool& last);
