// Exchange files of versions 3.0, 8.5 and 8.9: header lines, the writers, the
// readers, the load transaction and the file helpers of every writer.
#include "accounting/exchange/ShpFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "accounting/AcctTransaction.h"
#include "accounting/AppNotices.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/TTableCacheGuard.h"
#include "accounting/Turnovers.h"
#include "accounting/exchange/ExchangeOptions.h"
#include "accounting/exchange/Merge.h"
#include "accounting/exchange/ShpReader.h"
#include "accounting/exchange/ShpOldFiles.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/TBufferedFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/DbErrors.h"
#include "database/TEventNetTable.h"
#include "database/TReadFields.h"
#include "database/Users.h"

namespace {

constexpr uint32_t kFlagDos = 0x01;
constexpr uint32_t kFlagView = 0x02;
constexpr uint32_t kFlagPassword = 0x04;
constexpr uint32_t kFlagCommentWidth = 0x08;
constexpr uint32_t kFlagDocumentWidth = 0x10;
constexpr DayNum kLastValidDay = 65378;  // 31 December 2078

const char* VersionText(TShpVersion v) {
  switch (v) {
    case TShpVersion::V10: return "1.0";
    case TShpVersion::V107: return "1.07";
    case TShpVersion::V20: return "2.0";
    case TShpVersion::V30: return "3.0";
    case TShpVersion::V85: return "8.5";
    case TShpVersion::V89: return "8.9";
    default: return nullptr;
  }
}

bool IsOem(TShpVersion v) { return v != TShpVersion::V85 && v != TShpVersion::V89; }

std::string Fill(uint16_t textId, std::initializer_list<std::string> args) {
  std::string text = trw::UiText(textId);
  size_t from = 0;
  for (const std::string& a : args) {
    size_t at = text.find("%s", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, a);
    from = at + a.size();
  }
  return text;
}

std::string Str(const unsigned char* p) {
  return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// Texts of the file: in 866 when the file says so and the conversion is on.
void ToFile(PStr& text, bool convert) {
  if (convert) PStrWinToDos(text);
}

void WriteI64(TDataStream& s, int64_t v) { s.Write(&v, 8); }
void WriteF64(TDataStream& s, double v) { s.Write(&v, 8); }

void WritePStr(TDataStream& s, PStr text, bool convert, int max = 255) {
  if (text.Len() > max) text.b[0] = static_cast<unsigned char>(max);
  ToFile(text, convert);
  StreamWritePStr(s, text);
}

template <class T>
T At(const uint8_t* buffer, int offset) {
  T v;
  memcpy(&v, buffer + offset, sizeof v);
  return v;
}

}  // namespace

//--- Versions

std::string ShpHeaderText(TShpVersion version) {
  const char* v = VersionText(version);
  if (!v) return {};
  return std::string("Тарвель "_ru) + v + " План счетов и хозяйственные операции"_ru;
}

void ShpHeaderLine(TShpVersion version, PStr& out) {
  out = PStr(ShpHeaderText(version));
  if (IsOem(version)) PStrWinToDos(out);
  out = PStr(std::string(out.View()) + "\r\n");
}

TShpVersion ShpVersionOfHeader(const unsigned char* stored) {
  std::string text = Str(stored);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (TShpVersion v : {TShpVersion::V10, TShpVersion::V107, TShpVersion::V20, TShpVersion::V30, TShpVersion::V85,
                        TShpVersion::V89}) {
    PStr line;
    ShpHeaderLine(v, line);
    std::string expected(line.View());
    expected.resize(expected.size() - 2);
    if (text == expected) return v;
  }
  return TShpVersion::None;
}

TShpVersion ReadShpHeader(TDataStream& stream) {
  PStr header;
  uint8_t len = StreamReadU8(stream);
  if (stream.Status != 0 || len > stream.GetSize() - stream.GetPos()) return TShpVersion::None;
  header.b[0] = len;
  if (len) stream.Read(header.b + 1, len);
  if (stream.Status != 0) return TShpVersion::None;
  return ShpVersionOfHeader(header);
}

//--- File helpers

bool FinishShpFile(TBufferedFile* file, const std::string& target, bool written, bool erroneous) {
  // A file with errors never replaces the target: it goes beside it.
  std::string place = target;
  if (erroneous && written && !UniqueNumberedName(target, &place)) written = false;
  return FinishFileKeepingBak(file, place, written);
}

//--- The load transaction

namespace {
TExchangeLoad* gActiveLoad = nullptr;
}  // namespace

bool InExchangeLoad() { return gActiveLoad != nullptr; }

namespace {
bool (*gReplaceQuestion)() = nullptr;
}  // namespace

TReplaceQuestion::TReplaceQuestion(bool (*ask)()) : previous_(gReplaceQuestion) { gReplaceQuestion = ask; }
TReplaceQuestion::~TReplaceQuestion() { gReplaceQuestion = previous_; }

bool AskReplaceNow() {
  // Asked once: a reader that calls another reader does not ask again.
  bool (*ask)() = gReplaceQuestion;
  gReplaceQuestion = nullptr;
  bool yes = !ask || ask();
  gReplaceQuestion = ask;
  return yes;
}

TExchangeLoad::TExchangeLoad(TPlScetTable* chart, THozOpTable* ops) : chart_(chart), ops_(ops) {
  if (gActiveLoad) {
    // A reader called by another reader joins its load.
    nested_ = true;
    began_ = true;
    return;
  }
  if (!chart_ || !GetMainCursor(chart_)) return;
  InvalidateTurnoverCaches();
  if (ops_) BeginFilterUpdate(ops_);
  // The modes are switched before the transaction begins and after it ends.
  SetOwnIdModes(Tables(), true);
  modes_ = true;
  chartLocked_ = LockTable(chart_, false);
  if (!chartLocked_) return;
  if (ops_) {
    opsLocked_ = LockTable(ops_, false);
    if (!opsLocked_) return;
    // The entries too: an unlocked table's every row asks the lock file
    // whether another workstation holds it, twice.
    if (ops_->Provs) {
      provsLocked_ = LockTable(ops_->Provs, false);
      if (!provsLocked_) return;
    }
  }
  write_ = std::make_unique<TAcctTransaction>(Tables());
  if (!write_->Began() || !ReadStartNumbers()) return;
  if (ops_) {
    // The journal's rows go in bulk: the tables are ours alone inside the transaction.
    BeginBulkInsert(ops_);
    if (ops_->Provs) BeginBulkInsert(ops_->Provs);
  }
  gActiveLoad = this;
  began_ = true;
}

TExchangeLoad::~TExchangeLoad() {
  if (!nested_ && !ended_) End(false);
}

bool TExchangeLoad::ReadStartNumbers() {
  // Read again now that nobody else can add rows or take identifiers: the
  // load numbers its rows above every stored row and every identifier the
  // journal handed out.
  int32_t journal = 0;
  if (EventNetDb && EventNetDb->Cursors[0] && !ReadMaxKeyValue(EventNetDb, journal)) return false;
  for (TDbTable* t : Tables()) {
    int32_t stored = 0;
    if (!ReadMaxKeyValue(t, stored)) return false;
    t->OwnCounter = std::max(stored, journal);
  }
  return true;
}

bool TExchangeLoad::MarkJournal() {
  int32_t largest = 0;
  for (TDbTable* t : Tables()) largest = std::max({largest, t->OwnCounter, t->LastId});
  return MarkEventJournalAbove(EventNetDb, largest);
}

std::vector<TDbTable*> TExchangeLoad::Tables() {
  std::vector<TDbTable*> out{chart_};
  if (PlOstDb) out.push_back(PlOstDb);
  if (ops_) {
    out.push_back(ops_);
    if (ops_->Provs) out.push_back(ops_->Provs);
  }
  return out;
}

bool TExchangeLoad::EmptyTables() {
  if (!began_) return false;
  // Only a user who sees the whole chart and journal may empty them.
  std::string limit;
  GetScetFilterSql(limit);
  if (!limit.empty() || IsWorkPlaceRestricted() || (ops_ && IsJournalRestricted())) {
    ShowErrorBox(nullptr, trw::UiText(11000));
    return false;
  }
  std::vector<TDbTable*> order;
  if (ops_) order = {ops_->Provs, ops_};
  if (PlOstDb) order.push_back(PlOstDb);
  order.push_back(chart_);
  for (TDbTable* t : order) {
    std::string name;
    if (!t || !GetTableName(t, name)) return false;
    std::string sql = "DELETE FROM " + name;
    if (!ExecTableSql(t, sql.c_str(), kNoRecordId)) return false;
    RereadCursors(t);
  }
  if (ops_) SetSwitchedOffOps(ops_, false);
  return true;
}

bool TExchangeLoad::End(bool success) {
  if (nested_) return success;
  if (ended_) return false;
  ended_ = true;
  gActiveLoad = nullptr;
  if (ops_) {
    EndBulkInsert(ops_);
    if (ops_->Provs) EndBulkInsert(ops_->Provs);
  }
  bool ok = began_ && success;
  // The marker goes with the load: a load whose numbers the journal would not
  // go on from is not stored.
  if (ok) ok = MarkJournal();
  ok = write_ && write_->End(ok);
  write_.reset();
  if (provsLocked_) ops_->Provs->UnlockTable();
  if (opsLocked_) ops_->UnlockTable();
  if (chartLocked_) chart_->UnlockTable();
  // The marker is in already; a failed load marks above the numbers it spent.
  if (modes_) SetOwnIdModes(Tables(), false);
  for (TDbTable* t : Tables()) RereadCursors(t);
  if (ops_) EndFilterUpdate(ops_);
  return ok;
}

//--- Writing

namespace {

struct TAccountIndex {
  int32_t index;
  uint16_t flags;
};

// An entry as the file needs it.
struct TEntryLite {
  uint16_t numInHoz;
  std::string debit, credit;
  Kopecks sum;
  double qty;
  uint8_t flags;
};

class TShpWriter {
 public:
  TShpWriter(const std::string& target, TShpVersion version, bool viewOnly)
      : target_(target), version_(version), viewOnly_(viewOnly) {}

  bool Run();

 private:
  bool WriteHeader();
  bool WriteChart();
  bool WriteOps();
  bool WriteOp(THozOpRec* op);
  bool ReadEntries();
  // Asks whether to go on with an erroneous file; false stops the writing.
  bool AskGoOn() {
    erroneous_ = true;
    return AskYesNo(nullptr, trw::UiText(14473), 1);
  }

  std::string target_;
  TShpVersion version_;
  bool viewOnly_;
  bool convert_ = false;
  bool erroneous_ = false;
  TBufferedFile* f_ = nullptr;
  std::unordered_map<std::string, TAccountIndex> codes_;
  // The entries of every operation, read in one walk of the entries table.
  std::unordered_map<int32_t, std::vector<TEntryLite>> entries_;
};

bool TShpWriter::ReadEntries() {
  TReadFields fields(HozOpDb->Provs, {"OPER_NUMB", "NUMINHOZ", "DEBIT", "CREDIT", "MSUM", "MVALUE", "PROVFLAGS"});
  int32_t walk = ForEachRecord(HozOpDb->Provs, [&](TDbRecord* r) {
    auto* e = static_cast<TProvRec*>(r);
    entries_[e->OperNumb].push_back(
        {e->NumInHoz, std::string(e->Debit.View()), std::string(e->Credit.View()), e->Sum, e->Qty, e->Flags});
    return false;
  });
  for (auto& [id, list] : entries_)
    std::sort(list.begin(), list.end(), [](const TEntryLite& a, const TEntryLite& b) { return a.numInHoz < b.numInHoz; });
  return walk == -1;
}

bool TShpWriter::Run() {
  if (!PlScetDb || !HozOpDb) return false;
  // The sub-account marks are brought up to date before the chart is locked for the writing.
  {
    // An export asks nothing about the entries it writes.
    TQuietChart quiet;
    RecalcGroupFlags(true);
  }
  if (!LockTable(PlScetDb, false)) return false;
  if (!LockTable(HozOpDb, false)) {
    PlScetDb->UnlockTable();
    return false;
  }
  std::string temp = ReplaceExt(target_, "NXT");
  f_ = TBufferedFile::Create(temp, fmCreate, 0x8000);
  bool ok = f_ && WriteHeader() && WriteChart() && WriteOps();
  ok = f_ && FinishShpFile(f_, target_, ok, erroneous_);
  f_ = nullptr;
  HozOpDb->UnlockTable();
  PlScetDb->UnlockTable();
  return ok;
}

void DateParts(DayNum date, uint16_t out[3]) {
  int d = 0, m = 0, y = 0;
  DecodeDayNum(date, d, m, y);
  out[0] = static_cast<uint16_t>(d);
  out[1] = static_cast<uint16_t>(m);
  out[2] = static_cast<uint16_t>(y);
}

bool TShpWriter::WriteHeader() {
  PStr line;
  ShpHeaderLine(version_, line);
  StreamWritePStr(*f_, line);
  DayNum first = kNoDate, last = kNoDate;
  if (viewOnly_) {
    int32_t n = GetViewCount(HozOpDb);
    if (n > 0) {
      std::unique_ptr<TDbRecord> a(GetRecordAt(HozOpDb, 0, kReadNoEntries));
      std::unique_ptr<TDbRecord> b(GetRecordAt(HozOpDb, n - 1, kReadNoEntries));
      if (a) first = static_cast<THozOpRec*>(a.get())->Date;
      if (b) last = static_cast<THozOpRec*>(b.get())->Date;
    }
  } else {
    std::unique_ptr<TDbRecord> a(GetFirstRecord(HozOpDb));
    std::unique_ptr<TDbRecord> b(GetLastRecord(HozOpDb));
    if (a) first = static_cast<THozOpRec*>(a.get())->Date;
    if (b) last = static_cast<THozOpRec*>(b.get())->Date;
  }
  if (first == kNoDate) first = TodayDayNum();
  if (last == kNoDate) last = TodayDayNum();
  uint32_t flags = 0;
  convert_ = ExchangeOptions.Dos866 && DosConvSwitch;
  if (ExchangeOptions.Dos866) flags |= kFlagDos;
  bool password = ExchangeOptions.HasPassword && ExchangeOptions.Password.Len() > 0;
  if (password) flags |= kFlagPassword;
  if (viewOnly_) flags |= kFlagView;
  if (version_ == TShpVersion::V89) {
    if (ExchangeOptions.CommentWidth) flags |= kFlagCommentWidth;
    if (ExchangeOptions.DocumentWidth) flags |= kFlagDocumentWidth;
  }
  uint16_t parts[6];
  DateParts(first, parts);
  DateParts(last, parts + 3);
  StreamWriteU16(*f_, 18);
  for (uint16_t p : parts) StreamWriteU16(*f_, p);
  StreamWriteU32(*f_, flags);
  if (password) StreamWritePStr(*f_, ExchangeOptions.Password);
  if (version_ == TShpVersion::V89) {
    if (flags & kFlagCommentWidth) StreamWriteU8(*f_, ExchangeOptions.CommentWidth);
    if (flags & kFlagDocumentWidth) StreamWriteU8(*f_, ExchangeOptions.DocumentWidth);
  }
  if (version_ != TShpVersion::V30) StreamWriteU32(*f_, 0);
  return f_->Status == 0;
}

bool TShpWriter::WriteChart() {
  // The balances are read once, not looked up per account.
  std::unordered_map<std::string, TOstValues> balances;
  if (PlOstDb)
    ForEachRecord(PlOstDb, [&](TDbRecord* r) {
      auto* o = static_cast<TOstRec*>(r);
      balances[std::string(o->Code.View())] = {GetOstRecSum(o), GetOstRecQty(o)};
      return false;
    });
  uint32_t count = GetRecordCount(PlScetDb);
  StreamWriteU32(*f_, count);
  trw::TDbWaitWindow wait(static_cast<int32_t>(count), 14354, 0);
  int32_t written = 0;
  bool stopped = false;
  int32_t result = ForEachRecord(PlScetDb, [&](TDbRecord* r) {
    auto* a = static_cast<TScetRec*>(r);
    PStr name = a->Name;
    if (version_ == TShpVersion::V30 && !OldShpLimits(a, name)) return true;
    std::string code(a->Code.View());
    codes_[code] = {written + 1, a->Flags};
    WritePStr(*f_, name, convert_, 200);
    WritePStr(*f_, a->Code, convert_, 50);
    uint16_t flags = static_cast<uint16_t>(a->Flags & ~sfFixedPriceX);
    if (a->PriceKind == 1) flags |= sfFixedPriceX;
    TOstValues ost;
    if (auto it = balances.find(code); it != balances.end()) ost = it->second;
    StreamWriteU16(*f_, 12);
    StreamWriteU16(*f_, flags);
    WriteI64(*f_, ost.Sum);
    if (a->Flags & sfQuantity) {
      StreamWriteU16(*f_, 22);
      uint8_t unit[4] = {};
      PStr u = a->Unit;
      if (u.Len() > 3) u.b[0] = 3;
      ToFile(u, convert_);
      memcpy(unit, u.b, 1 + u.Len());
      f_->Write(unit, 4);
      WriteF64(*f_, ost.Qty);
      WriteF64(*f_, a->FixedPrice);
    } else {
      StreamWriteU16(*f_, 2);
    }
    ++written;
    if (!wait.Step(written)) {
      stopped = true;
      return true;
    }
    return f_->Status != 0;
  });
  if (stopped || f_->Status != 0) return false;
  if (version_ == TShpVersion::V30) return result == -1;
  return result == -1 && written == static_cast<int32_t>(count);
}

bool TShpWriter::WriteOp(THozOpRec* op) {
  WritePStr(*f_, op->Content ? PStr(std::string_view(reinterpret_cast<const char*>(op->Content + 1), op->Content[0]))
                             : PStr(),
            convert_);
  StreamWriteU16(*f_, op->Date);
  if (version_ == TShpVersion::V30) {
    WritePStr(*f_, op->DocHead, convert_, 15);
    if (op->OpFlags) {
      StreamWriteU16(*f_, 5);
      StreamWriteU8(*f_, op->WorkPlace);
      StreamWriteU16(*f_, op->OpFlags);
    } else {
      StreamWriteU16(*f_, 3);
      StreamWriteU8(*f_, op->WorkPlace);
    }
  } else {
    PStr doc;
    GetDocumentText(op, doc);
    WritePStr(*f_, doc, convert_);
    MUUID* id = GetHozOpUuid(op);
    uint8_t presence = (op->WorkPlace ? 0x01 : 0) | (op->OpFlags ? 0x02 : 0) | (id ? 0x04 : 0);
    StreamWriteU8(*f_, presence);
    if (presence & 0x01) StreamWriteU8(*f_, op->WorkPlace);
    if (presence & 0x02) StreamWriteU16(*f_, op->OpFlags);
    if (presence & 0x04) {
      uint8_t raw[16];
      memcpy(raw, &id->Data1, 4);
      memcpy(raw + 4, &id->Data2, 2);
      memcpy(raw + 6, &id->Data3, 2);
      memcpy(raw + 8, id->Data4, 8);
      f_->Write(raw, 16);
    }
  }
  static const std::vector<TEntryLite> kNone;
  auto found = entries_.find(op->Id);
  const std::vector<TEntryLite>& list = found != entries_.end() ? found->second : kNone;
  StreamWriteU16(*f_, static_cast<uint16_t>(list.size()));
  for (const TEntryLite& e : list) {
    TAccountIndex sides[2] = {{-1, 0}, {-1, 0}};
    const std::string* codes[2] = {&e.debit, &e.credit};
    for (int k = 0; k < 2; ++k) {
      auto it = codes_.find(codes[k]->substr(0, kProvCodeMax));
      if (it != codes_.end()) sides[k] = it->second;
      else if (!AskGoOn()) return false;
    }
    StreamWriteU32(*f_, static_cast<uint32_t>(sides[0].index));
    StreamWriteU32(*f_, static_cast<uint32_t>(sides[1].index));
    WriteI64(*f_, e.sum);
    bool quantity = ((sides[0].flags | sides[1].flags) & sfQuantity) != 0;
    if (quantity || e.flags) {
      StreamWriteU16(*f_, 11);
      WriteF64(*f_, quantity ? e.qty : 0);
      StreamWriteU8(*f_, e.flags);
    } else {
      StreamWriteU16(*f_, 2);
    }
  }
  return f_->Status == 0;
}

bool TShpWriter::WriteOps() {
  uint32_t count = viewOnly_ ? static_cast<uint32_t>(GetViewCount(HozOpDb)) : GetRecordCount(HozOpDb);
  StreamWriteU32(*f_, count);
  trw::TDbWaitWindow wait(static_cast<int32_t>(count), 14355, 0);
  uint32_t written = 0;
  bool ok = ReadEntries();
  if (viewOnly_) {
    for (int32_t i = 0; ok && i < static_cast<int32_t>(count); ++i) {
      std::unique_ptr<TDbRecord> r(GetRecordAt(HozOpDb, i, kReadNoEntries));
      if (!r) break;
      ok = WriteOp(static_cast<THozOpRec*>(r.get()));
      if (ok) wait.Step(static_cast<int32_t>(++written));
    }
  } else if (ok) {
    // The operations in the journal's order, without their entries.
    DbeCursor* main = GetMainCursor(HozOpDb);
    ok = main && CheckTableResult(HozOpDb, trw::GuardDb([&] { return DbeSetToBegin(main); },
                                                        uint16_t(kDbErrException)));
    while (ok) {
      std::unique_ptr<TDbRecord> r(ReadCursorRecord(HozOpDb, main, 2, kReadNoEntries, 0));
      if (!r) break;
      ok = WriteOp(static_cast<THozOpRec*>(r.get()));
      if (ok) wait.Step(static_cast<int32_t>(++written));
    }
  }
  if (!ok || f_->Status != 0) return false;
  if (written != count && !AskGoOn()) return false;
  return true;
}

}  // namespace

bool WriteShpV3(const std::string& fileName, bool viewOnly) {
  return TShpWriter(fileName, TShpVersion::V30, viewOnly).Run();
}

bool WriteShpV8(const std::string& fileName, bool viewOnly) {
  return TShpWriter(fileName, TShpVersion::V89, viewOnly).Run();
}

//--- Reading

namespace {

struct TFileAccount {
  PStr code;
  uint8_t flags;  // 0x01 has sub-accounts, 0x02 keeps quantities
};

struct TReadAccount {
  std::unique_ptr<TScetRec> account;
  TOstValues ost;
};

// Reads the file twice. The first reading checks every record and asks what
// the file leaves open before the load's transaction begins (no question
// waits while the tables are held), keeping only the chart and the answers;
// the second, inside the load, stores each operation as it reads it. A file
// that reads differently the second time fails the load, which changes nothing.
class TShpLoader {
 public:
  TShpLoader(TPlScetTable* chart, THozOpTable* ops, const std::string& name, bool silent, bool replace)
      : chart_(chart), ops_(ops), name_(name), silent_(silent), replace_(replace) {}
  ~TShpLoader() { delete file_; }

  // Opens the file and reads everything before the chart: the version, the
  // header record and the password. Nothing is changed yet.
  bool Open();
  TShpVersion Version() const { return version_; }
  // Why the write refused an operation of the file; empty otherwise.
  const std::string& Refusal() const { return refusal_; }
  // Reads the chart and the operations, asking for unresolved entries.
  bool Read();
  // After Read: asks where the entries on accounts with sub-accounts (or
  // unknown ones) go; the store puts them there. False when the user ended it.
  bool Review();
  // Stores what was read; inside the load's transaction.
  bool Store();
  // The boxes the storing had to say, once the load has ended.
  void ShowNotices() {
    for (const auto& [error, text] : notices_) error ? ShowErrorBox(nullptr, text) : ShowInfoBox(nullptr, text);
    notices_.clear();
  }
  void CloseFile() {
    delete file_;
    file_ = nullptr;
  }
  // After a failed load: the damage the second reading found.
  void ReportDamage() {
    if (in_ && file_ && !in_->Ok()) file_->ReportCorrupt();
  }

 private:
  bool ReadChart();
  bool RepairMissingParents();
  bool ReadOps();
  // Reads one operation: into op when given (the second reading), else only
  // checking it and asking for its unresolved entries.
  bool ReadOp(int32_t number, THozOpRec* op);
  bool ResolveEntry(int32_t opNumber, int32_t entryNumber, int32_t debit, int32_t credit, PStr& debitCode,
                    PStr& creditCode, bool& quantity, PStr& lastDebit, PStr& lastCredit);
  bool StoreOps();
  static int64_t EntryKey(int32_t opNumber, int32_t entryNumber) {
    return static_cast<int64_t>(opNumber) << 16 | static_cast<uint16_t>(entryNumber);
  }

  TPlScetTable* chart_;
  THozOpTable* ops_;
  std::string name_;
  bool silent_;
  bool replace_;
  TBufferedFile* file_ = nullptr;
  std::unique_ptr<TShpReader> in_;
  TShpVersion version_ = TShpVersion::None;
  bool convert_ = false;
  TReviewList review_;
  TReviewMoves moves_;
  std::string refusal_;
  std::vector<TFileAccount> accounts_;
  std::unordered_map<std::string, uint8_t> fileCodes_;
  std::vector<TReadAccount> chartRead_;
  int32_t opsAt_ = -1;    // where the operations begin in the file
  int32_t opsCount_ = 0;
  // The accounts the user chose for unresolved entries, by operation and entry.
  std::unordered_map<int64_t, std::pair<PStr, PStr>> answers_;
  std::vector<std::pair<bool, std::string>> notices_;  // error box?, text
};

bool TShpLoader::Open() {
  file_ = TBufferedFile::Create(name_, fmRead, 0x8000);
  if (!file_) return false;
  in_ = std::make_unique<TShpReader>(file_);
  version_ = ReadShpHeader(*file_);
  if (version_ != TShpVersion::V30 && version_ != TShpVersion::V85 && version_ != TShpVersion::V89) return true;
  uint8_t head[18];
  if (!in_->WordRec(head, sizeof head)) return false;
  uint32_t flags = At<uint32_t>(head, 14);
  convert_ = (flags & kFlagDos) && DosConvSwitch;
  if (flags & kFlagPassword) {
    PStr stored;
    // The password field is a scramble of at most 10 characters, never converted.
    if (!in_->Text(stored, kExchangePasswordMax, false)) return false;
    if (!PasswordDialog(name_, stored)) return false;
  }
  if (version_ == TShpVersion::V89) {
    if (flags & kFlagCommentWidth) in_->U8();
    if (flags & kFlagDocumentWidth) in_->U8();
  }
  if (version_ != TShpVersion::V30) {
    int32_t reserved = in_->I32();
    if (reserved < 0 || !in_->Need(reserved)) {
      in_->Fail();
      return false;
    }
    if (reserved > 0) file_->Seek(file_->GetPos() + reserved);
  }
  return in_->Ok();
}

bool TShpLoader::ReadChart() {
  int32_t count = in_->I32();
  // Every account record takes at least 16 bytes.
  if (count < 0 || !in_->Need(static_cast<int64_t>(count) * 16)) {
    in_->Fail();
    return false;
  }
  accounts_.reserve(static_cast<size_t>(count));
  chartRead_.reserve(static_cast<size_t>(count));
  trw::TDbWaitWindow wait(count, 14352, 0);
  for (int32_t i = 0; i < count; ++i) {
    PStr name, code;
    if (!in_->Text(name, 255, convert_) || !in_->Text(code, 255, convert_)) return false;
    if (name.Len() > 200) name.b[0] = 200;
    if (code.Len() > kProvCodeMax) code.b[0] = kProvCodeMax;
    uint8_t money[12], qty[22];
    if (!in_->WordRec(money, sizeof money) || !in_->WordRec(qty, sizeof qty)) return false;
    uint16_t flags = At<uint16_t>(money, 2);
    TOstValues ost;
    ost.Sum = At<int64_t>(money, 4);
    std::unique_ptr<TScetRec> account(NewScetRec(code, static_cast<uint16_t>(flags & ~sfFixedPriceX), name));
    if (!account) return false;
    account->PriceKind = (flags & sfFixedPriceX) ? 1 : 0;
    if (flags & sfQuantity) {
      PStr unit;
      unit.b[0] = qty[2] > 3 ? 3 : qty[2];
      memcpy(unit.b + 1, qty + 3, unit.b[0]);
      if (convert_) PStrDosToWin(unit);
      account->Unit = unit;
      ost.Qty = At<double>(qty, 6);
      account->FixedPrice = At<double>(qty, 14);
      if (!std::isfinite(ost.Qty)) ost.Qty = 0;
      if (!std::isfinite(account->FixedPrice)) account->FixedPrice = 0;
    }
    PStr corrected = account->Code;
    if (NormalizeScetCode(corrected)) {
      if (!silent_) ShowInfoBox(nullptr, Fill(14367, {Str(account->Code), Str(corrected)}));
      account->Code = corrected;
    }
    uint8_t fileFlags = static_cast<uint8_t>(((flags & sfGroup) ? 0x01 : 0) | ((flags & sfQuantity) ? 0x02 : 0));
    accounts_.push_back({account->Code, fileFlags});
    fileCodes_.emplace(std::string(account->Code.View()), fileFlags);
    chartRead_.push_back({std::move(account), ost});
    if (!wait.Step(i + 1)) return false;
  }
  return in_->Ok();
}

// A sub-account whose parent is missing moves up under the nearest level the
// chart has: 10/1/5 under a missing 10/1 becomes 10/1_5.
bool TShpLoader::RepairMissingParents() {
  std::vector<std::pair<std::string, std::string>> renames;
  PStr previous;
  bool first = true;
  RereadCursors(chart_);
  int32_t walk = ForEachRecord(chart_, [&](TDbRecord* r) {
    auto* a = static_cast<TScetRec*>(r);
    int levels = ScetCodeLevels(a->Code) + 1;
    int shared = 0;
    if (!first) {
      int prevLevels = ScetCodeLevels(previous) + 1;
      while (shared < levels && shared < prevLevels) {
        PStr x, y;
        ScetCodeAtLevel(a->Code, shared, x);
        ScetCodeAtLevel(previous, shared, y);
        if (!(x == y)) break;
        ++shared;
      }
    }
    first = false;
    previous = a->Code;
    if (shared == 0 || levels < shared + 2) return false;
    std::string code(a->Code.View());
    std::string parent;
    size_t pos = 0;
    for (int k = 0; k <= shared; ++k) {
      pos = code.find('/', pos == 0 && k == 0 ? 0 : pos + 1);
      if (k == shared) break;
    }
    parent = code.substr(0, pos);
    if (ScetExists(PStr(parent))) return false;
    // The first `shared` levels, "/", and the rest with "_" for every further "/".
    size_t cut = 0;
    for (int k = 0; k < shared; ++k) cut = code.find('/', cut == 0 && k == 0 ? 0 : cut + 1);
    std::string rest = code.substr(cut + 1);
    for (char& c : rest)
      if (c == '/') c = '_';
    renames.push_back({code, code.substr(0, cut) + "/" + rest});
    return false;
  });
  if (walk == -2) return false;
  std::unordered_map<std::string, std::string> renamed;
  for (auto& [oldCode, newCode] : renames) {
    notices_.push_back({false, Fill(14367, {oldCode, newCode})});
    std::unique_ptr<TScetRec> account(FindScet(PStr(oldCode)));
    if (!account) return false;
    TOstValues ost;
    GetScetOst(account.get(), ost);
    DeleteScetOst(account.get());
    if (!chart_->Delete(account.get(), false)) return false;
    account->Code = PStr(newCode);
    account->Id = kNoRecordId;
    if (chart_->Insert(account.get()) != 0 || !PutScetOst(account.get(), ost, false)) return false;
    for (TFileAccount& fa : accounts_)
      if (fa.code.View() == oldCode) fa.code = PStr(newCode);
    renamed[oldCode] = newCode;
  }
  // The accounts the user chose for entries follow the renames (the file's own
  // accounts followed above).
  if (!renamed.empty()) {
    for (auto& [key, codes] : answers_)
      for (PStr* code : {&codes.first, &codes.second})
        if (auto it = renamed.find(std::string(code->View())); it != renamed.end()) *code = PStr(it->second);
    for (auto& [from, to] : moves_)
      for (PStr* code : {&from, &to})
        if (auto it = renamed.find(std::string(code->View())); it != renamed.end()) *code = PStr(it->second);
  }
  RereadCursors(chart_);
  return true;
}

bool TShpLoader::ResolveEntry(int32_t opNumber, int32_t entryNumber, int32_t debit, int32_t credit,
                              PStr& debitCode, PStr& creditCode, bool& quantity, PStr& lastDebit, PStr& lastCredit) {
  const TFileAccount* sides[2] = {nullptr, nullptr};
  int32_t idx[2] = {debit, credit};
  for (int k = 0; k < 2; ++k)
    if (idx[k] >= 1 && idx[k] <= static_cast<int32_t>(accounts_.size())) sides[k] = &accounts_[idx[k] - 1];
  debitCode = sides[0] ? sides[0]->code : PStr();
  creditCode = sides[1] ? sides[1]->code : PStr();
  for (const TFileAccount* s : sides)
    if (s && (s->flags & 0x02)) quantity = true;
  if (sides[0] && sides[1]) return true;
  if (!AskYesNo(nullptr, Fill(14350, {name_}), 0)) return false;
  std::string caption = Fill(14366, {std::to_string(opNumber), std::to_string(entryNumber)});
  if (AskEntryScets(caption, debitCode, creditCode, quantity, lastDebit, lastCredit) != 0) return false;
  answers_[EntryKey(opNumber, entryNumber)] = {debitCode, creditCode};
  return true;
}

bool TShpLoader::ReadOp(int32_t number, THozOpRec* op) {
  PStr content, document;
  if (!in_->Text(content, 255, convert_)) return false;
  DayNum date = in_->U16();
  if (!in_->Ok()) return false;
  if (date > kLastValidDay) {
    in_->Fail();
    return false;
  }
  if (!in_->Text(document, version_ == TShpVersion::V30 ? kDocHeadMax : 255, convert_)) return false;
  uint8_t workPlace = 0;
  uint16_t opFlags = 0;
  bool hasId = false;
  uint8_t raw[16];
  if (version_ == TShpVersion::V89) {
    uint8_t presence = in_->U8();
    if (presence & 0x01) workPlace = in_->U8();
    if (presence & 0x02) opFlags = in_->U16();
    if (presence & 0x04) {
      in_->Bytes(raw, 16);
      hasId = true;
    }
  } else {
    uint8_t rec[5];
    if (!in_->WordRec(rec, sizeof rec)) return false;
    workPlace = rec[2];
    opFlags = At<uint16_t>(rec, 3);
  }
  if (op) {
    SetHeapPStr(op->Content, content.Len() ? static_cast<const unsigned char*>(content) : nullptr);
    op->Date = date;
    SetDocumentText(op, document);
    op->OpFlags = opFlags;
    if (workPlace) op->WorkPlace = workPlace;
    // Identifiers are unique in the journal: an operation without one, or
    // with an all-zero one, gets a fresh one.
    static const uint8_t kZero[16] = {};
    if (hasId && memcmp(raw, kZero, sizeof kZero) != 0) {
      MUUID id;
      memcpy(&id.Data1, raw, 4);
      memcpy(&id.Data2, raw + 4, 2);
      memcpy(&id.Data3, raw + 6, 2);
      memcpy(id.Data4, raw + 8, 8);
      SetHozOpUuid(op, id);
    } else if (!AssignHozOpUuid(op)) {
      return false;
    }
  }
  uint16_t count = in_->U16();
  // Every entry record takes at least 18 bytes.
  if (!in_->Need(static_cast<int64_t>(count) * 18)) return false;
  PStr lastDebit, lastCredit;
  for (uint16_t i = 0; i < count; ++i) {
    int32_t debit = in_->I32(), credit = in_->I32();
    Kopecks sum = in_->I64();
    uint8_t rec[11];
    if (!in_->WordRec(rec, sizeof rec)) return false;
    if (!op) {
      PStr debitCode, creditCode;
      bool quantity = false;
      if (!ResolveEntry(number, i + 1, debit, credit, debitCode, creditCode, quantity, lastDebit, lastCredit))
        return false;
      review_.Note(debitCode, number);
      review_.Note(creditCode, number);
      continue;
    }
    std::unique_ptr<TProvRec> entry(NewProvRec());
    if (!entry) return false;
    entry->Sum = sum;
    entry->Qty = At<double>(rec, 2);
    if (!std::isfinite(entry->Qty)) entry->Qty = 0;
    entry->Flags = rec[10];
    bool known[2] = {debit >= 1 && debit <= static_cast<int32_t>(accounts_.size()),
                     credit >= 1 && credit <= static_cast<int32_t>(accounts_.size())};
    if (known[0] && known[1]) {
      entry->Debit = accounts_[debit - 1].code;
      entry->Credit = accounts_[credit - 1].code;
    } else {
      // Answered on the first reading, or the file changed since.
      auto answer = answers_.find(EntryKey(number, i + 1));
      if (answer == answers_.end()) {
        in_->Fail();
        return false;
      }
      entry->Debit = answer->second.first;
      entry->Credit = answer->second.second;
    }
    ApplyReviewMoves(moves_, entry.get());
    op->Entries->Insert(entry.release());
  }
  return in_->Ok();
}

bool TShpLoader::ReadOps() {
  opsAt_ = in_->Pos();
  int32_t count = in_->I32();
  // Every operation record takes at least 7 bytes.
  if (count < 0 || !in_->Need(static_cast<int64_t>(count) * 7)) {
    in_->Fail();
    return false;
  }
  opsCount_ = count;
  trw::TDbWaitWindow wait(count, 14353, 0);
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadOp(i + 1, nullptr)) return false;
    if (!wait.Step(i + 1)) return false;
  }
  return in_->Ok();
}

bool TShpLoader::StoreOps() {
  if (opsAt_ < 0) return true;
  in_->Rewind(opsAt_);
  // Nothing is shown while the load holds the tables: a damage found now is
  // reported once the load has been rolled back.
  in_->quiet = true;
  if (in_->I32() != opsCount_) {
    in_->Fail();
    return false;
  }
  trw::TDbWaitWindow wait(opsCount_, 14353, 0);
  // The write checks both accounts of every entry against the chart, which
  // the load has stored by now: read from a copy in memory, not a query each.
  TTableCacheGuard chart(true, false);
  // Each operation goes last in its date. The number is taken from the table
  // once per date, then counted on: the load holds the journal meanwhile.
  std::unordered_map<DayNum, uint16_t> nextNumber;
  for (int32_t i = 0; i < opsCount_; ++i) {
    std::unique_ptr<THozOpRec> op(NewHozOpRec(TodayDayNum()));
    if (!op || !ReadOp(i + 1, op.get())) return false;
    auto next = nextNumber.find(op->Date);
    if (next == nextNumber.end()) {
      if (!SetAppendNumber(ops_, op.get())) return false;
      next = nextNumber.emplace(op->Date, op->NumInDate).first;
    }
    op->NumInDate = next->second;
    if (InsertHozOp(ops_, op.get()) != 0) {
      refusal_ = HozOpWriteRefusal();
      return false;
    }
    next->second = static_cast<uint16_t>(op->NumInDate + 1);
    if (!wait.Step(i + 1)) return false;
  }
  return in_->Ok();
}

bool TShpLoader::Read() {
  if (!ReadChart()) return false;
  if (!ops_) return true;
  // The account pair question knows the chart the load leaves.
  TLoadChartScope scope(
      [this](const PStr& code, bool& quantity) {
        auto it = fileCodes_.find(std::string(code.View()));
        if (it == fileCodes_.end()) return false;
        quantity = (it->second & 0x02) != 0;
        return true;
      },
      !replace_);
  return ReadOps();
}

bool TShpLoader::Review() {
  TLoadReviewChart chart(chart_, !replace_);
  for (const TFileAccount& a : accounts_) chart.Add(a.code, (a.flags & 0x01) != 0);
  return AskReviewMoves(chart, review_.Pick(chart), moves_, true);
}

bool TShpLoader::Store() {
  for (TReadAccount& a : chartRead_) {
    int result = chart_->Insert(a.account.get());
    if (result == 2) {
      if (!silent_) {
        std::unique_ptr<TScetRec> stored(FindScet(a.account->Code));
        PStr first, second;
        if (stored) GetCodeNameText(stored.get(), first);
        GetCodeNameText(a.account.get(), second);
        notices_.push_back({true, Fill(14368, {Str(first), Str(second)})});
      }
    } else if (result != 0 || !PutScetOst(a.account.get(), a.ost, false)) {
      return false;
    }
  }
  if (version_ != TShpVersion::V30 && !RepairMissingParents()) return false;
  return StoreOps();
}

bool ReadShp(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName, bool silent, bool replace) {
  if (!chart) return false;
  TShpLoader loader(chart, ops, fileName, silent, replace);
  if (!loader.Open()) return false;
  TShpVersion v = loader.Version();
  if (v == TShpVersion::None) {
    ShowErrorBox(nullptr, Fill(14351, {fileName}));
    return false;
  }
  const bool old = v == TShpVersion::V10 || v == TShpVersion::V107 || v == TShpVersion::V20;
  // Everything the user is asked is asked here, before the load holds the tables.
  std::unique_ptr<TOldShpFile> oldFile;
  if (old) {
    loader.CloseFile();
    oldFile = std::make_unique<TOldShpFile>(chart, ops, fileName, replace);
    if (!oldFile->Read()) return false;
  } else if (!loader.Read()) {
    return false;
  }
  // Entries on accounts with sub-accounts go where the user says before
  // anything is stored; ended, the review leaves the database as it was.
  if (ops && !(old ? oldFile->Review() : loader.Review())) return false;
  if (replace && !InExchangeLoad() && !AskReplaceNow()) return false;
  bool ok = false;
  {
    TExchangeLoad load(chart, ops);
    if (!load.Began()) return false;
    ok = !replace || load.EmptyTables();
    if (ok) ok = old ? oldFile->Store() : loader.Store();
    // The write refuses an entry on an account the chart lacks; its reason
    // names the account once the load is rolled back.
    ok = load.End(ok);
  }
  const std::string refusal = old ? oldFile->Refusal() : loader.Refusal();
  if (!ok && !refusal.empty()) ShowErrorBox(nullptr, refusal);
  else if (!ok && !old) loader.ReportDamage();
  if (!ok || InExchangeLoad()) return ok;
  if (old) oldFile->ShowNotices();
  else loader.ShowNotices();
  return ok;
}

}  // namespace

bool ReadShpFile(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName, bool silent, bool replace) {
  return ReadShp(chart, ops, fileName, silent, replace);
}

bool ReadShpV8(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName, bool silent) {
  return ReadShp(chart, ops, fileName, silent, false);
}

bool ReadShpV3(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName) {
  return ReadShp(chart, ops, fileName, false, false);
}

bool ReadShpV2(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName) {
  return ReadShp(chart, ops, fileName, false, false);
}
