#pragma once
// The text editors joined to the shell: the openers of libraries, sources and
// logs, the language's logs, the error window's way back into a source, and
// the services the editors take from the windows above them.
#include <cstdint>
#include <string>

// The error window's opener: the file at its column and line.
void OpenEditorAt(const std::string& path, int32_t column, int32_t line);
void InstallTextOpeners();
// "Что нового в обновлении" and "Версия обновления".
void OpenInfoText(const std::string& name, uint16_t captionText);
