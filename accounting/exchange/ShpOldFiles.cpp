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
#include <unordered_map>
#include <vector>

#include "accounting/AcctTexts.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/TTableCacheGuard.h"
#include "accounting/Turnovers.h"
#include "accounting/exchange/DbfExchange.h"
#include "accounting/exchange/ExchangeOptions.h"
#include "accounting/exchange/Merge.h"
#include "accounting/exchange/ShpFiles.h"
#include "accounting/exchange/ShpReader.h"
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

// Marks an entry side whose account was not written. WriteSubtree refuses to go past number
// 65,534, so no account's place is ever this value.
constexpr uint16_t kNoIndex = 0xFFFF;
constexpr DayNum kLastValidDay = 65378;
constexpr int kMaxLevels = 26;  // a code of 50 characters has at most 26 levels

// The pair of dates of the last old-format file read in this run.
DayNum gOldDates[2] = {0, 0};

// Text and arguments go through PStr, whose length is a single byte, so one message carries at
// most 255 characters.
std::string Fill(uint16_t textId, const std::string& a, const std::string& b = std::string()) {
  PStr out;
  FormatPStr2(PStr(trw::UiText(textId)), PStr(a), PStr(b), out);
  return std::string(out.View());
}

std::string Str(const PStr& p) { return std::string(p.View()); }

// One account of the file with its opening balance. The flags here serve the reading alone and are
// separate from the Flags of the record.
struct TFileAccount {
  std::unique_ptr<TScetRec> account;
  TOstValues balance;
  uint8_t flags = 0;  // 0x01 has sub-accounts, 0x02 keeps quantities
};

}  // namespace

// Reads the whole file into memory first; only a file read to its end (or as
// far as the tolerant reading gets) is stored.
class TOldLoader {
 public:
  TOldLoader(TPlScetTable* chart, THozOpTable* ops, const std::string& name, bool damaged, bool replace)
      : chart_(chart), ops_(ops), name_(name), damaged_(damaged), replace_(replace) {}
  ~TOldLoader() { delete file_; }
  // 0 read, 1 failed, 2 not a file of these versions.
  int Read();
  // Needs a Read that answered 0, and runs inside the load's transaction; after a false the caller
  // has to roll back.
  bool Store();
  // Asks where the entries on accounts with sub-accounts (or unknown ones)
  // go and moves them there; false when the user ended the review.
  bool Review();
  std::vector<std::string> notices;  // error boxes the storing had to show
  std::string refusal;               // why the write refused an operation

 private:
  // ReadLevel follows the counts of the tree, while ReadChartTolerant goes by the codes; both put
  // accounts into accounts_ through Keep.
  bool ReadLevel(uint16_t count, int depth, trw::TDbWaitWindow* wait);
  bool ReadChartTolerant(uint16_t top, trw::TDbWaitWindow* wait);
  bool ReadAccount(TFileAccount& out);
  bool ReadOps();
  bool ReadOp(int32_t number, bool lookAhead, std::unique_ptr<THozOpRec>* out);
  bool ReadEntry(int32_t opNumber, int32_t entryNumber, bool invert, PStr& lastDebit, PStr& lastCredit,
                 std::unique_ptr<TProvRec>& out, bool ask);
  bool ResolveSides(int32_t opNumber, int32_t entryNumber, uint16_t debit, uint16_t credit, TProvRec* entry,
                    bool& quantity, PStr& lastDebit, PStr& lastCredit, bool ask);
  const TFileAccount* Find(const PStr& code) const;
  bool OldVersion() const { return version_ == TShpVersion::V10 || version_ == TShpVersion::V107; }
  // A short string in 866 (with the conversion on), kept up to keep characters.
  bool Text(PStr& out, int keep, int max = 255) {
    if (!in_->Text(out, max, DosConvSwitch)) return false;
    // The cut comes after the whole text has been read, so a long text is shortened without
    // shifting where the next field starts.
    if (out.b[0] > keep) out.b[0] = static_cast<unsigned char>(keep);
    return true;
  }

  TPlScetTable* chart_;
  THozOpTable* ops_;
  std::string name_;
  bool damaged_;
  bool replace_;
  TBufferedFile* file_ = nullptr;
  std::unique_ptr<TShpReader> in_;
  TShpVersion version_ = TShpVersion::None;
  DayNum dates_[2] = {0, 0};
  // In file order: place n of an entry is accounts_[n - 1]. Sorting this vector or dropping a
  // repeated code from it would point entries at wrong accounts.
  std::vector<TFileAccount> accounts_;
  // The first account of each code, by its place in accounts_: every entry
  // of an old file looks its accounts up by code.
  std::unordered_map<std::string, size_t> byCode_;
  void Keep(TFileAccount&& a) {
    // The size before the push is the place of the new account. emplace leaves an existing key
    // alone, so a repeated code still leads to its first account, while the repeat keeps its own
    // place for the entries that name it.
    byCode_.emplace(std::string(a.account->Code.View()), accounts_.size());
    accounts_.push_back(std::move(a));
  }
  std::vector<std::unique_ptr<THozOpRec>> ops_read_;
  // opCount_ and opsRead_ are members because the look-ahead in ReadOp must know whether another
  // operation follows the current one.
  uint16_t opCount_ = 0;
  int32_t opsRead_ = 0;
};

int TOldLoader::Read() {
  file_ = TBufferedFile::Create(name_, fmRead, 0x8000);
  if (!file_) return 1;
  in_ = std::make_unique<TShpReader>(file_);
  version_ = ReadShpHeader(*file_);
  // The answer 2 differs from 1 in TOldShpFile::Read: a foreign file is refused at once, while a
  // failed one may be tried again tolerantly.
  if (version_ != TShpVersion::V10 && version_ != TShpVersion::V107 && version_ != TShpVersion::V20) {
    ShowErrorBox(nullptr, Fill(14351, name_));
    return 2;
  }
  dates_[0] = in_->U16();
  dates_[1] = in_->U16();
  uint16_t top = in_->U16();
  if (!in_->Ok()) return 1;
  {
    trw::TDbWaitWindow wait(top, 14352, 0);
    if (damaged_) {
      if (!ReadChartTolerant(top, &wait)) return 1;
    } else {
      // Every account record takes at least 13 bytes.
      if (!in_->Need(int64_t(top) * 13) || !ReadLevel(top, 0, &wait)) return 1;
    }
  }
  // Without a journal the reading ends after the chart, so damage in the operations goes unnoticed
  // then.
  if (ops_) {
    // The account pair question knows the chart the load leaves.
    TLoadChartScope scope(
        [this](const PStr& code, bool& quantity) {
          const TFileAccount* a = Find(code);
          if (a) quantity = (a->flags & 0x02) != 0;
          return a != nullptr;
        },
        !replace_);
    if (!ReadOps()) return 1;
  }
  return in_->Ok() ? 0 : 1;
}

// Reads depth first and keeps a parent before its sub-accounts, the order in which WriteSubtree
// numbers them: A with sub-accounts B and C, followed by D, become places 1, 2, 3 and 4.
bool TOldLoader::ReadLevel(uint16_t count, int depth, trw::TDbWaitWindow* wait) {
  // A damaged file could otherwise nest without end. The check also meets the call with count 0
  // that follows an account without sub-accounts: at depth 25 that call has depth 26 and passes,
  // so 26 levels (depths 0 to 25) can be read.
  if (depth > kMaxLevels) {
    in_->Fail();
    return false;
  }
  for (uint16_t i = 0; i < count; ++i) {
    TFileAccount a;
    if (!ReadAccount(a)) return false;
    uint16_t subs = in_->U16();
    // The shortest record is one of 2.0: two length bytes, one flags byte, an 8-byte sum and the
    // 2-byte count of sub-accounts make 13.
    if (!in_->Ok() || !in_->Need(int64_t(subs) * 13)) return false;
    // ReadAccount has cleared the stored group mark; the count found in the tree decides it anew.
    if (subs) {
      a.flags |= 0x01;
      a.account->Flags |= sfGroup;
    }
    Keep(std::move(a));
    // The wait window was sized by the top-level accounts, so the deeper levels do not step it.
    if (!ReadLevel(subs, depth + 1, nullptr)) return false;
    if (wait) wait->Step(i + 1);
  }
  return true;
}

// The tree's counts are not trusted: accounts are read one after another while
// they fit the top-level accounts the file announced.
bool TOldLoader::ReadChartTolerant(uint16_t top, trw::TDbWaitWindow* wait) {
  int32_t topRead = 0;
  PStr lastTop;
  in_->quiet = true;
  for (;;) {
    // Every record is read on trial. One that cannot be read or does not fit is given back by
    // rewinding here, and ReadOps then looks for the count of operations at this position.
    const int32_t start = in_->Pos();
    TFileAccount a;
    bool read = ReadAccount(a);
    uint16_t subs = read ? in_->U16() : 0;
    if (!read || !in_->Ok()) {
      in_->Rewind(start);
      break;
    }
    const PStr& code = a.account->Code;
    bool fits = true;
    if (ScetCodeLevels(code) == 0) {
      // A top-level code over 3 characters, or one beyond the announced number, may really be
      // bytes of the operations, so the user decides. With 40 announced, a 4-character code asks
      // even as the twelfth, and the 41st asks whatever its length.
      bool doubtful = (code.Len() > 3 && topRead < top) || topRead >= top;
      if (doubtful) {
        in_->quiet = false;
        fits = AskYesNo(nullptr, Fill(14727, Str(code)), kMbConfirm);
        in_->quiet = true;
      }
      if (fits) {
        lastTop = code;
        ++topRead;
        if (wait) wait->Step(topRead);
      }
    } else {
      // A sub-account fits only below the top-level account accepted last; a different head is
      // taken as the end of the chart. Without any top-level account so far nothing can fit.
      PStr head;
      ScetCodeAtLevel(code, 0, head);
      fits = topRead > 0 && head == lastTop;
    }
    if (!fits) {
      in_->Rewind(start);
      break;
    }
    // The count serves only for the group mark here; it does not say how many records are read
    // next.
    if (subs) {
      a.flags |= 0x01;
      a.account->Flags |= sfGroup;
    }
    Keep(std::move(a));
  }
  in_->quiet = false;
  // Even an empty chart answers true. Whether the position found makes sense shows when ReadOps
  // reads on from it.
  return true;
}

// In 2.0 the unit and the quantity are stored only for accounts that keep quantities. The older
// versions store a unit and two 8-byte fields for every account, and the quantity flag decides
// what those fields mean.
bool TOldLoader::ReadAccount(TFileAccount& out) {
  PStr name, code, unit;
  if (!Text(name, 200) || !Text(code, 50)) return false;
  uint16_t flags = 0;
  Kopecks sum = 0;
  double qty = 0, price = 0;
  uint8_t priceKind = 0;
  if (version_ == TShpVersion::V20) {
    flags = in_->U8();
    sum = in_->I64();
    if (flags & sfQuantity) {
      in_->Unit(unit, DosConvSwitch);
      qty = in_->F64();
    }
  } else {
    if (version_ == TShpVersion::V10) {
      uint8_t side = in_->U8();
      // The side byte of 1.0 is turned into the two low flag bits: 0, 1 and 2 become 1, 2 and 3,
      // and any other value leaves both clear.
      flags = side == 0 ? 1 : side == 1 ? 2 : side == 2 ? 3 : 0;
      if (in_->U8()) flags |= sfQuantity;
    } else {
      flags = in_->U8();
    }
    in_->Unit(unit, DosConvSwitch);
    int64_t hundredths = in_->I64();
    int64_t balance = in_->I64();
    if (flags & sfQuantity) {
      priceKind = 1;
      // The first field is a price in hundredths: 1250 gives 12.50.
      price = hundredths * 0.01;
      // For a quantity account the second field holds the bits of a double, not a number of
      // kopecks, so the bytes are copied and not converted. NaN and infinity become 0 before the
      // sum is worked out from them.
      memcpy(&qty, &balance, sizeof qty);
      if (!std::isfinite(qty)) qty = 0;
      sum = SumFromQtyPrice(qty, price);
    } else {
      sum = balance;
      // The unit had to be read to reach the fields behind it, but an account without quantities
      // does not keep it.
      unit = PStr();
    }
  }
  if (!in_->Ok()) return false;
  // Neither mark is taken from the file: the group mark follows from the sub-accounts read, and
  // the pricing is held in PriceKind.
  flags &= static_cast<uint16_t>(~(sfGroup | sfFixedPriceX));
  // A code may be corrected without harm to the entries, since they name accounts by place. One
  // that is still invalid after the correction fails the reader: the strict reading ends, and the
  // tolerant one takes the record as the end of the chart.
  PStr corrected = code;
  bool changed = NormalizeScetCode(corrected);
  if (!IsValidScetCode(corrected)) {
    in_->Fail();
    return false;
  }
  if (changed && !in_->quiet) ShowInfoBox(nullptr, Fill(14367, Str(code), Str(corrected)));
  out.account.reset(NewScetRec(corrected, flags, name));
  if (!out.account) return false;
  out.account->Unit = unit;
  out.account->PriceKind = priceKind;
  out.account->FixedPrice = price;
  out.balance = TOstValues{sum, qty};
  out.flags = (flags & sfQuantity) ? 0x02 : 0;
  return true;
}

// The pointer leads into accounts_ and holds only until the next Keep, which may move the vector.
// The entries are read after the chart is complete.
const TFileAccount* TOldLoader::Find(const PStr& code) const {
  auto it = byCode_.find(std::string(code.View()));
  return it == byCode_.end() ? nullptr : &accounts_[it->second];
}

bool TOldLoader::ResolveSides(int32_t opNumber, int32_t entryNumber, uint16_t debit, uint16_t credit,
                              TProvRec* entry, bool& quantity, PStr& lastDebit, PStr& lastCredit, bool ask) {
  const TFileAccount* sides[2] = {nullptr, nullptr};
  const uint16_t idx[2] = {debit, credit};
  // Places count from 1. A 0 or a place past the accounts read leaves the side without an account
  // and its code empty.
  for (int k = 0; k < 2; ++k)
    if (idx[k] >= 1 && idx[k] <= accounts_.size()) sides[k] = &accounts_[idx[k] - 1];
  entry->Debit = sides[0] ? sides[0]->account->Code : PStr();
  entry->Credit = sides[1] ? sides[1]->account->Code : PStr();
  // One side that keeps quantities is enough. WriteOp uses the same rule to decide whether a
  // quantity follows the sum, so the two must change together.
  for (const TFileAccount* s : sides)
    if (s && (s->flags & 0x02)) quantity = true;
  if (sides[0] && sides[1]) return true;
  // Without ask an unknown account is simply a failure, which the look-ahead takes as a sign that
  // it stands at the wrong byte. Otherwise the user first agrees to go on and then names the
  // accounts; a refusal at either step ends the reading.
  if (!ask || !AskYesNo(nullptr, Fill(14350, name_), 0)) return false;
  std::string caption = Fill(14366, std::to_string(opNumber), std::to_string(entryNumber));
  return AskEntryScets(caption, entry->Debit, entry->Credit, quantity, lastDebit, lastCredit) == 0;
}

// One entry; invert reads a 2.0 entry with the other quantity rule.
bool TOldLoader::ReadEntry(int32_t opNumber, int32_t entryNumber, bool invert, PStr& lastDebit, PStr& lastCredit,
                           std::unique_ptr<TProvRec>& out, bool ask) {
  // Each initialiser is complete before the next begins, so the debit is read first. As two
  // arguments of one call the reads would have no fixed order.
  uint16_t debit = in_->U16(), credit = in_->U16();
  int64_t amount = in_->I64();
  if (!in_->Ok()) return false;
  out.reset(NewProvRec());
  if (!out) return false;
  TProvRec* entry = out.get();
  bool quantity = false;
  if (!ResolveSides(opNumber, entryNumber, debit, credit, entry, quantity, lastDebit, lastCredit, ask)) return false;
  if (version_ == TShpVersion::V20) {
    entry->Sum = amount;
    // A 2.0 entry takes 12 bytes, or 20 when a quantity follows. With invert the choice is turned
    // round: an entry on a quantity account is read as 12 bytes, one on other accounts as 20.
    if (quantity != invert) entry->Qty = in_->F64();
  } else {
    // Looked up by code and not by place, because the codes may come from the user's answer in
    // ResolveSides.
    const TFileAccount* d = Find(entry->Debit);
    const TFileAccount* c = Find(entry->Credit);
    double price = 0;
    bool fixed = false;
    // Only when both accounts are in the file's chart can a fixed price be found; otherwise the
    // amount is taken as a sum.
    if (d && c) {
      PStr unit, code;
      GetProvQtyInfo(d->account.get(), c->account.get(), unit, price, fixed, code);
    }
    if (fixed) {
      // At a fixed price the 8 bytes are the bits of a quantity, and the sum is worked out from
      // it.
      memcpy(&entry->Qty, &amount, sizeof entry->Qty);
      if (!std::isfinite(entry->Qty)) entry->Qty = 0;
      entry->Sum = SumFromQtyPrice(entry->Qty, price);
    } else {
      entry->Sum = amount;
    }
  }
  return in_->Ok();
}

// One operation; with lookAhead (the tolerant reading of 2.0) each entry is
// checked by reading on, and read again with the other quantity rule when the
// reading on fails.
bool TOldLoader::ReadOp(int32_t number, bool lookAhead, std::unique_ptr<THozOpRec>* out) {
  // Today's date only fills the new record until the date of the file replaces it below.
  std::unique_ptr<THozOpRec> op(NewHozOpRec(TodayDayNum()));
  if (!op) return false;
  PStr comment;
  if (version_ == TShpVersion::V10) {
    PStr second;
    if (!Text(comment, 50) || !Text(second, 50)) return false;
    // 1.0 has two text fields of up to 50 characters. They become one content with a carriage
    // return between them, and an empty second field adds nothing.
    if (second.Len()) comment = PStr(Str(comment) + "\r" + Str(second));
  } else if (!Text(comment, 255)) {
    return false;
  }
  if (comment.Len()) SetHeapPStr(op->Content, comment);
  // The journal keeps every operation's identifier unique; these files carry none.
  if (!AssignHozOpUuid(op.get())) return false;
  op->Date = in_->U16();
  if (!in_->Ok() || op->Date > kLastValidDay) {
    // The date itself was read without error, so the reader has to be failed by hand for its state
    // to agree with the answer.
    if (in_->Ok()) in_->Fail();
    return false;
  }
  if (version_ == TShpVersion::V20) {
    PStr document;
    if (!Text(document, kDocHeadMax, kDocHeadMax)) return false;
    SetDocumentText(op.get(), document);
    uint8_t workPlace = in_->U8();
    // A stored 0 leaves the work place that the new record came with.
    if (workPlace) op->WorkPlace = workPlace;
  }
  uint16_t count = in_->U16();
  // An entry takes at least 12 bytes: two 2-byte places and an 8-byte amount. A wild count is thus
  // refused before the loop starts.
  if (!in_->Need(int64_t(count) * 12)) return false;
  const bool ask = out != nullptr;  // a look-ahead asks nothing
  PStr lastDebit, lastCredit;
  for (uint16_t i = 0; i < count; ++i) {
    const int32_t start = in_->Pos();
    std::unique_ptr<TProvRec> entry;
    if (!ReadEntry(number, i + 1, false, lastDebit, lastCredit, entry, ask)) return false;
    // Whether the quantity was read rightly shows only in what follows. If 8 bytes too many or too
    // few were taken, the next record begins in the wrong place and will usually not read as an
    // entry on two known accounts, or as a whole operation.
    if (lookAhead && version_ == TShpVersion::V20) {
      const int32_t after = in_->Pos();
      const bool wasQuiet = in_->quiet;
      in_->quiet = true;
      bool ahead = true;
      // Inside an operation the next entry is tried, and after its last entry the whole next
      // operation. The very last entry of the file has nothing behind it, so its first reading
      // stands.
      if (i + 1 < count) {
        std::unique_ptr<TProvRec> next;
        // Codes of their own, so that the trial leaves the accounts remembered for the user's next
        // question alone.
        PStr d, c;
        ahead = ReadEntry(number, i + 2, false, d, c, next, false) && next->Debit.Len() && next->Credit.Len();
      } else if (opsRead_ + 1 < opCount_) {
        ahead = ReadOp(number + 1, false, nullptr);
      }
      in_->quiet = wasQuiet;
      if (ahead) {
        // The trial has moved the position, so it must go back even after a success, or the next
        // entry would be skipped.
        in_->Rewind(after);
      } else {
        in_->Rewind(start);
        // Reads the same bytes with the other rule and replaces the first entry. This second
        // reading is not checked by reading on.
        if (!ReadEntry(number, i + 1, true, lastDebit, lastCredit, entry, ask)) return false;
      }
    }
    op->Entries->Insert(entry.release());
  }
  // A look-ahead passes no target: the operation is dropped, and only the answer that it could be
  // read counts.
  if (out) *out = std::move(op);
  return in_->Ok();
}

bool TOldLoader::ReadOps() {
  opCount_ = in_->U16();
  // Every operation record takes at least 5 bytes.
  if (!in_->Need(int64_t(opCount_) * 5)) return false;
  trw::TDbWaitWindow wait(opCount_, 14353, 0);
  // The member itself is the loop counter, since ReadOp compares it with opCount_ while it looks
  // ahead.
  for (opsRead_ = 0; opsRead_ < opCount_; ++opsRead_) {
    std::unique_ptr<THozOpRec> op;
    if (!ReadOp(opsRead_ + 1, damaged_, &op)) return false;
    ops_read_.push_back(std::move(op));
    if (!wait.Step(opsRead_ + 1)) return false;
  }
  return in_->Ok();
}

// Works on the operations in memory, so it has to come after Read and before Store, which then
// writes the entries with their moved accounts.
bool TOldLoader::Review() {
  TLoadReviewChart chart(chart_, !replace_);
  for (const TFileAccount& a : accounts_) chart.Add(a.account->Code, (a.flags & 0x01) != 0);
  TReviewList list;
  for (size_t i = 0; i < ops_read_.size(); ++i) {
    TProvList* entries = ops_read_[i]->Entries;
    for (int32_t k = 0; entries && k < entries->Count; ++k) {
      // Notes the operation's number in the file, counted from 1 as in the questions of the
      // reading.
      list.Note(entries->Entry(k)->Debit, static_cast<int32_t>(i + 1));
      list.Note(entries->Entry(k)->Credit, static_cast<int32_t>(i + 1));
    }
  }
  TReviewMoves moves;
  if (!AskReviewMoves(chart, list.Pick(chart), moves, true)) return false;
  if (moves.empty()) return true;
  for (auto& op : ops_read_)
    for (int32_t k = 0; op->Entries && k < op->Entries->Count; ++k) ApplyReviewMoves(moves, op->Entries->Entry(k));
  return true;
}

bool TOldLoader::Store() {
  // File order puts a parent into the chart before its sub-accounts.
  for (TFileAccount& a : accounts_) {
    TScetRec* account = a.account.get();
    int answer = chart_->Insert(account);
    // The code is already in the chart: the stored account stays, and the repeated one is passed
    // over together with its opening balance. The message is only collected, because no box may
    // wait inside the transaction.
    if (answer == 2) {
      std::unique_ptr<TScetRec> stored(FindScet(account->Code));
      PStr shown;
      if (stored) GetCodeNameText(stored.get(), shown);
      notices.push_back(Fill(14368, Str(shown), Str(account->Code) + " " + Str(account->Name)));
      continue;
    }
    if (answer != 0) return false;
    // An account whose sum and quantity are both zero gets no balance row.
    if ((a.balance.Sum || a.balance.Qty) && !PutScetOst(account, a.balance, false)) return false;
  }
  {
    // Every entry's accounts are checked against the chart just stored: from a copy in memory.
    TTableCacheGuard chart(true, false);
    for (auto& op : ops_read_)
      if (AppendHozOp(ops_, op.get()) != 0) {
        refusal = HozOpWriteRefusal();
        return false;
      }
  }
  if (OldVersion()) {
    // Old files knew only fixed prices: the accounts go on at average prices.
    for (TFileAccount& a : accounts_) {
      if (!(a.flags & 0x02)) continue;
      // Read again from the database, so the update builds on the row as stored and not on the
      // file's copy. Rows with another kind of price are left alone.
      std::unique_ptr<TScetRec> account(FindScet(a.account->Code));
      if (!account || account->PriceKind != 1) continue;
      account->PriceKind = 0;
      // After a tolerant reading the price is dropped as well; after a strict one it stays in the
      // record, though no longer in force.
      if (damaged_) account->FixedPrice = 0;
      if (!chart_->Update(account.get())) return false;
    }
  }
  // Taken over only once everything was stored, so a failed Store keeps the former pair.
  // TOldWriter::Run writes these dates into the next file.
  gOldDates[0] = dates_[0];
  gOldDates[1] = dates_[1];
  return true;
}

//--- Writing

namespace {

// Writes the chart first and numbers the accounts on the way; the operations then name their
// accounts by these numbers from codes_.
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
    // Set before the question, so agreeing to go on still marks the file: FinishShpFile then keeps
    // it under a numbered name and leaves the target untouched.
    erroneous_ = true;
    return AskYesNo(nullptr, trw::UiText(14473), 1);
  }

  std::string target_;
  bool viewOnly_;
  bool erroneous_ = false;
  TBufferedFile* f_ = nullptr;
  // The number given last; the first account gets 1.
  uint16_t next_ = 0;
  std::map<std::string, std::pair<uint16_t, bool>> codes_;  // index, keeps quantities
};

bool TOldWriter::Run() {
  if (!CheckExchangeRight(false) || !PlScetDb || !HozOpDb) return false;
  // The sub-account marks are brought up to date before the chart is locked for the writing.
  InvalidateTurnoverCaches();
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
  bool ok = false;
  if (f_) {
    PStr line;
    ShpHeaderLine(TShpVersion::V20, line);
    StreamWritePStr(*f_, line);
    DayNum dates[2] = {gOldDates[0], gOldDates[1]};
    // For a view the dates come from its first and last operation. With an empty view, or for the
    // whole journal, those of the last old file read are used.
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
    // WriteOps relies on the numbers that WriteChart puts into codes_, so the order cannot be
    // turned round.
    ok = WriteChart() && WriteOps();
    // Called after a failure too, so that the temporary file is removed.
    ok = FinishShpFile(f_, target_, ok && f_->Status == 0, erroneous_);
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
        // No written account leads to one whose parent is missing, so it does not get into the
        // file and entries on it are written with kNoIndex. The user is therefore asked about
        // each.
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
  // A copy, so that cutting the name for the file does not change the account's record.
  PStr name = account->Name;
  if (!OldShpLimits(account, name)) return false;
  bool qty = (account->Flags & sfQuantity) != 0;
  // Numbered before its sub-accounts are written, as ReadLevel counts them. The quantity mark is
  // kept for WriteOp.
  codes_[Str(account->Code)] = {++next_, qty};
  TOstValues balance;
  GetScetOst(account, balance);
  Text(name);
  Text(account->Code);
  StreamWriteU8(*f_, static_cast<uint8_t>(account->Flags & 0xFF));
  f_->Write(&balance.Sum, 8);
  if (qty) {
    // The unit fills four bytes whatever its length: "kg" is stored as 2, k, g, 0, and a longer
    // unit loses everything after the third character.
    uint8_t unit[4] = {};
    unit[0] = static_cast<uint8_t>(std::min(account->Unit.Len(), 3));
    PStr converted = account->Unit;
    PStrWinToDosIf(DosConvSwitch, converted.b, 255);
    memcpy(unit + 1, converted.b + 1, unit[0]);
    f_->Write(unit, 4);
    f_->Write(&balance.Qty, 8);
  }
  std::vector<PStr> subs;
  // Sub-accounts are looked for only under this mark, so an outdated one would leave them out of
  // the file. Run recalculates the marks before it locks the chart.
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
  // The codes were collected first, so the recursion does not run inside the walk over the table.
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
    // An account without a number adds nothing to the quantity decision, as the reader cannot know
    // it either.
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
      // Read with the entries, unlike the two records that Run fetches only for their dates.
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
  // The count stands in the file before the operations and is not rewritten, so a difference makes
  // the file erroneous even when the user goes on.
  if (written != total && !AskGoOn()) return false;
  return f_->Status == 0;
}

}  // namespace

bool OldShpLimits(TScetRec* account, unsigned char* name) {
  // The name may be longer than a short string leaves beside the text.
  auto text = [](uint16_t id, std::string_view arg) {
    std::string t = trw::UiText(id);
    if (size_t at = t.find("%s"); at != std::string::npos) t.replace(at, 2, arg);
    return t;
  };
  if (account->Code.Len() > 20) {
    ShowErrorBox(nullptr, text(14971, account->Code.View()));
    return false;
  }
  // The length byte alone does the cut: a name of 64 characters gets length 50, and the rest of
  // the buffer no longer counts.
  if (name[0] > 50) {
    if (!AskYesNo(nullptr, text(14972, std::string_view(reinterpret_cast<const char*>(name + 1), name[0])), 0))
      return false;
    name[0] = 50;
  }
  return true;
}

bool WriteShpV2(const std::string& fileName, bool viewOnly) { return TOldWriter(fileName, viewOnly).Run(); }

TOldShpFile::TOldShpFile(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName, bool replace)
    : chart_(chart), ops_(ops), name_(fileName), replace_(replace) {}

// Defined here because the header only declares TOldLoader, and deleting it through unique_ptr
// needs the complete type.
TOldShpFile::~TOldShpFile() = default;

bool TOldShpFile::Read() {
  if (!chart_) return false;
  loader_ = std::make_unique<TOldLoader>(chart_, ops_, name_, false, replace_);
  int read = loader_->Read();
  if (read == 0) return true;
  // Drops the half-read accounts and operations. Without a loader Store and Review answer false,
  // and ShowNotices shows nothing.
  loader_.reset();
  // Nothing is stored yet: the tolerant reading starts afresh.
  if (read == 2 || !AskYesNo(nullptr, Fill(14726, name_), 1)) return false;
  loader_ = std::make_unique<TOldLoader>(chart_, ops_, name_, true, replace_);
  if (loader_->Read() == 0) return true;
  loader_.reset();
  return false;
}

bool TOldShpFile::Store() {
  if (!loader_) return false;
  InvalidateTurnoverCaches();
  return loader_->Store();
}

void TOldShpFile::ShowNotices() {
  if (!loader_) return;
  for (const std::string& text : loader_->notices) ShowErrorBox(nullptr, text);
  // Emptied once shown, so a second call does not repeat the boxes.
  loader_->notices.clear();
}

bool TOldShpFile::Review() { return loader_ && loader_->Review(); }

std::string TOldShpFile::Refusal() const { return loader_ ? loader_->refusal : std::string(); }
