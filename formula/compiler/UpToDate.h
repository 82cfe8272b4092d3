#pragma once
// Whether compiled code must be made again: the code file is out of date when it
// is not newer than the newest of its source and the libraries its head lists.
// Only the head of the code file and file stamps are read. Also the list of the
// files a compiled program depends on, written beside the code on request.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TFormulaCompiler;

// The code file of a document and its stamp; false when it is missing.
bool GetCodeFileStamp(std::string_view documentFile, std::string& codeFile, uint32_t& stamp);
// The library names of the code file's head, as stored.
bool ReadCodeSources(std::string_view codeFile, std::vector<std::string>& sources);
// For a TRX name: the sources of the code file GetCodeFileName makes of it.
bool ReadTrxSources(std::string_view fileName, std::vector<std::string>& sources);
// The newest of the source file and the listed libraries (a missing TRL taken
// in its KCL form); false when a file is missing or the head unreadable.
bool FindNewestSource(std::string_view sourceFile, std::string_view codeFile, uint32_t& newest,
                      std::string& newestName);
// A stamp is older when earlier or equal: a source changed within the stamps'
// resolution still counts as changed.
bool StampOlderOrEqual(uint32_t a, uint32_t b);
// True when the source must be compiled before its code runs; undecided is
// answered when the check cannot tell.
bool NeedsCompile(std::string_view sourceFile, std::string& codeFile, bool undecided);
// Compiles through compile when the code is out of date, under a lock beside the
// code file, so that copies of the program starting together compile it once.
// compiled tells whether this call compiled; the answer is false when it failed.
bool CompileWhenNeeded(std::string_view sourceFile, bool undecided, bool (*compile)(void* context),
                       void* context, bool& compiled);

// The code list file: main source, further names, then the libraries with
// stamps. False when the file or a line of it could not be written.
bool WriteCodeFileList(std::string_view listFile, std::string_view mainSource,
                       const std::vector<std::string>& sources, std::string_view further1,
                       std::string_view further2);
// After a save with flag 0x20: the list beside the code file ("txt"); false as above.
bool WriteUsedFilesList(TFormulaCompiler* c, std::string_view codeFile);
// The XML list of the code files matching a name or mask and their libraries.
bool WriteCodeLibraryXml(std::string_view xmlFile, std::string_view codeNameOrMask);
