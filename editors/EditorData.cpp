// The editor data: the stored form of an editor's lines and objects, the body
// of every blank file. Read checked: counts and lengths never make the reader
// go past what the stream holds, and a record that cannot be read stops it.
//
//   OFFSET  SIZE  DESCRIPTION
//      0     42   short string: length 41, " ТР(w) : Данные универсального редактора "
//     42      2   line count N
//     44    ...   N line records: length n (16 bits), n characters, a zero byte
//   then      2   object count M
//   then    ...   M object records, each beginning with its 16-bit kind
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/TBufferedFile.h"
#include "core/Text1251.h"
#include "editors/TUniEditor.h"

namespace {
const std::string& Signature() {
  static const std::string s = " ТР(w) : Данные универсального редактора "_ru;
  return s;
}

// The kinds of blank objects editor data may hold.
bool IsStoredKind(int16_t type) { return (type >= 1 && type <= 4) || (type >= 6 && type <= 8); }

// A count from 1 to 32768 reads that many records; 0 and 32769 up read none.
int32_t RecordCount(uint16_t stored) { return int16_t(uint16_t(stored - 1)) >= 0 ? int32_t(stored) : 0; }
}  // namespace

bool TUniEditor::StoreData(TDataStream& s) {
  const std::string& sig = Signature();
  StreamWriteU8(s, uint8_t(sig.size()));
  s.Write(sig.data(), uint16_t(sig.size()));
  StreamWriteU16(s, uint16_t(LineCount()));
  for (int32_t i = 1; i <= LineCount(); ++i) {
    if (i == CaretLine) {  // the caret line keeps its blanks in memory
      TCStrObj* trimmed = Lines->Line(i)->TrimRightNew();
      (trimmed ? trimmed : Lines->Line(i))->WriteTo(s);
      delete trimmed;
    } else {
      TrimLineEnd(i, false);
      Lines->Line(i)->WriteTo(s);
    }
  }
  StreamWriteU16(s, uint16_t(Objects->Count));
  for (int32_t i = 0; i < Objects->Count; ++i) Objects->Object(i)->Store(s);
  SetModified(false, true);
  return false;
}

bool TUniEditor::LoadData(TDataStream& s, bool keep) {
  const std::string& sig = Signature();
  unsigned char stored[256];
  if (!StreamReadPStr(s, stored, 255) || stored[0] != sig.size() || memcmp(stored + 1, sig.data(), sig.size()) != 0)
    return true;
  if (!keep) Clear();
  bool refused = false;
  int32_t lines = RecordCount(StreamReadU16(s));
  if (s.Status != 0) lines = 0;
  Lines->SetLimit(std::max(Lines->Limit, Lines->Count + lines));
  std::string text;  // one buffer for every record
  for (int32_t i = 0; i < lines; ++i) {
    int16_t n = int16_t(StreamReadU16(s));
    if (s.Status != 0 || n < 0) break;  // past a record that cannot be read nothing is in its place
    text.resize(size_t(n) + 1);
    s.Read(text.data(), uint16_t(n + 1));
    text[size_t(n)] = 0;
    TCStrObj* t = s.Status == 0 ? TCStrObj::Create(text.c_str()) : nullptr;  // the text ends at its first zero
    if (!t) break;
    Lines->InsertAt(std::min(i, Lines->Count), t);
  }
  int32_t objects = s.Status == 0 ? RecordCount(StreamReadU16(s)) : 0;
  if (s.Status != 0) objects = 0;
  std::vector<TBlankObject*> added;  // a refused kind takes back the objects read before it
  for (int32_t i = 0; i < objects && Factory; ++i) {
    TBlankObject* o = Factory->LoadElement(this, s, keep);
    if (!o) {
      if (s.Status == 0) s.Error(stReadError, stReadError);  // the rest cannot be found
      break;
    }
    if (!Factory->KeepsLoaded(o, keep)) {
      delete o;
      continue;
    }
    if (!IsStoredKind(o->TypeCode)) {
      delete o;
      for (TBlankObject* a : added) {
        RemoveObject(a);
        delete a;
      }
      refused = true;
      break;
    }
    AddObject(o);
    added.push_back(o);
  }
  Normalize();
  statesKnown_ = statesTentative_ = 1;
  commentAt_.assign(size_t(LineCount()), 0);
  changedTo_ = 0;
  DisplayLineOf = 0;
  RecountMaxLineLen();
  return refused;
}

int TUniEditor::OpenDocumentFile(TBufferedFile*& file, const char* name, bool mustExist, bool readOnly) {
  DWORD error = 0;
  // Reading only, the file may be open for writing elsewhere (a blank in its editor).
  auto open = [&](DWORD access, DWORD creation) {
    DWORD share = access == GENERIC_READ ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    return TBufferedFile::CreateEx(name, access, share, creation, FILE_ATTRIBUTE_NORMAL, false, &error);
  };
  file = readOnly ? open(GENERIC_READ, OPEN_EXISTING)
                  : open(GENERIC_READ | GENERIC_WRITE, mustExist ? OPEN_EXISTING : OPEN_ALWAYS);
  if (file) return 0;
  if (readOnly) return 1;
  file = open(GENERIC_READ, OPEN_EXISTING);
  return file ? 2 : 1;
}
