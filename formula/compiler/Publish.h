#pragma once
// Publishing compiled code: a blank, typical-operations file or source program
// gathered with its code file, its further file and the libraries its code
// lists into one folder, with a "list.txt" naming them and their stamps, to be
// handed to another installation. Files are written beside their targets and
// moved into place only when all are written, libraries before the code that
// lists them, so a copy of the program running on that folder never loads a
// new code file without its libraries or a half-written one.
#include <string>
#include <string_view>

class TUiObject;

// The document's file name without its extension.
std::string DocumentBaseName(std::string_view document);
// A blank or source program; its code file is GetCodeFileName of the document.
void PublishCode(TUiObject* owner, std::string_view document);
// A typical-operations file: the code of codeName and its "VFX" file.
void PublishTopCode(TUiObject* owner, std::string_view document, std::string_view codeName);
// Asks for the folder (the current folder itself means a new subfolder named
// after the document) and publishes; a missing code file is reported.
void PublishToFolder(TUiObject* owner, std::string_view document, std::string_view baseName,
                     std::string_view codeFile, std::string_view furtherFile);
// Into a folder already chosen; a file that cannot be copied is left out.
void PublishFiles(std::string_view publishFolder, std::string_view document, std::string_view codeFile,
                  std::string_view furtherFile);
