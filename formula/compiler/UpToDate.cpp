/*
 * Decides whether the compiled code of a source is still current and compiles it again when it is
 * not. NeedsCompile compares the code file's time stamp with the newest among the source and the
 * libraries, whose names ReadCodeSources takes from the code file itself. CompileWhenNeeded
 * repeats that check under a file lock, so that several running copies do not compile the same
 * source at once. The remaining functions write the files behind a piece of code as a text list or
 * as XML.
 */
#include "formula/compiler/UpToDate.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/TBufferedFile.h"
#include "core/TStrItem.h"
#include "core/TTextFile.h"
#include "core/UiText.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/LangLogs.h"

namespace {

// Contains zero bytes, so it has to be compared with memcmp and its length, not as a C string.
constexpr unsigned char kSignature[6] = {'T', 'R', 0, 'P', 'L', 0};
constexpr int kHeaderSize = 50;

std::string UpperExt(std::string_view name) {
  std::string ext = FileExtPart(name);
  for (char& ch : ext) ch = char(toupper(static_cast<unsigned char>(ch)));
  return ext;
}

void Trace(std::string_view line) {
  if (TraceRecompile()) TraceIndented(nullptr, line);
}

std::string ResText(uint16_t n) {
  PStr t;
  PStrFromResId(n, t);
  return std::string(t.View());
}

}  // namespace

// The code file's name is filled in even when the file does not exist; CompileWhenNeeded needs it
// to build the lock's name.
bool GetCodeFileStamp(std::string_view documentFile, std::string& codeFile, uint32_t& stamp) {
  codeFile = GetCodeFileName(documentFile);
  stamp = 0;
  return FileDateStamp(codeFile, &stamp);
}

// The file starts with 62 bytes: signature (6), version (5), header (50) and a section mark "S".
// The source names follow, each a length byte and its text. On false some names may already have
// been added, so the caller must not use the list.
bool ReadCodeSources(std::string_view codeFile, std::vector<std::string>& sources) {
  DWORD error = 0;
  std::unique_ptr<TBufferedFile> f(TBufferedFile::CreateEx(
      codeFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
      false, &error));
  if (!f) return false;
  unsigned char head[6 + 5 + kHeaderSize + 1];
  // The version is compared as text, and code newer than this program's own version is refused
  // because its layout may be unknown.
  if (!StreamReadOk(*f, head, sizeof head) || memcmp(head, kSignature, 6) != 0 ||
      memcmp(head + 6, kCodeVersion.data(), 5) > 0 || head[sizeof head - 1] != 'S')
    return false;
  const unsigned char* h = head + 11;
  // The count is little-endian: bytes 3, 1, 0, 0 give 3 + 256 = 259. The top byte is widened to
  // unsigned first, since shifting it into the sign bit of an int would overflow.
  int32_t count = int32_t(h[28] | h[29] << 8 | h[30] << 16 | uint32_t(h[31]) << 24);
  // Code of versions below 1.006 holds its names in the DOS code page, so they are converted after
  // reading.
  bool dos = memcmp(head + 6, "1.006", 5) < 0;
  int64_t left = int64_t(f->GetSize()) - int64_t(sizeof head);
  // Each name takes at least its length byte, so a count above the bytes left must be wrong: a
  // file of 100 bytes leaves 38, and a count of 39 is refused before any name is read.
  if (count < 0 || count > left) return false;
  for (int32_t i = 0; i < count; ++i) {
    PStr name;
    if (!StreamReadOk(*f, name.b, 1) || (name.b[0] && !StreamReadOk(*f, name.b + 1, name.b[0]))) return false;
    if (dos) PStrDosToWin(name.b);
    sources.emplace_back(name.View());
  }
  return true;
}

bool ReadTrxSources(std::string_view fileName, std::vector<std::string>& sources) {
  return UpperExt(fileName) == "TRX" && ReadCodeSources(GetCodeFileName(fileName), sources);
}

// Equal stamps count as older, so a source saved at the same stamped time as its code is compiled
// again. Two zero stamps do not count as equal.
bool StampOlderOrEqual(uint32_t a, uint32_t b) { return FileTimeOlder(a, b) || (a == b && a != 0); }

// On false newestName tells the reason, which NeedsCompile puts in the trace: empty when the code
// file could not be read, otherwise the file that was not found.
bool FindNewestSource(std::string_view sourceFile, std::string_view codeFile, uint32_t& newest,
                      std::string& newestName) {
  newestName.clear();
  std::vector<std::string> sources;
  if (!ReadCodeSources(codeFile, sources)) return false;
  newestName = std::string(sourceFile);
  if (!FileDateStamp(sourceFile, &newest)) return false;
  for (const std::string& lib : sources) {
    std::string file = GetLibSourceName(PStr(lib));
    uint32_t stamp = 0;
    if (!FileDateStamp(file, &stamp)) {
      // When the library source is missing, the same name with the extension KCL is tried; a name
      // that already has it gets no second try.
      file = UpperExt(file) == "KCL" ? std::string() : ReplaceExt(file, "KCL");
      if (file.empty() || !FileDateStamp(file, &stamp)) {
        newestName = lib;
        return false;
      }
    }
    if (StampOlderOrEqual(newest, stamp)) {
      newest = stamp;
      newestName = file;
    }
  }
  return true;
}

// The undecided argument is the answer for when the stamps cannot be compared, because the header
// is unreadable or a source is missing. A missing code file needs no such choice and gives true.
bool NeedsCompile(std::string_view sourceFile, std::string& codeFile, bool undecided) {
  uint32_t codeStamp;
  if (!GetCodeFileStamp(sourceFile, codeFile, codeStamp)) return true;
  uint32_t newest = 0;
  std::string newestName;
  if (!FindNewestSource(sourceFile, codeFile, newest, newestName)) {
    Trace(ResText(undecided ? 22325 : 14628) + " " + std::string(sourceFile));
    Trace(" - " + (newestName.empty() ? codeFile + " header corrupted" : newestName + " file not found"));
    return undecided;
  }
  // Code is current only when its stamp is later than that of every source, so comparing with the
  // newest one is enough.
  if (!StampOlderOrEqual(codeStamp, newest)) return false;
  Trace(ResText(22325) + " " + std::string(sourceFile));
  Trace(" - " + ResText(22326) + " " + codeFile + " --> " + FileStampText(codeStamp, true));
  Trace(" - " + ResText(22327) + " " + newestName + " --> " + FileStampText(newest, true));
  return true;
}

// The result is false only when compile itself failed; code that is already current gives true.
// The compiled flag says that compile was called, not that it succeeded.
bool CompileWhenNeeded(std::string_view sourceFile, bool undecided, bool (*compile)(void* context),
                       void* context, bool& compiled) {
  compiled = false;
  std::string codeFile;
  if (!NeedsCompile(sourceFile, codeFile, undecided)) return true;
  // One copy compiles; the others wait for it and then find the code up to date.
  std::string lockName = codeFile + ".LCK";
  // Opened with full sharing so that every copy can open the file; the waiting is done by
  // LockFileEx, which blocks until the first byte is free. That byte may be locked even though the
  // file is empty.
  HANDLE lock = CreateFileA(lockName.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED at = {};
  bool locked = lock != INVALID_HANDLE_VALUE && LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
  bool ok = true;
  // The check is repeated because another copy may have finished the work during the wait. When
  // the lock could not be had, the source is compiled without it.
  if (!locked || NeedsCompile(sourceFile, codeFile, undecided)) {
    ok = compile(context);
    compiled = true;
  }
  if (locked) UnlockFileEx(lock, 0, 1, 0, &at);
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
  return ok;
}

bool WriteCodeFileList(std::string_view listFile, std::string_view mainSource,
                       const std::vector<std::string>& sources, std::string_view further1,
                       std::string_view further2) {
  std::unique_ptr<TTextFile> f(TTextFile::Create(listFile, fmCreate, false));
  if (!f) return false;
  auto line = [&](std::string name, std::string_view stampOf) {
    // Short names are padded to 40 characters so that the stamps line up from column 42; longer
    // names are not cut and push the stamp to the right.
    if (name.size() < 40) name.resize(40, ' ');
    uint32_t stamp = 0;
    name += " ";
    // A file without a stamp gets "-" and does not make the list fail.
    name += FileDateStamp(stampOf, &stamp) ? FileStampText(stamp, false) : "-";
    return f->WriteLineCStr(name.c_str());
  };
  bool ok = line(FileNamePart(mainSource), mainSource) && f->WriteLineCStr("");
  for (std::string_view further : {further1, further2})
    if (ok && !further.empty()) ok = line(FileNamePart(further), further);
  ok = ok && f->WriteLineCStr("");
  for (const std::string& lib : sources)
    if (ok) ok = line(lib, GetLibSourceName(PStr(lib)));
  return ok && f->Close();
}

bool WriteUsedFilesList(TFormulaCompiler* c, std::string_view codeFile) {
  PStr source;
  PStrFromHeap(c->SourceName, source);
  std::vector<std::string> sources;
  // A compiler without code gives an empty list of libraries; the main source is still listed.
  for (int32_t i = 0; c->Code && i < c->Code->Sources.Count; ++i) {
    auto* item = static_cast<TStrItem*>(c->Code->Sources.At(i));
    PStr text;
    PStrFromHeap(item ? item->Text : nullptr, text);
    sources.emplace_back(text.View());
  }
  // For a TOP source the VFX file beside the code is listed too; for others the empty name makes
  // WriteCodeFileList skip it.
  std::string vfx = UpperExt(source.View()) == "TOP" ? ReplaceExt(codeFile, "VFX") : std::string();
  return WriteCodeFileList(ReplaceExt(codeFile, "txt"), source.View(), sources, codeFile, vfx);
}

namespace {
std::string XmlAttr(std::string_view text) {
  std::string out;
  // Each character is replaced once in a single pass, so the ampersands of the inserted entities
  // are not escaped again.
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}
}  // namespace

bool WriteCodeLibraryXml(std::string_view xmlFile, std::string_view codeNameOrMask) {
  std::string mask = GetCodeFileName(codeNameOrMask);
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(mask.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // The find data gives names without a folder, so the mask's folder is joined back on before
      // the header is read.
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  if (names.empty()) return false;
  // The order in which files are found depends on the file system; sorting makes the output
  // repeatable.
  std::sort(names.begin(), names.end());
  std::string target = HasExtension(xmlFile) ? std::string(xmlFile) : std::string(xmlFile) + ".xml";
  std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<list>\r\n";
  std::string folder = DirPart(mask);
  for (const std::string& name : names) {
    text += "  <trx filename=\"" + XmlAttr(name) + "\">\r\n";
    std::vector<std::string> sources;
    // A code file whose header cannot be read keeps its entry, just without libraries.
    if (ReadCodeSources(JoinDirFile(folder, name), sources))
      for (const std::string& lib : sources) text += "    <library filename=\"" + XmlAttr(lib) + "\"/>\r\n";
    text += "  </trx>\r\n";
  }
  text += "</list>\r\n";
  std::unique_ptr<TBufferedFile> f(TBufferedFile::Create(target, fmCreate));
  bool ok = f != nullptr;
  // Written in pieces because the length passed to StreamWriteOk is 16 bits wide: 10000 bytes go
  // out as 4096, 4096 and 1808.
  for (size_t at = 0; ok && at < text.size(); at += 4096)
    ok = StreamWriteOk(*f, text.data() + at, uint16_t(std::min<size_t>(4096, text.size() - at)));
  return ok && f->Close();
}
