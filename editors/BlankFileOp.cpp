// One transfer between an editor's lines and a text file.
#include "editors/BlankFileOp.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/UiText.h"
#include "core/TCStrObj.h"
#include "core/TextLines.h"
#include "editors/TUniEditor.h"

//--- the code page

namespace {
struct TDosTables {
  std::array<uint8_t, 256> toWin{}, toDos{};
  std::bitset<256> ownForm;  // 1251 characters with their own 866 form
  bool conversion = true;    // the tables were made with the program's conversion on
};

// The program's fixed tables give the pairs; the characters either page lacks
// pair up in code order, the 1251 ones that the fixed table writes as "?" first,
// so that characters with a near DOS form stay free of stand-ins longest.
TDosTables MakeDosTables() {
  TDosTables t;
  t.conversion = DosConvSwitch;
  std::bitset<256> dosUsed, winUsed;
  for (int c = 0; c < 256; ++c) {
    uint8_t w = CharDosToWin(uint8_t(c));
    // A pair is true only if CharWinToDos leads back to the same byte and no earlier byte took
    // that 1251 character. A "?" counts only as the partner of "?" itself, not as a replacement
    // for something unmapped.
    if (CharWinToDos(w) == c && !winUsed[w] && (w != '?' || c == '?')) {
      t.toWin[size_t(c)] = w;
      t.toDos[w] = uint8_t(c);
      dosUsed[size_t(c)] = winUsed[w] = true;
      t.ownForm[w] = true;
    }
  }
  std::vector<uint8_t> dosLeft, winLeft, winNear;
  for (int c = 0; c < 256; ++c) {
    if (!dosUsed[size_t(c)]) dosLeft.push_back(uint8_t(c));
    if (!winUsed[size_t(c)]) (CharWinToDos(uint8_t(c)) == '?' ? winLeft : winNear).push_back(uint8_t(c));
  }
  // Each true pair took one byte from either page, so both leftover lists have equal length: 200
  // pairs would leave 56 on each side. The loop below therefore gives every leftover a partner.
  winLeft.insert(winLeft.end(), winNear.begin(), winNear.end());
  for (size_t i = 0; i < dosLeft.size() && i < winLeft.size(); ++i) {
    t.toWin[dosLeft[i]] = winLeft[i];
    t.toDos[winLeft[i]] = dosLeft[i];
  }
  return t;
}

// The tables follow the program's conversion switch, which settings may turn.
const TDosTables& DosTables() {
  static TDosTables tables = MakeDosTables();
  // Rebuilt in place, so references handed out earlier show the new contents.
  if (tables.conversion != DosConvSwitch) tables = MakeDosTables();
  return tables;
}
}  // namespace

uint8_t EditorDosToWin(uint8_t c) { return DosTables().toWin[c]; }
uint8_t EditorWinToDos(uint8_t c) { return DosTables().toDos[c]; }
bool HasDosForm(uint8_t c) { return DosTables().ownForm[c]; }

void EditorDosToWinText(std::string& text) {
  const auto& table = DosTables().toWin;
  for (char& ch : text) ch = char(table[uint8_t(ch)]);
}

void EditorWinToDosText(std::string& text) {
  const auto& table = DosTables().toDos;
  for (char& ch : text) ch = char(table[uint8_t(ch)]);
}

// When the result is false, line and column keep the caller's values.
bool FindCharLackingInDos(const TUniEditor& editor, const TTextFileFormat& format, int32_t& line,
                          int32_t& column) {
  for (int32_t i = 1; i <= editor.LineCount(); ++i) {
    const TCStrObj* t = editor.Lines->Line(i);
    for (int32_t k = 0; k < t->Length; ++k) {
      auto c = uint8_t(t->Text[k]);
      if (!HasDosForm(c) && !format.DosStandIns[c]) {
        line = i, column = k + 1;
        return true;
      }
    }
  }
  return false;
}

std::string LastErrorText() {
  // Read before any other system call can replace it; for the same reason callers must ask for the
  // text straight after the failure.
  DWORD code = GetLastError();
  char buffer[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                           sizeof buffer, nullptr);
  std::string text(buffer, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // FormatMessageA gives 0 characters for a code it has no text for, so the number is shown
  // instead, as in "code 1234".
  if (text.empty()) text = "code " + std::to_string(code);
  return text;
}

//--- the transfer

TBlankTransferFn gBlankTransfer = nullptr;

namespace {
// Said by the attribute itself: a process with every right would write it anyway.
bool IsReadOnlyFile(const std::string& name) {
  DWORD a = GetFileAttributesA(name.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would count
  // as read-only.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}
}  // namespace

// Only the pointers to the window and the format are kept, so both must outlive this object.
// Without a format, what a reading learns stays in ownFormat_ for a later write by the same
// object.
TBlankFileOp::TBlankFileOp(TUniEditor* window, const char* fileName, TTextFileFormat* format)
    : window_(window), name_(fileName), format_(format ? format : &ownFormat_) {}

TBlankFileOp::~TBlankFileOp() {
  if (file_) CloseHandle(file_);
}

TBlankFileOp* TBlankFileOp::Create(TUniEditor* window, int& openCode, uint16_t mode, const char* fileName,
                                   TTextFileFormat* format) {
  openCode = kFileOpFailed;
  if (!window || !fileName || !fileName[0]) return nullptr;
  auto* op = new TBlankFileOp(window, fileName, format);
  // No handle is held in this case: ReadBytes fails until a write has made the file.
  if (!FileExistsFF(op->name_)) {  // writing makes it
    openCode = kFileOpOpened;
    return op;
  }
  // Either of the two low bits asks for writing. With mode 2 and a file marked read-only,
  // Hold(false) refuses, Hold(true) opens it, and the code becomes kFileOpReadOnly.
  bool wantsWrite = (mode & 3) != 0;
  if (wantsWrite && op->Hold(false)) {
    openCode = kFileOpOpened;
    return op;
  }
  if (op->Hold(true)) {
    openCode = wantsWrite ? kFileOpReadOnly : kFileOpOpened;
    return op;
  }
  delete op;
  return nullptr;
}

TBlankFileOp* TBlankFileOp::CreateEx(TUniEditor* window, bool askGraphics, bool windowsText, bool askExisting,
                                     int& openCode, uint16_t mode, const char* fileName) {
  openCode = kFileOpFailed;
  if (!window || !fileName || !fileName[0]) return nullptr;
  bool append = false;
  if (askExisting && FileExistsFF(fileName)) {
    std::string text = trw::UiText(10322);
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, fileName);
    int answer = ShowMessageBox(window, text, kMbConfirm | kMbYesNoCancel);
    // Cancel leaves openCode at kFileOpFailed, the same as a file that could not be opened.
    if (answer != IDYES && answer != IDNO) return nullptr;
    append = answer == IDNO;
  }
  TBlankFileOp* op = Create(window, openCode, mode, fileName, nullptr);
  if (!op) return nullptr;
  op->askGraphics_ = askGraphics, op->windowsText_ = windowsText, op->append_ = append;
  return op;
}

// Others may read the held file; read-only, it may be one another program writes.
bool TBlankFileOp::Hold(bool readOnly) {
  // The old handle goes first, since its share mode could refuse our own second opening. After a
  // failed Hold, file_ is therefore nil.
  if (file_) CloseHandle(file_), file_ = nullptr;
  if (!readOnly && IsReadOnlyFile(name_)) return false;
  DWORD access = readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  DWORD share = readOnly ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
  HANDLE h = CreateFileA(name_.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  file_ = h;
  return true;
}

// error_ is filled by WriteBytes only, so a failed reading returns false with an empty Error.
bool TBlankFileOp::Execute(int kind) {
  error_.clear();
  switch (kind) {
    case kFileReadWin:
    case kFileReadDos: return ReadLines(kind == kFileReadDos);
    case kFileWriteWin:
    case kFileWriteDos: return WriteLines(kind == kFileWriteDos);
    case kFileWriteFilled:
    case kFileImportDos:
    case kFileImportBlank:
    case kFilePagePicture: return gBlankTransfer && gBlankTransfer(*this, kind);
  }
  return false;
}

bool TBlankFileOp::ReadBytes(std::string& bytes) {
  if (!file_) return false;
  LARGE_INTEGER size{};
  // The limit, just under 1 GB, also keeps the size within the DWORD that ReadFile takes.
  if (!GetFileSizeEx(file_, &size) || size.QuadPart > 0x3FFFFFFF) return false;
  bytes.assign(size_t(size.QuadPart), '\0');
  LARGE_INTEGER start{};
  DWORD got = 0;
  // The handle stays open between calls, so its position must be set back to the start. An empty
  // file succeeds without a read; a short read is a failure.
  return SetFilePointerEx(file_, start, nullptr, FILE_BEGIN) &&
         (bytes.empty() || (ReadFile(file_, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size()));
}

bool TBlankFileOp::ReadLines(bool dos) {
  std::string bytes;
  if (!ReadBytes(bytes)) return false;
  size_t at = 0;
  std::string_view first;
  // The break is whatever lies between the end of the first line and the start of the next: a
  // first line of 2 characters with at = 4 gives a Break of 2 bytes. A text without any break gets
  // "\r\n".
  bool broken = CutTextLine(bytes, at, first) && at > first.size();
  format_->Break = broken ? bytes.substr(first.size(), at - first.size()) : "\r\n";
  format_->DosStandIns.reset();
  format_->HasZeros = bytes.find('\0') != std::string::npos;
  // Tabs are expanded line by line as the window takes the text.
  if (dos)
    for (char& ch : bytes) {
      auto c = EditorDosToWin(uint8_t(ch));
      // Marked under the 1251 value, which is what WriteLines and FindCharLackingInDos look up.
      if (!HasDosForm(c)) format_->DosStandIns[c] = true;
      ch = char(c);
    }
  return window_->SetText(bytes.data(), bytes.size());
}

bool TBlankFileOp::WriteLines(bool dos) {
  std::string bytes;
  for (int32_t i = 1; i <= window_->LineCount(); ++i) {
    // Breaks go between lines only, so three lines get two; the file ends in a break only when the
    // last line is empty.
    if (i > 1) bytes += format_->Break;
    const TCStrObj* t = window_->Lines->Line(i);
    // Conversion starts here, so that it covers this line's text and leaves the break bytes alone.
    size_t from = bytes.size();
    bytes.append(t->Text, size_t(t->Length));
    if (!dos) continue;
    for (size_t k = from; k < bytes.size(); ++k) {
      auto c = uint8_t(bytes[k]);
      bytes[k] = char(HasDosForm(c) || format_->DosStandIns[c] ? EditorWinToDos(c) : CharWinToDos(c));
    }
  }
  return WriteBytes(bytes);
}

bool TBlankFileOp::WriteBytes(const std::string& text) {
  std::string bytes;
  // Appending rebuilds the whole file, old bytes first, with no break added between. append_ stays
  // set, so a second write by the same object appends again. With no file held there is nothing to
  // read.
  if (append_ && file_ && !ReadBytes(bytes)) {
    error_ = LastErrorText();
    return false;
  }
  bytes += text;
  // The new text beside the old file, then in its place in one step.
  std::string folder = DirPart(ExpandPath(name_));
  char temp[MAX_PATH] = "";
  // The temporary file is made in the target's own folder, so that it is on the same volume and
  // can take the old file's place by renaming.
  if (!GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "trw", 0, temp)) {
    error_ = LastErrorText();
    return false;
  }
  HANDLE h = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put = 0;
  bool written = h != INVALID_HANDLE_VALUE &&
                 (bytes.empty() || (WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr) &&
                                    put == bytes.size())) &&
                 FlushFileBuffers(h);
  // Taken before CloseHandle, which may change the last error.
  if (!written) error_ = LastErrorText();
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  bool wasHeld = file_ != nullptr;
  if (written) {
    // Our own hold would stop the replacement.
    if (file_) CloseHandle(file_), file_ = nullptr;
    // The error is set by hand because the attribute test itself does not fail, and LastErrorText
    // below needs a reason to report.
    if (IsReadOnlyFile(name_)) SetLastError(ERROR_ACCESS_DENIED), written = false;
    else written = PutFileInPlace(name_, temp, true);
    if (!written) error_ = LastErrorText();
  }
  if (!written) {
    DeleteFileA(temp);
    // The hold given up for the replacement is taken again, for reading only if writing is
    // refused.
    if (wasHeld && !file_) Hold(false) || Hold(true);
    return false;
  }
  // The old handle is gone, so the new file is held from here on, including one that did not exist
  // before. The result stays true even if neither opening works, as the text is already in place.
  Hold(false) || Hold(true);
  return true;
}
