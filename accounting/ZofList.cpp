/*
 * Loads the user's report forms from their data file into a sorted list and saves them back. Forms
 * are made, checked and compared through ConfigObjectMakers, so the makers must be set before a
 * load. Records that cannot be used are carried along as raw bytes in Kept with their number in
 * KeptCount, and a save writes them behind the forms. Those two fields must change together,
 * because the record count in the file is the sum of forms and kept records.
 */
#include "accounting/ZofList.h"

#include <algorithm>
#include <cstdio>

#include "accounting/ConfigFile.h"
#include "core/FileUtils.h"
#include "core/PendingWarnings.h"
#include "core/TBaseObj.h"
#include "core/TBufferedFile.h"
#include "core/TDataStream.h"
#include "core/Text1251.h"
#include "core/UiText.h"

using trw::UiText;

TZofList* ZofFormList = nullptr;

namespace {

constexpr uint16_t kZofKindText = 14720;

const char* ZofWord() { return "Ж.-О. Формы"_ru; }

// The bytes of the file from one place to another, kept as read.
void KeepBytes(TBufferedFile& file, int32_t from, int32_t to, uint16_t records) {
  if (!ZofFormList || to <= from) return;
  // This is also reached after a failed read, and the loop below runs only while Status is 0.
  file.Reset();
  file.Seek(from);
  std::string bytes(size_t(to - from), '\0');
  for (size_t done = 0; done < bytes.size() && file.Status == 0;) {
    // The piece length is 16 bits wide, so 70000 bytes go as 32768, 32768 and 4464.
    uint16_t piece = uint16_t(std::min<size_t>(bytes.size() - done, 0x8000));
    file.Read(bytes.data() + done, piece);
    done += piece;
  }
  // All or nothing: a partial copy would no longer match the number of records added to KeptCount.
  if (file.Status != 0) return;
  ZofFormList->Kept += bytes;
  ZofFormList->KeptCount = uint16_t(ZofFormList->KeptCount + records);
}

}  // namespace

TZofList::TZofList() : TSortedObjList(5, 5) { Duplicates = 1; }

// Freed here because in the base destructor a virtual call no longer reaches this class's
// FreeItem.
TZofList::~TZofList() { FreeAll(); }

int TZofList::Compare(const void* a, const void* b) {
  auto compare = ConfigObjectMakers().CompareForms;
  // Without a comparer all forms count as equal.
  if (!compare) return 0;
  return compare(static_cast<TBaseObj*>(const_cast<void*>(a)), static_cast<TBaseObj*>(const_cast<void*>(b)));
}

void TZofList::FreeItem(void* item) { delete static_cast<TBaseObj*>(item); }

void TZofList::PutItem(TDataStream& stream, void* item) { static_cast<TBaseObj*>(item)->WriteTo(stream, 0); }

bool TZofList::WriteTo(TDataStream& stream) {
  // The count is stored in 16 bits; a larger one is refused before anything is written, as a
  // wrapped count would hide records.
  if (Count + KeptCount > 0xFFFF) {
    stream.Error(stWriteError, Count + KeptCount);
    return false;
  }
  StreamWriteU16(stream, uint16_t(Count + KeptCount));
  for (int32_t i = 0; i < Count && stream.Status == 0; ++i)
    if (!static_cast<TBaseObj*>(Items[i])->WriteTo(stream, 0)) return false;
  for (size_t done = 0; done < Kept.size() && stream.Status == 0;) {
    uint16_t piece = uint16_t(std::min<size_t>(Kept.size() - done, 0x8000));
    stream.Write(Kept.data() + done, piece);
    done += piece;
  }
  return stream.Status == 0;
}

std::string FindProgramDataFile(std::string_view extension) {
  std::string path;
  std::string name = "TR." + std::string(extension);
  if (FindInProgramPath(name, &path)) return ExpandPath(path);
  std::string own = ReplaceExt(FileNamePart(ProgramFile()), extension);
  if (FindInProgramPath(own, &path)) return ExpandPath(path);
  return ExpandPath(name);
}

TBufferedFile* OpenProgramDataFile(std::string_view extension) {
  std::string path = FindProgramDataFile(extension);
  // The lookup returns a name even when it found nothing, hence the test. The caller deletes the
  // file object.
  if (!FileExistsFF(path)) return nullptr;
  return TBufferedFile::Create(path, fmRead);
}

void WarnMissingFile(uint16_t kindText) { AddPendingWarning(PStr(UiText(14722) + " " + UiText(kindText))); }

bool LoadZofList() {
  TBufferedFile* file = OpenProgramDataFile("ZOF");
  if (!file) {
    WarnMissingFile(kZofKindText);
    return false;
  }
  PStr header, known;
  int version = -1;
  if (StreamReadPStr(*file, header, 127)) {
    // The header is compared with that of version 5, then 4; if neither matches, version stays -1
    // and no record is read.
    for (int i : {5, 4}) {
      ProgramFileHeader(i, ZofWord(), known);
      if (version < 0 && known == header) version = i;
    }
  }
  bool ok = version >= 0;
  uint16_t count = ok ? StreamReadU16(*file) : 0;
  ok = ok && file->Status == 0;
  // Emptied first, or a second load would add the same kept records again.
  if (ZofFormList) {
    ZofFormList->Kept.clear();
    ZofFormList->KeptCount = 0;
  }
  auto load = ConfigObjectMakers().LoadForm;
  auto check = ConfigObjectMakers().CheckForm;
  for (uint16_t i = 0; ok && i < count; ++i) {
    // Remembered before reading, so that a record that fails can be copied from its first byte.
    int32_t start = file->GetPos();
    TBaseObj* form = load ? load(*file, version) : nullptr;
    ok = form && file->Status == 0;
    if (!ok) {
      // The rest of the file cannot be told apart into records: it is kept whole.
      delete form;
      // With 10 records and a failure at i = 6, the bytes from there to the end are kept as 4
      // records. The forms already inserted stay, though the load returns false.
      KeepBytes(*file, start, file->GetSize(), uint16_t(count - i));
      char text[400];
      std::snprintf(text, sizeof text, "Файл %s прочитан не весь: не загружено форм - %d; они остаются в файле"_ru,
                    file->FullName().c_str(), count - i);
      AddPendingWarning(PStr(std::string(text).substr(0, 255)));
    } else if (check && !check(form)) {
      delete form;
      // This record was read to its end, so only its own bytes are kept and the loop goes on with
      // the next.
      KeepBytes(*file, start, file->GetPos(), 1);
    } else if (!ZofFormList || !ZofFormList->Insert(form)) {
      // A form the list did not take still belongs to this function.
      delete form;
    }
  }
  delete file;
  return ok;
}

bool SaveZofList() {
  if (!ZofFormList) return false;
  if (!ZofFormList->Changed) return true;
  // Written where it was found; a new list goes to the current folder.
  std::string found = FindProgramDataFile("ZOF");
  std::string target = FileExistsFF(found) ? found : ExpandPath("TR.ZOF");
  TBufferedFile* file = TBufferedFile::Create(target, fmCreate);
  if (!file) return false;
  PStr header;
  ProgramFileHeader(5, ZofWord(), header);
  StreamWritePStr(*file, header);
  bool ok = ZofFormList->WriteTo(*file);
  ok = FinishFileKeepingBak(file, target, ok);
  // After a failure the list stays marked as changed, so the next save tries again.
  if (ok) ZofFormList->Changed = false;
  return ok;
}
