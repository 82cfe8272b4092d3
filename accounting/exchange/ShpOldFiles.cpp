// Exchange files of versions 1.0, 1.07 and 2.0.
//
// Layout: header line; two 16-bit dates; the chart as a tree (a 16-bit count
// of top-level accounts, then each account followed by the 16-bit count of its
// direct sub-accounts and those sub-accounts); a 16-bit count of operations
// and the operations. Entries name their accounts by their place in the file
// (from 1; 0xFFFF for an account the chart did not have).
//
// Reading runs inside the load of ReadShpFile: a damaged file or a refused
// question leaves the data as it was. Every count is checked against what the
// file still holds before it is used.
#include "accounting/exchange/ShpOldFiles.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "accounting/AcctTexts.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/Turnovers.h"
#include "accounting/exchange/DbfExchange.h"
#include "accounting/exchange/ExchangeOptions.h"
#include "accounting/exchange/Merge.h"
#include "accounting/exchange/ShpFiles.h"
#include "core/AcctCode.h"
#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/TBufferedFile.h"
#include "core/TDataStream.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/Users.h"

namespace {

constexpr uint16_t kNoIndex = 0xFFFF;
constexpr DayNum kLastValidDay = 65378;
constexpr int kMaxLevels = 26;  // a code of 50 characters has at most 26 levels

// The pair of dates of the last old-format file read in this run.
DayNum gOldDates[2] = {0, 0};

std::string Fill(uint16_t textId, const std::string& a, const std::string& b = std::string()) {
  PStr out;
  FormatPStr2(PStr(trw::UiText(textId)), PStr(a), PStr(b), out);
  return std::string(out.View());
}

std::string Str(const PStr& p) { return std::string(p.View()); }

// Reads with every length checked against what is left of the file.
class TOldReader {
 public:
  explicit TOldReader(TBufferedFile* file) : f_(file) {}
  bool Ok() const { return !bad_ && f_->Status == 0; }
  bool Need(int64_t n) {
    if (Ok() && (n < 0 || n > f_->GetSize() - f_->GetPos())) {
      f_->ReportCorrupt();
      bad_ = true;
    }
    return Ok();
  }
  uint8_t U8() { return Need(1) ? StreamReadU8(*f_) : 0; }
  uint16_t U16() { return Need(2) ? StreamReadU16(*f_) : 0; }
  int64_t I64() {
    int64_t v = 0;
    if (Need(8)) f_->Read(&v, 8);
    return v;
  }
  double F64() {
    double v = 0;
    if (Need(8)) f_->Read(&v, 8);
    return std::isfinite(v) ? v : 0;
  }
  // A short string in 866 (with the conversion on), kept up to keep characters.
  bool Text(PStr& out, int keep, int max = 255) {
    out = PStr();
    uint8_t len = U8();
    if (!Ok() || len > max || !Need(len)) {
      if (Ok()) {
        f_->ReportCorrupt();
        bad_ = true;
      }
      return false;
    }
    out.b[0] = len;
    if (len) f_->Read(out.b + 1, len);
    PStrDosToWinIf(DosConvSwitch, out.b, 255);
    if (out.b[0] > keep) out.b[0] = static_cast<unsigned char>(keep);
    return Ok();
  }
  // A unit of at most 3 characters in 4 bytes.
  void Unit(PStr& out) {
    uint8_t raw[4] = {};
    if (Need(4)) f_->Read(raw, 4);
    out = PStr();
    out.b[0] = std::min<uint8_t>(raw[0], 3);
    memcpy(out.b + 1, raw + 1, out.b[0]);
    PStrDosToWinIf(DosConvSwitch, out.b, 255);
  }

 private:
  TBufferedFile* f_;
  bool bad_ = false;
};

struct TFileAccount {
  PStr code;
  uint8_t flags;  // 0x01 has sub-accounts, 0x02 keeps quantities
};

class TOldLoader {
 public:
  TOldLoader(TPlScetTable* chart, THozOpTable* ops, const std::string& name) : chart_(chart), ops_(ops), name_(name) {}
  ~TOldLoader() { delete file_; }
  bool Run();

 private:
  bool ReadLevel(uint16_t count, int depth, trw::TDbWaitWindow* wait);
  bool ReadAccount();
  bool ReadOps();
  bool ReadOp(int32_t number);
  bool ResolveSides(int32_t opNumber, int32_t entryNumber, uint16_t debit, uint16_t credit, TProvRec* entry,
                    bool& quantity, PStr& lastDebit, PStr& lastCredit);
  bool OldVersion() const { return version_ == TShpVersion::V10 || version_ == TShpVersion::V107; }

  TPlScetTable* chart_;
  THozOpTable* ops_;
  std::string name_;
  TBufferedFile* file_ = nullptr;
  std::unique_ptr<TOldReader> in_;
  TShpVersion version_ = TShpVersion::None;
  std::vector<TFileAccount> accounts_;
  bool groupSeen_ = false;
};

bool TOldLoader::Run() {
  file_ = TBufferedFile::Create(name_, fmRead, 0x8000);
  if (!file_) return false;
  in_ = std::make_unique<TOldReader>(file_);
  version_ = ReadShpHeader(*file_);
  if (version_ != TShpVersion::V10 && version_ != TShpVersion::V107 && version_ != TShpVersion::V20) {
    ShowErrorBox(nullptr, Fill(14351, name_));
    return false;
  }
  DayNum dates[2] = {in_->U16(), in_->U16()};
  uint16_t top = in_->U16();
  // Every account record takes at least 13 bytes.
  if (!in_->Need(int64_t(top) * 13)) return false;
  {
    trw::TDbWaitWindow wait(top, 14352, 0);
    if (!ReadLevel(top, 0, &wait)) return false;
  }
  if (ops_ && !ReadOps()) return false;
  if (OldVersion()) {
    // Old files knew only fixed prices: the accounts go on at average prices.
    bool failed = false;
    std::vector<PStr> codes;
    for (const TFileAccount& a : accounts_)
      if (a.flags & 0x02) codes.push_back(a.code);
    for (const PStr& code : codes) {
      std::unique_ptr<TScetRec> account(FindScet(code));
      if (account && account->PriceKind == 1) {
        account->PriceKind = 0;
        failed = failed || !chart_->Update(account.get());
      }
    }
    if (failed) return false;
  }
  gOldDates[0] = dates[0];
  gOldDates[1] = dates[1];
  return in_->Ok();
}

bool TOldLoader::ReadLevel(uint16_t count, int depth, trw::TDbWaitWindow* wait) {
  if (depth > kMaxLevels) {
    file_->ReportCorrupt();
    return false;
  }
  for (uint16_t i = 0; i < count; ++i) {
    if (!ReadAccount()) return false;
    uint16_t subs = in_->U16();
    if (!in_->Ok() || !in_->Need(int64_t(subs) * 13)) return false;
    if (subs) accounts_.back().flags |= 0x01;
    if (!ReadLevel(subs, depth + 1, nullptr)) return false;
    if (wait) wait->Step(i + 1);
  }
  return true;
}

bool TOldLoader::ReadAccount() {
  PStr name, code, unit;
  if (!in_->Text(name, 200) || !in_->Text(code, 50)) return false;
  uint16_t flags = 0;
  Kopecks sum = 0;
  double qty = 0, price = 0;
  uint8_t priceKind = 0;
  if (version_ == TShpVersion::V20) {
    flags = in_->U8();
    sum = in_->I64();
    if (flags & sfQuantity) {
      in_->Unit(unit);
      qty = in_->F64();
    }
  } else {
    if (version_ == TShpVersion::V10) {
      uint8_t side = in_->U8();
      flags = side == 0 ? 1 : side == 1 ? 2 : side == 2 ? 3 : 0;
      if (in_->U8()) flags |= sfQuantity;
    } else {
      flags = in_->U8();
    }
    in_->Unit(unit);
    int64_t hundredths = in_->I64();
    int64_t balance = in_->I64();
    if (flags & sfQuantity) {
      priceKind = 1;
      price = hundredths * 0.01;
      memcpy(&qty, &balance, sizeof qty);
      if (!std::isfinite(qty)) qty = 0;
      sum = SumFromQtyPrice(qty, price);
    } else {
      sum = balance;
      unit = PStr();
    }
  }
  if (!in_->Ok()) return false;
  flags &= static_cast<uint16_t>(~(sfGroup | sfFixedPriceX));
  PStr corrected = code;
  if (NormalizeScetCode(corrected)) ShowInfoBox(nullptr, Fill(14367, Str(code), Str(corrected)));
  if (!IsValidScetCode(corrected)) {
    file_->ReportCorrupt();
    return false;
  }
  std::unique_ptr<TScetRec> account(NewScetRec(corrected, flags, name));
  if (!account) return false;
  account->Unit = unit;
  account->PriceKind = priceKind;
  account->FixedPrice = price;
  int answer = chart_->Insert(account.get());
  if (answer == 2) {
    std::unique_ptr<TScetRec> stored(FindScet(corrected));
    PStr shown;
    if (stored) GetCodeNameText(stored.get(), shown);
    ShowErrorBox(nullptr, Fill(14368, Str(shown), Str(corrected) + " " + Str(name)));
  } else if (answer != 0 || ((sum || qty) && !PutScetOst(account.get(), TOstValues{sum, qty}, false))) {
    return false;
  }
  accounts_.push_back({corrected, static_cast<uint8_t>((flags & sfQuantity) ? 0x02 : 0)});
  return true;
}

bool TOldLoader::ResolveSides(int32_t opNumber, int32_t entryNumber, uint16_t debit, uint16_t credit,
                              TProvRec* entry, bool& quantity, PStr& lastDebit, PStr& lastCredit) {
  const TFileAccount* sides[2] = {nullptr, nullptr};
  const uint16_t idx[2] = {debit, credit};
  for (int k = 0; k < 2; ++k)
    if (idx[k] >= 1 && idx[k] <= accounts_.size()) sides[k] = &accounts_[idx[k] - 1];
  entry->Debit = sides[0] ? sides[0]->code : PStr();
  entry->Credit = sides[1] ? sides[1]->code : PStr();
  for (const TFileAccount* s : sides) {
    if (s && (s->flags & 0x02)) quantity = true;
    if (s && (s->flags & 0x01)) groupSeen_ = true;
  }
  if (sides[0] && sides[1]) return true;
  if (!AskYesNo(nullptr, Fill(14350, name_), 0)) return false;
  std::string caption = Fill(14366, std::to_string(opNumber), std::to_string(entryNumber));
  return AskEntryScets(caption, entry->Debit, entry->Credit, quantity, lastDebit, lastCredit) == 0;
}

bool TOldLoader::ReadOp(int32_t number) {
  std::unique_ptr<THozOpRec> op(NewHozOpRec(TodayDayNum()));
  if (!op) return false;
  PStr comment;
  if (version_ == TShpVersion::V10) {
    PStr second;
    if (!in_->Text(comment, 50) || !in_->Text(second, 50)) return false;
    if (second.Len()) comment = PStr(Str(comment) + "\r" + Str(second));
  } else if (!in_->Text(comment, 255)) {
    return false;
  }
  if (comment.Len()) SetHeapPStr(op->Content, comment);
  // The journal keeps every operation's identifier unique; these files carry none.
  if (!AssignHozOpUuid(op.get())) return false;
  op->Date = in_->U16();
  if (!in_->Ok() || op->Date > kLastValidDay) {
    if (in_->Ok()) file_->ReportCorrupt();
    return false;
  }
  if (version_ == TShpVersion::V20) {
    PStr document;
    if (!in_->Text(document, kDocHeadMax, kDocHeadMax)) return false;
    SetDocumentText(op.get(), document);
    uint8_t workPlace = in_->U8();
    if (workPlace) op->WorkPlace = workPlace;
  }
  uint16_t count = in_->U16();
  if (!in_->Need(int64_t(count) * 12)) return false;
  PStr lastDebit, lastCredit;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t debit = in_->U16(), credit = in_->U16();
    int64_t amount = in_->I64();
    if (!in_->Ok()) return false;
    std::unique_ptr<TProvRec> entry(NewProvRec());
    if (!entry) return false;
    bool quantity = false;
    if (!ResolveSides(number, i + 1, debit, credit, entry.get(), quantity, lastDebit, lastCredit)) return false;
    if (version_ == TShpVersion::V20) {
      entry->Sum = amount;
      if (quantity) entry->Qty = in_->F64();
    } else {
      std::unique_ptr<TScetRec> d(FindScet(entry->Debit)), c(FindScet(entry->Credit));
      PStr unit, code;
      double price = 0;
      bool fixed = false;
      if (d && c) GetProvQtyInfo(d.get(), c.get(), unit, price, fixed, code);
      if (d && c && fixed) {
        memcpy(&entry->Qty, &amount, sizeof entry->Qty);
        if (!std::isfinite(entry->Qty)) entry->Qty = 0;
        entry->Sum = SumFromQtyPrice(entry->Qty, price);
      } else {
        entry->Sum = amount;
      }
    }
    if (!in_->Ok()) return false;
    op->Entries->Insert(entry.release());
  }
  return AppendHozOp(ops_, op.get()) == 0;
}

bool TOldLoader::ReadOps() {
  uint16_t count = in_->U16();
  // Every operation record takes at least 5 bytes.
  if (!in_->Need(int64_t(count) * 5)) return false;
  trw::TDbWaitWindow wait(count, 14353, 0);
  for (uint16_t i = 0; i < count; ++i) {
    if (!ReadOp(i + 1)) return false;
    if (!wait.Step(i + 1)) return false;
  }
  if (groupSeen_) ReviewProvScets(ops_, chart_);
  return in_->Ok();
}

//--- Writing

class TOldWriter {
 public:
  TOldWriter(const std::string& target, bool viewOnly) : target_(ExpandPath(target)), viewOnly_(viewOnly) {}
  bool Run();

 private:
  bool WriteChart();
  bool WriteSubtree(TScetRec* account);
  bool WriteOps();
  bool WriteOp(THozOpRec* op);
  void Text(const unsigned char* text, int max = 255) {
    PStr t;
    t.b[0] = static_cast<unsigned char>(std::min<int>(text ? text[0] : 0, max));
    if (t.b[0]) memcpy(t.b + 1, text + 1, t.b[0]);
    StreamWritePStrDos(*f_, t);
  }
  bool AskGoOn() {
    erroneous_ = true;
    return AskYesNo(nullptr, trw::UiText(14473), 1);
  }

  std::string target_;
  bool viewOnly_;
  bool erroneous_ = false;
  TBufferedFile* f_ = nullptr;
  uint16_t next_ = 0;
  std::map<std::string, std::pair<uint16_t, bool>> codes_;  // index, keeps quantities
};

bool TOldWriter::Run() {
  if (!CheckExchangeRight(false) || !PlScetDb || !HozOpDb) return false;
  // The sub-account marks are brought up to date before the chart is locked for the writing.
  InvalidateTurnoverCaches();
  RecalcGroupFlags(true);
  if (!LockTable(PlScetDb, false)) return false;
  if (!LockTable(HozOpDb, false)) {
    PlScetDb->UnlockTable();
    return false;
  }
  std::string temp = ReplaceExt(target_, "NXT");
  f_ = TBufferedFile::Create(temp, fmCreate, 0x8000);
  bool ok = false;
  if (f_) {
    PStr line;
    ShpHeaderLine(TShpVersion::V20, line);
    StreamWritePStr(*f_, line);
    DayNum dates[2] = {gOldDates[0], gOldDates[1]};
    int32_t n = viewOnly_ ? GetViewCount(HozOpDb) : 0;
    if (n > 0) {
      std::unique_ptr<TDbRecord> a(GetRecordAt(HozOpDb, 0, kReadNoEntries));
      std::unique_ptr<TDbRecord> b(GetRecordAt(HozOpDb, n - 1, kReadNoEntries));
      if (a && b) {
        dates[0] = static_cast<THozOpRec*>(a.get())->Date;
        dates[1] = static_cast<THozOpRec*>(b.get())->Date;
      }
    }
    StreamWriteU16(*f_, dates[0]);
    StreamWriteU16(*f_, dates[1]);
    ok = WriteChart() && WriteOps();
    ok = FinishShpFile(f_, temp, target_, ok && f_->Status == 0, erroneous_);
    f_ = nullptr;
  }
  HozOpDb->UnlockTable();
  PlScetDb->UnlockTable();
  return ok;
}

bool TOldWriter::WriteChart() {
  std::vector<PStr> tops;
  bool stop = false;
  {
    trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(PlScetDb)), 14018, 0);
    int32_t done = 0;
    ForEachRecord(PlScetDb, [&](TDbRecord* r) {
      auto* a = static_cast<TScetRec*>(r);
      if (ScetCodeLevels(a->Code) < 1) {
        tops.push_back(a->Code);
      } else {
        PStr parent;
        AcctCodeParent(a->Code, ScetCodeLevels(a->Code) - 1, parent);
        if (!ScetExists(parent) && !AskGoOn()) stop = true;
      }
      wait.Step(++done);
      return stop;
    });
  }
  if (stop) return false;
  if (tops.size() > 0xFFFF) {
    ShowErrorBox(nullptr, trw::UiText(14974));
    return false;
  }
  std::sort(tops.begin(), tops.end(), [](const PStr& a, const PStr& b) { return CompareScetCodes(a, b) < 0; });
  trw::TDbWaitWindow wait(static_cast<int32_t>(tops.size()), 14354, 0x8000);
  StreamWriteU16(*f_, static_cast<uint16_t>(tops.size()));
  int32_t done = 0;
  for (const PStr& code : tops) {
    std::unique_ptr<TScetRec> account(FindScet(code));
    if (!account || !WriteSubtree(account.get())) return false;
    if (!wait.Step(++done)) return false;
  }
  return f_->Status == 0;
}

bool TOldWriter::WriteSubtree(TScetRec* account) {
  if (next_ == kNoIndex - 1) {
    ShowErrorBox(nullptr, trw::UiText(14974));
    return false;
  }
  PStr name = account->Name;
  if (!OldShpLimits(account, name)) return false;
  bool qty = (account->Flags & sfQuantity) != 0;
  codes_[Str(account->Code)] = {++next_, qty};
  TOstValues balance;
  GetScetOst(account, balance);
  Text(name);
  Text(account->Code);
  StreamWriteU8(*f_, static_cast<uint8_t>(account->Flags & 0xFF));
  f_->Write(&balance.Sum, 8);
  if (qty) {
    uint8_t unit[4] = {};
    unit[0] = static_cast<uint8_t>(std::min(account->Unit.Len(), 3));
    PStr converted = account->Unit;
    PStrWinToDosIf(DosConvSwitch, converted.b, 255);
    memcpy(unit + 1, converted.b + 1, unit[0]);
    f_->Write(unit, 4);
    f_->Write(&balance.Qty, 8);
  }
  std::vector<PStr> subs;
  if (account->Flags & sfGroup) {
    SelectCodeItems(PlScetDb, account->Code, [&](TCodeItem* item) {
      subs.push_back(item->Code);
      return false;
    }, true);
  }
  if (subs.size() > 0xFFFF) {
    ShowErrorBox(nullptr, trw::UiText(14974));
    return false;
  }
  StreamWriteU16(*f_, static_cast<uint16_t>(subs.size()));
  for (const PStr& code : subs) {
    std::unique_ptr<TScetRec> sub(FindScet(code));
    if (!sub || !WriteSubtree(sub.get())) return false;
  }
  return f_->Status == 0;
}

bool TOldWriter::WriteOp(THozOpRec* op) {
  Text(op->Content);
  StreamWriteU16(*f_, op->Date);
  PStr document;
  GetDocumentText(op, document);
  Text(document, kDocHeadMax);
  StreamWriteU8(*f_, op->WorkPlace);
  int32_t count = op->Entries ? op->Entries->Count : 0;
  StreamWriteU16(*f_, static_cast<uint16_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TProvRec* p = op->Entries->Entry(i);
    bool qty = false;
    for (const PStr* code : {&p->Debit, &p->Credit}) {
      auto it = codes_.find(Str(*code));
      if (it == codes_.end()) {
        if (!AskGoOn()) return false;
        StreamWriteU16(*f_, kNoIndex);
      } else {
        StreamWriteU16(*f_, it->second.first);
        qty = qty || it->second.second;
      }
    }
    f_->Write(&p->Sum, 8);
    if (qty) f_->Write(&p->Qty, 8);
  }
  return f_->Status == 0;
}

bool TOldWriter::WriteOps() {
  int32_t total = viewOnly_ ? GetViewCount(HozOpDb) : static_cast<int32_t>(GetRecordCount(HozOpDb));
  if (total > 0xFFFF || total < 0) {
    ShowErrorBox(nullptr, trw::UiText(14974));
    return false;
  }
  trw::TDbWaitWindow wait(total, 14355, 0);
  StreamWriteU16(*f_, static_cast<uint16_t>(total));
  int32_t written = 0;
  bool failed = false;
  if (viewOnly_) {
    for (int32_t i = 0; i < total && !failed; ++i) {
      std::unique_ptr<TDbRecord> r(GetRecordAt(HozOpDb, i, 0));
      auto* op = dynamic_cast<THozOpRec*>(r.get());
      failed = !op || !WriteOp(op);
      if (!failed) wait.Step(++written);
    }
  } else {
    int32_t walk = ForEachRecord(HozOpDb, [&](TDbRecord* r) {
      failed = !WriteOp(static_cast<THozOpRec*>(r));
      if (!failed) wait.Step(++written);
      return failed;
    });
    failed = failed || walk == -2;
  }
  if (failed) return false;
  if (written != total && !AskGoOn()) return false;
  return f_->Status == 0;
}

}  // namespace

bool OldShpLimits(TScetRec* account, unsigned char* name) {
  if (account->Code.Len() > 20) {
    std::string text = "Длина кода счета \"%s\" превышает 20 символов, сохранение в старый формат SHP невозможно"_ru;
    text.replace(text.find("%s"), 2, Str(account->Code));
    ShowErrorBox(nullptr, text);
    return false;
  }
  if (name[0] > 50) {
    std::string text =
        "Длина названия счета \"%s\" превышает 50 символов, сохранение полного названия в старый формат SHP невозможно. Произвести усечение лишних символов"_ru;
    text.replace(text.find("%s"), 2, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    if (!AskYesNo(nullptr, text, 0)) return false;
    name[0] = 50;
  }
  return true;
}

bool WriteShpV2(const std::string& fileName, bool viewOnly) { return TOldWriter(fileName, viewOnly).Run(); }

bool ReadShpV2(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName) {
  if (!chart) return false;
  InvalidateTurnoverCaches();
  return TOldLoader(chart, ops, fileName).Run();
}
