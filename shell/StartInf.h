#pragma once
// "START.INF": a one-shot instruction file that moves the database before it
// is opened. A line "NewBasePath = <folder>" names the new database folder.
#include <string>

// The folder the file's lines name (the last such line wins), with a
// backslash; empty when none does. The value is taken as text as it stands.
std::string StartInfBasePath(const std::string& text);

// Looks for "START.INF" in the current folder, then beside the program; when
// it was read whole, takes its folder as the database's and deletes it. A file
// that cannot be read is left alone.
void LoadStartInf();
