/*
 * Moves a whole table of requisites or definitions to and from one file. Writing locks the table
 * and streams the header, the mode words, the count and the records. Reading compares the header,
 * loads the records into memory and only then swaps the table's rows in one transaction. The
 * wrappers at the end bind this to a table, an extension and a kind word, and the reading ones try
 * an older layout when the header differs.
 */
#include "accounting/RekvFiles.h"

#include <memory>
#include <vector>

#include "accounting/AcctTransaction.h"
#include "accounting/ConfigFile.h"
#include "accounting/Rekv.h"
#include "accounting/ZofList.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/TBufferedFile.h"
#include "core/TItemList.h"
#include "core/Text1251.h"
#include "core/UiText.h"

namespace {

constexpr int kVersion32 = 7, kVersion30 = 4, kVersion107 = 1;
const char* const kRekvWord = "Реквизиты"_ru;
const char* const kOprWord = "Определения"_ru;

// Both the writer and the reader build the header here, so a file is recognised only while the two
// texts are identical.
std::string Header(int version, const char* word) {
  PStr header;
  ProgramFileHeader(version, word, header);
  return std::string(header.View());
}

// Replaces the table's rows by the records in one transaction: a failure
// leaves the rows as they were.
bool ReplaceRows(TRekvTable* table, std::vector<std::unique_ptr<TRekvRec>>& records) {
  std::string name;
  TAcctTransaction write({table});
  bool ok = write.Began() && GetTableName(table, name) &&
            ExecTableSql(table, ("DELETE FROM " + name).c_str(), kNoRecordId);
  // Insert returns 0 on success; the first failure stops the loop and reaches End as false, which
  // also undoes the DELETE.
  for (size_t i = 0; ok && i < records.size(); ++i) ok = table->Insert(records[i].get()) == 0;
  return write.End(ok);
}

}  // namespace

bool WriteRekvOprFile(TRekvTable* table, const std::string& fileName, const char* defaultName, const char* extension,
                      bool withMode, const char* kindWord) {
  if (!table || !GetMainCursor(table) || !LockTable(table, false)) return false;
  std::string target = fileName.empty() ? std::string(defaultName) : AddDefaultExt(fileName, extension);
  TBufferedFile* file = TBufferedFile::Create(target, fmCreate);
  bool ok = file != nullptr;
  // Bit 0 set means texts in 866; the RekOprANSI option clears it, and the mode word tells the
  // reader which was used.
  uint16_t mode = 1;
  if (ok) {
    StreamWritePStr(*file, PStr(Header(kVersion32, kindWord)));
    if (withMode) {
      if (SysIniReadBool("Options", "RekOprANSI", false)) mode &= uint16_t(~1u);
      StreamWriteU16(*file, mode);
      StreamWriteU16(*file, 0);
    }
    RereadCursors(table);
    uint32_t count = GetRecordCount(table);
    // The count is stored in 16 bits: 65536 rows would be written as 0, so such a table is
    // refused.
    ok = file->Status == stOk && count <= 0xFFFF;
    if (ok) StreamWriteU16(*file, uint16_t(count));
    uint32_t written = 0;
    if (ok) {
      ForEachRecord(table, [&](TDbRecord* r) {
        ok = r->WriteTo(*file, mode) && file->Status == stOk;
        written += ok;
        return !ok;
      });
    }
    // A walk that ends early without an error would leave fewer records than the count promises,
    // so the two are compared.
    ok = ok && written == count;
  }
  table->UnlockTable();
  // A file not written whole is not left behind: an older one of the name stays.
  if (file && ok) ok = file->Close();
  delete file;
  return ok;
}

int ReadRekvOprFile(TRekvTable* table, const std::string& fileName, const char* extension, bool silent, bool withMode,
                    uint16_t missingText, int version, const char* kindWord) {
  if (!table || !GetMainCursor(table)) return rfNothing;
  std::unique_ptr<TBufferedFile> file;
  if (!fileName.empty() || silent) file.reset(TBufferedFile::Create(AddDefaultExt(fileName, extension), fmRead));
  else file.reset(OpenProgramDataFile(extension));
  if (!file) {
    if (!silent) WarnMissingFile(missingText);
    return rfNothing;
  }
  // The result climbs as checks pass: nothing until a header is read, then differing, then broken
  // until the rows are replaced. A "no" to the question therefore also returns rfBroken.
  int result = rfNothing;
  PStr header;
  if (StreamReadPStr(*file, header.b, 127)) {
    result = rfHeaderDiffers;
    if (std::string(header.View()) == Header(version, kindWord)) {
      result = rfBroken;
      // Layouts without the mode word have their texts read as 866.
      uint16_t mode = 1;
      if (withMode) {
        mode = StreamReadU16(*file);
        StreamReadU16(*file);
      }
      uint16_t count = StreamReadU16(*file);
      // Every record is read before the table is touched.
      std::vector<std::unique_ptr<TRekvRec>> records;
      bool ok = file->Status == stOk;
      for (uint16_t i = 0; ok && i < count; ++i) {
        std::unique_ptr<TRekvRec> r(LoadRekvRec(*file, mode));
        ok = r != nullptr;
        if (ok) records.push_back(std::move(r));
      }
      RereadCursors(table);
      if (ok && !silent && GetRecordCount(table) > 0) {
        std::string name;
        GetTableName(table, name);
        PStr pattern, text;
        PStrFromResId(11034, pattern);
        FormatPStr1(pattern.b, PStr(name).b, text);
        ok = AskYesNo(nullptr, text.View(), kMbConfirm);
      }
      if (ok && ReplaceRows(table, records)) result = rfComplete;
    }
  }
  file.reset();
  return result;
}

bool ReadRekvFile(const std::string& fileName, bool silent) {
  int r = ReadRekvOprFile(RekvDb, fileName, "REK", silent, true, 14719, kVersion32, kRekvWord);
  // Only a differing header leads to the second reading, and at that point the table is untouched;
  // a damaged file of the newer layout is not retried as an older one.
  if (r == rfHeaderDiffers) r = ReadRekvOprFile(RekvDb, fileName, "REK", silent, false, 14719, kVersion30, kRekvWord);
  return r == rfComplete;
}

bool ReadOprFile(const std::string& fileName, bool silent) {
  int r = ReadRekvOprFile(OprDb, fileName, "OPR", silent, true, 14718, kVersion32, kOprWord);
  if (r == rfHeaderDiffers) r = ReadRekvOprFile(OprDb, fileName, "OPR", silent, false, 14718, kVersion107, kOprWord);
  return r == rfComplete;
}

bool WriteRekvFile(const std::string& fileName) {
  return WriteRekvOprFile(RekvDb, fileName, "TR.REK", "REK", true, kRekvWord);
}

bool WriteOprFile(const std::string& fileName) {
  return WriteRekvOprFile(OprDb, fileName, "TR.OPR", "OPR", true, kOprWord);
}
