/*
 * Turns accounts, business operations, entries and single table records into clipboard data and
 * back. For the first three, TClipRecordStream handles the count in front and the closing zeros,
 * while the Read...Records functions take an open stream placed just after the count, so they work
 * on streams from elsewhere too. A table record goes through a plain clipboard stream with its own
 * signature and count. A reader first weighs the count against the bytes left, then builds and
 * checks record by record, and puts the record's number before the reason when it refuses one. The
 * format identifiers are shared file-wide and are registered on first use.
 */
#include "accwindows/ClipRecords.h"

#include <cmath>
#include <new>
#include <string>
#include <unordered_map>

#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "core/Dates.h"
#include "core/TTypedValue.h"
#include "core/MessageBox.h"
#include "core/TDataStream.h"
#include "core/UiText.h"

using trw::UiText;

namespace {

// Zero until RegisterClipFormats has run; the accessor functions register first, so read the
// identifiers through them.
uint32_t gScets = 0, gHozOps = 0, gProvs = 0, gDbRecs = 0;

constexpr int kClipCodeMax = 50;
constexpr uint8_t kZeros[4] = {};
// The smallest record: empty texts and the fixed fields.
constexpr int kMinEntryBytes = 1 + 1 + 8 + 8 + 1;
// In reading order: the content's length byte, the date, the document's length byte, the
// workplace, the flags and the entry count, 9 bytes in all.
constexpr int kMinOpBytes = 1 + 2 + 1 + 1 + 2 + 2;

std::string Numbered(uint16_t textId, size_t n) { return UiText(textId) + " " + std::to_string(n); }

// The record's place in the data for the user: "record 3".
std::string At(size_t index) { return Numbered(15081, index + 1); }

// An entry's account: in the chart and fit for entries (no sub-accounts);
// stored as the chart spells it.
bool CheckedCode(const PStr& raw, PStr& code, std::string& why) {
  if (raw.Len() == 0 || !GetStoredScetCode(raw.b, code)) {
    PStr text;
    FormatScetNotFound(raw.b, text);
    why = std::string(text.View());
    return false;
  }
  // The check gets the chart's spelling in code, not the raw text, so it judges the account that
  // will be stored.
  return CheckEntryAccount(code.b, why);
}

// The accounts one read has checked: thousands of entries name a few dozen
// accounts, each looked up in the chart once.
class TCheckedCodes {
 public:
  // Looks an account up on its first appearance and answers from the map afterwards. Refusals are
  // kept too, with their text. On success why is left untouched, which lets callers take an empty
  // why as "no reason given yet".
  bool Check(const PStr& raw, PStr& code, std::string& why) {
    auto [it, fresh] = checked_.try_emplace(std::string(raw.View()));
    TAnswer& a = it->second;
    if (fresh) a.ok = CheckedCode(raw, a.code, a.why);
    code = a.code;
    if (!a.ok) why = a.why;
    return a.ok;
  }

 private:
  struct TAnswer {
    bool ok = false;
    PStr code;
    std::string why;
  };
  std::unordered_map<std::string, TAnswer> checked_;
};

// Fills one entry in the order of the format. When the stream itself fails, why stays empty and
// the caller puts in the general text.
bool ReadEntry(TDataStream& s, TProvRec& e, std::string& why, TCheckedCodes& codes) {
  PStr debit, credit;
  if (!ClipReadStr(s, debit, kClipCodeMax) || !ClipReadStr(s, credit, kClipCodeMax)) return false;
  s.Read(&e.Sum, sizeof e.Sum);
  s.Read(&e.Qty, sizeof e.Qty);
  e.Flags = StreamReadU8(s);
  // One test covers the three fixed fields above; it must come before any of them is judged.
  if (s.Status != stOk) return false;
  // A sum or quantity that is no number would be stored as it came.
  if (!std::isfinite(e.Qty)) {
    why = UiText(15082);
    return false;
  }
  // The debit is checked first, so when both accounts are bad the reason names the debit.
  return codes.Check(debit, e.Debit, why) && codes.Check(credit, e.Credit, why);
}

bool Trailer(TDataStream& s) {
  // Starts as ones, so bytes that a short read leaves unfilled cannot pass for the closing zeros.
  uint8_t tail[4] = {1, 1, 1, 1};
  s.Read(tail, sizeof tail);
  return s.Status == stOk && memcmp(tail, kZeros, 4) == 0;
}

}  // namespace

void RegisterClipFormats() {
  // One identifier stands for all four: once it is set, the registration is not repeated.
  if (gHozOps) return;
  gScets = RegisterClipFormat("TRSCETSCBF");
  gHozOps = RegisterClipFormat("TRHOZCBF");
  gProvs = RegisterClipFormat("TRPROVCBF");
  gDbRecs = RegisterClipFormat("TRDBRECCBF");
}

// The comma operator makes the registration run before the identifier is read.
uint32_t ScetClipFormat() { return RegisterClipFormats(), gScets; }
uint32_t HozOpClipFormat() { return RegisterClipFormats(), gHozOps; }
uint32_t ProvClipFormat() { return RegisterClipFormats(), gProvs; }
uint32_t DbRecClipFormat() { return RegisterClipFormats(), gDbRecs; }

bool ClipHasScets() { return IsClipboardFormatReady(ScetClipFormat()); }
bool ClipHasHozOps() { return IsClipboardFormatReady(HozOpClipFormat()); }
bool ClipHasProvs() { return IsClipboardFormatReady(ProvClipFormat()); }
bool ClipHasDbRecords() { return IsClipboardFormatReady(DbRecClipFormat()); }

//--- TClipRecordStream

TClipRecordStream* TClipRecordStream::Open(TUiObject* owner, uint32_t format, bool reading, bool clearFirst) {
  TClipboardStream* s = TClipboardStream::Create(owner, format, reading, clearFirst);
  if (!s) return nullptr;
  auto r = new (std::nothrow) TClipRecordStream;
  if (!r) {
    // The new object does not own the stream yet, so it is freed here by hand.
    delete s;
    return nullptr;
  }
  r->stream_ = s;
  if (reading) {
    r->count_ = StreamReadU16(*s);
  } else {
    StreamWriteU16(*s, 0);  // the count goes here at the end
  }
  if (s->Status != stOk) {
    // Frees the stream as well, through the destructor, which skips the closing zeros and the
    // count because the status is bad.
    delete r;
    return nullptr;
  }
  return r;
}

TClipRecordStream::~TClipRecordStream() {
  if (!stream_) return;
  // The order matters: the zeros go at the current end, and only then does the position move to
  // the front, where the count replaces the placeholder. After three records the leading 0 becomes
  // 3. When a write has failed, neither step is done.
  if (!stream_->Reading && stream_->Status == stOk) {
    stream_->Write(kZeros, sizeof kZeros);
    stream_->Seek(0);
    StreamWriteU16(*stream_, count_);
  }
  delete stream_;  // a writing stream hands its data to the clipboard
}

bool TClipRecordStream::AddRecord(TDbRecord* record) {
  // At 65535 records the next one is refused, since the 16-bit count would wrap to 0.
  if (!record || stream_->Reading || stream_->Status != stOk || count_ == 0xFFFF) return false;
  if (!record->StoreCompact(*stream_) || stream_->Status != stOk) return false;
  // Counted only once the record is stored, so the final count never includes a refused one.
  ++count_;
  return true;
}

TClipRecordStream* NewScetClipStream(TUiObject* owner, bool reading, bool clearFirst) {
  return TClipRecordStream::Open(owner, ScetClipFormat(), reading, clearFirst);
}
TClipRecordStream* NewHozOpClipStream(TUiObject* owner, bool reading, bool clearFirst) {
  return TClipRecordStream::Open(owner, HozOpClipFormat(), reading, clearFirst);
}
TClipRecordStream* NewProvClipStream(TUiObject* owner, bool reading, bool clearFirst) {
  return TClipRecordStream::Open(owner, ProvClipFormat(), reading, clearFirst);
}
TClipboardStream* NewDbRecClipStream(TUiObject* owner, bool reading) {
  // Writing always asks for the clipboard to be cleared first, unlike the record streams, where
  // the caller decides.
  return TClipboardStream::Create(owner, DbRecClipFormat(), reading, !reading);
}

// A null text is written as a default PStr; the temporary lives until the call is over.
void ClipWriteStr(TDataStream& stream, const unsigned char* text) { StreamWritePStr(stream, text ? text : PStr().b); }

bool ClipReadStr(TDataStream& stream, PStr& text, int max) { return StreamReadPStr(stream, text.b, max); }

//--- Reading checked records

bool ReadProvRecords(TDataStream& s, uint16_t count, std::vector<std::unique_ptr<TProvRec>>& entries,
                     std::string& why) {
  entries.clear();
  // A count the data cannot hold is refused before anything is made for it.
  if (int64_t(count) * kMinEntryBytes > int64_t(s.GetSize()) - s.GetPos()) {
    why = UiText(15080);
    return false;
  }
  entries.reserve(count);
  // Lives for one read only, so a later paste looks the accounts up in the chart afresh.
  TCheckedCodes codes;
  for (size_t i = 0; i < count; ++i) {
    std::unique_ptr<TProvRec> e(NewProvRec());
    if (!e) return false;
    if (!ReadEntry(s, *e, why, codes)) {
      if (why.empty()) why = UiText(15080);
      why = At(i) + ": " + why;
      // One bad record drops those already read: the caller gets all entries or none.
      entries.clear();
      return false;
    }
    entries.push_back(std::move(e));
  }
  // The size check above does not count these four bytes, so data cut off just after the last
  // record is caught here.
  if (!Trailer(s)) {
    why = UiText(15080);
    entries.clear();
    return false;
  }
  return true;
}

bool ReadHozOpRecords(TDataStream& s, uint16_t count, std::vector<std::unique_ptr<THozOpRec>>& ops,
                      std::string& why) {
  ops.clear();
  if (int64_t(count) * kMinOpBytes > int64_t(s.GetSize()) - s.GetPos()) {
    why = UiText(15080);
    return false;
  }
  ops.reserve(count);
  // Shared by all operations of this read, so an account repeated in several of them is looked up
  // once.
  TCheckedCodes codes;
  // Returns false so that each failing step can leave in one statement. A bad entry is reported
  // under its operation's number, not its own.
  auto refuse = [&](size_t i) {
    if (why.empty()) why = UiText(15080);
    why = At(i) + ": " + why;
    ops.clear();
    return false;
  };
  for (size_t i = 0; i < count; ++i) {
    std::unique_ptr<THozOpRec> op(NewHozOpRec(0));
    if (!op) return false;
    PStr content, document;
    if (!ClipReadStr(s, content, 255)) return refuse(i);
    DayNum date = 0;
    s.Read(&date, sizeof date);
    if (!ClipReadStr(s, document, 255)) return refuse(i);
    op->WorkPlace = StreamReadU8(s);
    op->OpFlags = StreamReadU16(s);
    uint16_t entries = StreamReadU16(s);
    if (s.Status != stOk) return refuse(i);
    // An operation must have a date, so zero is refused here along with days past the last one.
    if (date == 0 || date > kLastDayNum) {
      why = UiText(15082);
      return refuse(i);
    }
    op->Date = date;
    // An empty content is stored as a null pointer, not as an empty string.
    SetHeapPStr(op->Content, content.Len() ? content.b : nullptr);
    SetDocumentText(op.get(), document.b);
    // The entry count comes from the data and was not covered by the check at the top, so it is
    // weighed separately: 10 entries need at least 190 bytes.
    if (int64_t(entries) * kMinEntryBytes > int64_t(s.GetSize()) - s.GetPos()) return refuse(i);
    for (uint16_t k = 0; k < entries; ++k) {
      std::unique_ptr<TProvRec> e(NewProvRec());
      if (!e || !ReadEntry(s, *e, why, codes)) return refuse(i);
      if (!op->Entries->Insert(e.get())) return refuse(i);
      // Ownership passes to the operation only after Insert succeeds; until then the smart pointer
      // frees the entry on refusal.
      e.release();
    }
    ops.push_back(std::move(op));
  }
  if (!Trailer(s)) {
    why = UiText(15080);
    ops.clear();
    return false;
  }
  return true;
}

// Opening the stream has already consumed the count, so the checked reader starts at the first
// record.
bool ReadClipHozOps(TUiObject* owner, std::vector<std::unique_ptr<THozOpRec>>& ops, std::string& why) {
  std::unique_ptr<TClipRecordStream> s(NewHozOpClipStream(owner, true));
  if (!s) return false;
  return ReadHozOpRecords(s->Stream(), s->RecordCount(), ops, why);
}

bool ReadClipProvs(TUiObject* owner, std::vector<std::unique_ptr<TProvRec>>& entries, std::string& why) {
  std::unique_ptr<TClipRecordStream> s(NewProvClipStream(owner, true));
  if (!s) return false;
  return ReadProvRecords(s->Stream(), s->RecordCount(), entries, why);
}

//--- Accounts

bool ReadScetRecords(TDataStream& s, uint16_t count, std::vector<std::unique_ptr<TScetRec>>& accounts,
                     std::string& why) {
  accounts.clear();
  // 17 bytes at least, so a count of 100 needs 1700 bytes left in the stream.
  constexpr int kMinScetBytes = 1 + 1 + 15;
  if (int64_t(count) * kMinScetBytes > int64_t(s.GetSize()) - s.GetPos()) {
    why = UiText(15080);
    return false;
  }
  accounts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::unique_ptr<TScetRec> a(LoadScetRec(s));
    bool ok = a && s.Status == stOk;
    // Unlike an entry's account, this code is not looked up in the chart here; only its form is
    // tested.
    if (ok && (a->Code.Len() == 0 || !IsValidScetCode(a->Code.b))) {
      PStr text;
      FormatScetNotFound(a->Code.b, text);
      why = std::string(text.View());
      ok = false;
    } else if (ok && (a->PriceKind > 1 || !std::isfinite(a->FixedPrice))) {
      why = UiText(15082);
      ok = false;
    }
    if (!ok) {
      if (why.empty()) why = UiText(15080);
      why = At(i) + ": " + why;
      accounts.clear();
      return false;
    }
    accounts.push_back(std::move(a));
  }
  if (!Trailer(s)) {
    why = UiText(15080);
    accounts.clear();
    return false;
  }
  return true;
}

bool ReadClipScets(TUiObject* owner, std::vector<std::unique_ptr<TScetRec>>& accounts, std::string& why) {
  std::unique_ptr<TClipRecordStream> s(NewScetClipStream(owner, true));
  if (!s) return false;
  return ReadScetRecords(s->Stream(), s->RecordCount(), accounts, why);
}

//--- Database records

namespace {

constexpr const char* kDbRecSignature = "trwDbRec";

// The value bytes the format carries for a type; -1 for a type it does not take.
int DbRecValueBytes(uint8_t type) {
  // The reader uses only the sign of the result, to refuse a type before a value is created for
  // it. Zero means no fixed size: a string brings its own length, the last two kinds bring
  // nothing.
  switch (type) {
    case kTypeNumber: return 10;
    case kTypeString: return 0;  // a short string
    case kTypeDate: return 2;
    case kTypeLogical: return 1;
    case kTypeTime: return 4;
    case kTypeDefinition:
    case kTypeRequisite: return 0;
  }
  return -1;
}

}  // namespace

void WriteDbRecordValues(TDataStream& s, const std::vector<const TTypedValue*>& values) {
  ClipWriteStr(s, PStr(kDbRecSignature).b);
  // The cast cuts larger counts, so callers must keep to 65535 values, as WriteClipDbRecord does.
  StreamWriteU16(s, uint16_t(values.size()));
  for (const TTypedValue* v : values) {
    PStr name;
    PStrFromHeap(v->Name, name);
    ClipWriteStr(s, name.b);
    StreamWriteU8(s, v->Kind);
    // The byte counts here must match what ReadDbRecordValues takes for each type; a difference
    // would shift everything after it.
    switch (v->Kind) {
      case kTypeNumber: s.Write(v->Data, 10); break;
      case kTypeString: {
        PStr text;
        PStrFromHeap(v->StringValue(), text);
        ClipWriteStr(s, text.b);
        break;
      }
      case kTypeDate: s.Write(v->Data, 2); break;
      case kTypeLogical: s.Write(v->Data, 1); break;
      case kTypeTime: s.Write(v->Data, 4); break;
      default: break;  // no value bytes
    }
  }
}

bool WriteClipDbRecord(TUiObject* owner, const std::vector<const TTypedValue*>& values) {
  if (values.size() > 0xFFFF) return false;
  std::unique_ptr<TClipboardStream> s(NewDbRecClipStream(owner, false));
  if (!s) return false;
  WriteDbRecordValues(*s, values);
  // The status is taken before reset, which destroys the stream.
  bool ok = s->Status == stOk;
  s.reset();  // hands the data to the clipboard
  return ok;
}

bool ReadDbRecordValues(TDataStream& s, std::vector<std::unique_ptr<TTypedValue>>& values, std::string& why) {
  values.clear();
  // An index of size_t(-1) marks a failure before the first value, where there is no record number
  // to show.
  auto refuse = [&](size_t i, std::string reason) {
    why = (i == size_t(-1) ? std::string() : At(i) + ": ") + (reason.empty() ? UiText(15080) : reason);
    values.clear();
    return false;
  };
  PStr signature;
  if (!ClipReadStr(s, signature, 255) || signature.View() != kDbRecSignature) return refuse(size_t(-1), {});
  uint16_t count = StreamReadU16(s);
  // Each value has at least a name's length and a character, and its type.
  if (s.Status != stOk || int64_t(count) * 3 > int64_t(s.GetSize()) - s.GetPos()) return refuse(size_t(-1), {});
  values.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    PStr name;
    if (!ClipReadStr(s, name, 255) || name.Len() == 0) return refuse(i, {});
    uint8_t type = StreamReadU8(s);
    if (s.Status != stOk || DbRecValueBytes(type) < 0) return refuse(i, {});
    std::unique_ptr<TTypedValue> v(TTypedValue::Create(name.b, type));
    if (!v) return refuse(i, {});
    switch (type) {
      case kTypeNumber: {
        unsigned char bytes[10] = {};
        s.Read(bytes, sizeof bytes);
        long double x = trw::ExtendedFromBytes(bytes);
        // The test is on the value as a double, so a number too large for a double, such as 1e400,
        // is refused along with infinities and NaN.
        if (s.Status != stOk || !std::isfinite(double(x))) return refuse(i, UiText(15082));
        v->SetNumberValue(x);
        break;
      }
      case kTypeString: {
        PStr text;
        if (!ClipReadStr(s, text, 255)) return refuse(i, {});
        if (!v->Assign(text.b, kTypeString)) return refuse(i, {});
        break;
      }
      case kTypeDate: {
        DayNum d = StreamReadU16(s);
        // kNoDate is let through as a value without a date, though it need not lie within the
        // valid days.
        if (s.Status != stOk || (d > kLastDayNum && d != kNoDate)) return refuse(i, UiText(15082));
        if (!v->Assign(&d, kTypeDate)) return refuse(i, {});
        break;
      }
      case kTypeLogical: {
        // Any non-zero byte becomes 1, so the stored logical is 0 or 1.
        uint8_t b = StreamReadU8(s) ? 1 : 0;
        if (s.Status != stOk || !v->Assign(&b, kTypeLogical)) return refuse(i, {});
        break;
      }
      case kTypeTime: {
        TimeSecs t = TimeSecs(StreamReadU32(s));
        // Seconds of one day: 86399 is 23:59:59 and the last one taken, 86400 is refused. kNoTime
        // passes as a value without a time.
        if (s.Status != stOk || (t != kNoTime && (t < 0 || t >= 86400))) return refuse(i, UiText(15082));
        if (!v->Assign(&t, kTypeTime)) return refuse(i, {});
        break;
      }
      default: break;  // the kinds without value bytes
    }
    values.push_back(std::move(v));
  }
  // This format has no closing zeros; reading ends with the last counted value.
  return true;
}

bool ReadClipDbRecord(TUiObject* owner, std::vector<std::unique_ptr<TTypedValue>>& values, std::string& why) {
  std::unique_ptr<TClipboardStream> s(NewDbRecClipStream(owner, true));
  if (!s) return false;
  return ReadDbRecordValues(*s, values, why);
}

void ShowClipRefused(TUiObject* owner, const std::string& why) {
  ShowErrorBox(owner, UiText(15085) + "\n" + why);
}
