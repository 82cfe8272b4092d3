/*
 * Holds the stored definition of an account report: its defaults, its stream form, its check, and
 * its conversion into a report definition. The configuration and form-list code reach it through
 * the makers set in SetZofFormMakers, so they handle forms as TBaseObj. Loading and checking are
 * separate steps: Load takes the values as they stand, and Check decides whether they are usable.
 * MakeScetReportDef then joins a form with the current reporting period.
 */
#include "accounting/ZofForm.h"

#include <cstring>

#include "accounting/ConfigFile.h"
#include "accounting/PlScet.h"
#include "core/PendingWarnings.h"
#include "core/TDataStream.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"

using trw::UiText;

namespace {

constexpr uint16_t kKindNames[kZofKindCount] = {14531, 14532, 14535, 14536, 14485, 14491, 15117};
constexpr uint16_t kGroupNames[kZofKindCount] = {14516, 14517, 14519, 14518, 14520, 14491, 15118};
// Sums of the zo option bits, for kinds 0 to 4; 4143 is 0x102F: zoByRows, zoBalances and all four
// debit and credit bits. ZofKindFlags gives 0 for the other kinds.
constexpr uint16_t kKindFlags[5] = {12, 3, 103, 4143, 4163};

// Strips blanks only, not tabs; a text of nothing but blanks becomes empty.
std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == s.npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// One word of an accounts text: a code of the chart's syntax, or a pattern.
bool AccountWordSound(const std::string& word) {
  if (word.size() > 50) return false;
  // The cast matters where char is signed: Cyrillic letters would be negative there and be refused
  // as control characters.
  for (char c : word)
    if (uint8_t(c) < 0x20) return false;
  // An empty word passes, so an empty accounts text and a trailing ";" are both accepted; patterns
  // skip the chart's code syntax.
  if (word.empty() || word.find('*') != word.npos || word.find('?') != word.npos) return true;
  return IsValidScetCode(PStr(word));
}

// Low byte first whatever the machine's byte order: 0x102F is stored as 2F 10. GetU16 reverses it.
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

uint16_t ZofKindFlags(int kind) { return kind >= 0 && kind < 5 ? kKindFlags[kind] : 0; }
uint16_t ZofKindNameText(int kind) { return kind >= 0 && kind < kZofKindCount ? kKindNames[kind] : 0; }
uint16_t ZofGroupNameText(int kind) { return kind >= 0 && kind < kZofKindCount ? kGroupNames[kind] : 0; }

// Kind 5 and kinds without a name text leave Name empty; the orders and Detail start inside the
// ranges Check accepts.
TZofForm::TZofForm(int kind) {
  Kind = uint8_t(kind);
  MaxCorrOrder = MaxSubOrder = 2;
  Detail = 4;
  Options = ZofKindFlags(kind);
  if (kind != 5 && ZofKindNameText(kind)) Name = PStr(UiText(ZofKindNameText(kind)));
}

bool TZofForm::WriteTo(TDataStream& stream, uint16_t) {
  // 8 bytes of settings and the 32 of Reserved fill the block exactly; a new field has to come out
  // of Reserved, or older files no longer read.
  uint8_t block[40] = {};
  PutU16(block, Options);
  PutU16(block + 2, MaxCorrOrder);
  PutU16(block + 4, MaxSubOrder);
  block[6] = Kind;
  block[7] = Detail;
  std::memcpy(block + 8, Reserved, sizeof Reserved);
  StreamWritePStrDos(stream, Name);
  StreamWritePStrDos(stream, Accounts);
  stream.Write(block, sizeof block);
  return stream.Status == 0;
}

TZofForm* TZofForm::Load(TDataStream& stream, int version) {
  auto* form = new TZofForm();
  // The texts of version 4 are taken as they are, those of other versions are converted.
  bool convert = version != 4;
  uint8_t block[40];
  bool ok = StreamReadPStrOpt(stream, form->Name.b, 255, convert) &&
            StreamReadPStrOpt(stream, form->Accounts.b, 255, convert) && StreamReadOk(stream, block, sizeof block);
  if (!ok) {
    delete form;
    return nullptr;
  }
  // No ranges are tested here, so a damaged record can still give a form; the caller owns it and
  // runs Check.
  form->Options = GetU16(block);
  form->MaxCorrOrder = GetU16(block + 2);
  form->MaxSubOrder = GetU16(block + 4);
  form->Kind = block[6];
  form->Detail = block[7];
  std::memcpy(form->Reserved, block + 8, sizeof form->Reserved);
  return form;
}

// Stops at the first failure and returns a word for the failing part.
std::string TZofForm::Check() const {
  if (Name.Len() > kZofMaxName) return "name";
  if (Accounts.Len() > kZofMaxAccounts) return "accounts";
  if (Kind >= kZofKindCount) return "kind";
  if (Detail > 7) return "detail";
  if (Options & ~zoKnownOptions) return "options";
  if (MaxCorrOrder < 1 || MaxCorrOrder > 10 || MaxSubOrder < 1 || MaxSubOrder > 10) return "orders";
  std::string_view text = Accounts.View();
  if (Trim(text) == "*") return "";
  size_t start = 0;
  for (;;) {
    size_t semi = text.find(';', start);
    // Each piece between semicolons is trimmed and tested alone: "51; 62*" gives "51" and "62*",
    // and one bad piece refuses the whole text.
    if (!AccountWordSound(Trim(text.substr(start, semi == text.npos ? text.npos : semi - start)))) return "accounts";
    if (semi == text.npos) break;
    start = semi + 1;
  }
  return "";
}

TZofForm* ZofDefaultForm(int kind) { return dynamic_cast<TZofForm*>(ConfigForm(kind)); }

void MakeScetReportDef(const TZofForm* form, TScetReportDef& def) {
  def = TScetReportDef{};
  if (!form) return;
  def.Name = PStr(form->Name.View().substr(0, kZofMaxName));
  def.Accounts = PStr(form->Accounts.View().substr(0, kZofMaxAccounts));
  // Copied at the time of the call: a definition already made does not follow a later change of
  // the reporting period.
  def.PeriodStart = SettingsWord(ReportingBlock, kReportPeriodStartByte);
  def.PeriodEnd = SettingsWord(ReportingBlock, kReportPeriodEndByte);
  def.Options = form->Options;
  // Orders count from 1, levels from 0: order 2 gives level 1. An order of 0 stays 0 instead of
  // wrapping round to 65535.
  def.CorrLevel = uint16_t(form->MaxCorrOrder > 0 ? form->MaxCorrOrder - 1 : 0);
  def.SubLevel = uint16_t(form->MaxSubOrder > 0 ? form->MaxSubOrder - 1 : 0);
  def.Kind = form->Kind;
  def.Detail = form->Detail;
  def.NamesMode = uint8_t(SettingsWord(ReportingBlock, kReportFlagsByte) & 3);
}

void ZofFormCaption(const unsigned char* name, const unsigned char* accounts, PStr& text) {
  // Byte 0 of each argument is its length and the text starts at byte 1.
  std::string s = std::string(reinterpret_cast<const char*>(name + 1), name[0]) + " (" + UiText(14534) + " " +
                  std::string(reinterpret_cast<const char*>(accounts + 1), accounts[0]) + ")";
  // A length byte holds at most 255, so a longer caption loses its end, the closing bracket first.
  text = PStr(s.substr(0, 255));
}

void SetZofFormMakers(TConfigObjectMakers& m) {
  m.NewForm = [](int kind) -> TBaseObj* { return new TZofForm(kind < 0 || kind > 5 ? 5 : kind); };
  m.LoadForm = [](TDataStream& s, int version) -> TBaseObj* { return TZofForm::Load(s, version); };
  m.CheckForm = [](TBaseObj* f) {
    auto* form = dynamic_cast<TZofForm*>(f);
    if (!form) return false;
    if (form->Check().empty()) return true;
    // A broken form is named and left out; the other forms still load.
    char text[256];
    // The name is cut to 120 characters so that the message fits the buffer; the explicit length
    // also means no terminating zero is needed.
    std::snprintf(text, sizeof text, "Форма отчета \"%.*s\" испорчена и не загружена"_ru,
                  std::min(form->Name.Len(), 120), form->Name.Chars());
    PStr message;
    CStrToPStr(text, message);
    AddPendingWarning(message);
    return false;
  };
  m.SetOldForm = [](TBaseObj* f, int kind, const unsigned char* name, const unsigned char* accounts, uint8_t field) {
    auto* form = static_cast<TZofForm*>(f);
    // A temporary form supplies the defaults of the kind; its name is not taken over, since name
    // and accounts come from the arguments.
    TZofForm fresh(kind);
    form->Options = fresh.Options;
    form->MaxCorrOrder = fresh.MaxCorrOrder;
    form->MaxSubOrder = fresh.MaxSubOrder;
    form->Kind = fresh.Kind;
    form->Detail = fresh.Detail;
    std::memset(form->Reserved, 0, sizeof form->Reserved);
    std::memcpy(form->Name.b, name, size_t(name[0]) + 1);
    std::memcpy(form->Accounts.b, accounts, size_t(accounts[0]) + 1);
    // Has to follow the clearing of Reserved, which would wipe it.
    form->Reserved[0] = field;
  };
  m.CompareForms = [](TBaseObj* a, TBaseObj* b) {
    // Names alone decide, byte by byte, so case matters and forms of different kinds can compare
    // equal.
    return static_cast<TZofForm*>(a)->Name.View().compare(static_cast<TZofForm*>(b)->Name.View());
  };
}
