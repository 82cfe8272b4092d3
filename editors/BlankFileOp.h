#pragma once
// One transfer between an editor's lines and a text file: reading the file's
// lines (as they are, or from the DOS code page) and writing them back. The
// object keeps the file open while it lives, so that no other program writes
// it under the window; others may still read it.
//
// Texts round-trip byte for byte: the file's line break is kept, and a DOS
// text's characters that Windows lacks come in as stand-ins that go back to
// their own bytes. Writing never touches the file in place: the new text is
// written beside it and put in its place in one step (the old one kept as
// ".BAK"), so a failed write leaves the old file whole.
#include <bitset>
#include <cstdint>
#include <string>

class TUniEditor;

// What the reading learnt of a file that its writing gives back.
struct TTextFileFormat {
  std::string Break = "\r\n";  // the file's line break (the first one met)
  std::bitset<256> DosStandIns; // stand-ins a DOS text brought in; they go back to their bytes
  bool HasZeros = false;        // the file holds zero bytes, which no line keeps
};

// Open codes of a transfer.
constexpr int kFileOpOpened = 0, kFileOpFailed = 1, kFileOpReadOnly = 2;
// Kinds of a transfer.
constexpr int kFileReadWin = 0, kFileReadDos = 1, kFileWriteWin = 2, kFileWriteDos = 3;
// Kinds that the blank windows carry out (installed below).
constexpr int kFileWriteFilled = 4, kFileImportDos = 5, kFileImportBlank = 6, kFilePagePicture = 7;

class TBlankFileOp;
// The blank windows carry out the kinds beyond the line transfers; without
// them those kinds do nothing (false).
using TBlankTransferFn = bool (*)(TBlankFileOp& op, int kind);
extern TBlankTransferFn gBlankTransfer;

class TBlankFileOp {
 public:
  // Nil when the window or the name is missing or the file exists and cannot
  // be opened at all. openCode: kFileOpOpened (also for a file not there yet,
  // which writing makes), kFileOpReadOnly when only reading is allowed.
  static TBlankFileOp* Create(TUniEditor* window, int& openCode, uint16_t mode, const char* fileName,
                              TTextFileFormat* format);
  // The same for the blank windows. askGraphics: writing a filled blank asks
  // how to draw its frames; windowsText: its text stays in the Windows code
  // page. askExisting: an existing file asks "replace, not append?": Cancel
  // makes no object, No appends what is written.
  static TBlankFileOp* CreateEx(TUniEditor* window, bool askGraphics, bool windowsText, bool askExisting,
                                int& openCode, uint16_t mode, const char* fileName);
  TBlankFileOp(const TBlankFileOp&) = delete;
  TBlankFileOp& operator=(const TBlankFileOp&) = delete;
  ~TBlankFileOp();

  // True when the transfer was made. A failed write leaves the file as it was
  // and the reason in Error.
  bool Execute(int kind);
  const std::string& Error() const { return error_; }

  TUniEditor* Window() const { return window_; }
  const std::string& FileName() const { return name_; }
  bool AskGraphics() const { return askGraphics_; }
  bool WindowsText() const { return windowsText_; }
  bool Appends() const { return append_; }
  // The whole file; false when it cannot be read.
  bool ReadBytes(std::string& bytes);
  // Replaces the file by the bytes, or appends them to it; the file is written
  // beside and put in place, so a failure leaves it as it was.
  bool WriteBytes(const std::string& bytes);

 private:
  TBlankFileOp(TUniEditor* window, const char* fileName, TTextFileFormat* format);
  bool Hold(bool readOnly);
  bool ReadLines(bool dos);
  bool WriteLines(bool dos);

  TUniEditor* window_;
  std::string name_;
  TTextFileFormat* format_;
  TTextFileFormat ownFormat_;
  bool askGraphics_ = true, windowsText_ = false, append_ = false;
  void* file_ = nullptr;  // the held handle; nil while the file is not there
  std::string error_;
};

//--- The DOS code page of the editors: 866 and 1251 one to one, so that a
// DOS text comes back byte for byte. Characters with a form in both pages map
// to it; the rest of each page pair up as stand-ins.
uint8_t EditorDosToWin(uint8_t c);
uint8_t EditorWinToDos(uint8_t c);
// The same over a whole text, in place.
void EditorDosToWinText(std::string& text);
void EditorWinToDosText(std::string& text);
// Whether the 1251 character has its own form in 866 (a stand-in has none).
bool HasDosForm(uint8_t c);
// The first character of the lines that has no DOS form and that the file did
// not bring in; false when there is none. line and column from 1.
bool FindCharLackingInDos(const TUniEditor& editor, const TTextFileFormat& format, int32_t& line,
                          int32_t& column);
// The system's words for the last error of a file operation.
std::string LastErrorText();
