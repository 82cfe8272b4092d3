/*
 * Holds the user's graph definitions in one sorted list and moves them between memory and the
 * graph file. LoadGraphDefs tells the file's version by its header, reads the definitions one by
 * one through ReadGraphDef and inserts them; SaveGraphDefs writes the list back in the newest form
 * while its Changed flag is set. Both work on the global GraphDefs, and loading notes the folder
 * in gLoadedFrom, which decides where saving writes, so loading has to come first. The rest serves
 * a single definition: default settings, deep copies, and export options derived from the chart
 * style.
 */
#include "accwindows/GraphDefs.h"

#include <algorithm>
#include <cstring>

#include "accounting/ZofList.h"
#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/PendingWarnings.h"
#include "core/TBufferedFile.h"
#include "core/TDataStream.h"
#include "core/Text1251.h"
#include "core/UiText.h"

using trw::UiText;

TGraphDefList* GraphDefs = nullptr;

namespace {

constexpr uint16_t kGraphsKindText = 14721;
std::string gLoadedFrom;  // the folder the file was read from

const char* const kAppNames[] = {"DEFAULT", "EXCEL", "WORD", "OPENOFFICE CALC", "OPENOFFICE WRITER"};

bool ReadText(TDataStream& s, std::string& out) {
  PStr t;
  if (!StreamReadPStrDos(s, t.b, 255)) return false;
  out.assign(t.View());
  return s.Status == 0;
}

// Cut to 255 characters, the most a length byte can state.
bool WriteText(TDataStream& s, const std::string& text) { return StreamWritePStrDos(s, PStr(text.substr(0, 255)).b); }

// Reads and discards in pieces of up to 64 bytes, so 100 takes 64 and then 36; zero or less reads
// nothing.
void Skip(TDataStream& s, int n) {
  uint8_t b[64];
  while (n > 0 && s.Status == 0) {
    int k = std::min(n, 64);
    s.Read(b, uint16_t(k));
    n -= k;
  }
}

// Appends to def.Elements, which the caller has emptied. A failure leaves the elements read so far
// in def.
bool ReadElements(TDataStream& s, int version, TGraphDef& def) {
  if (version < 31) Skip(s, 2);
  // Signed on purpose: a damaged count such as 0xFFFF becomes -1 and is refused below instead of
  // starting a long loop.
  int16_t count = int16_t(StreamReadU16(s));
  if (version < 31) Skip(s, 4);
  if (s.Status != 0 || count < 0) return false;
  for (int i = 0; i < count; ++i) {
    if (version < 31) Skip(s, 2);
    auto e = std::make_unique<TGraphElemDef>();
    if (!ReadText(s, e->Name) || !ReadText(s, e->Formula)) return false;
    e->Inclusion = StreamReadU8(s);
    if (s.Status != 0) return false;
    def.Elements.push_back(std::move(e));
  }
  return true;
}

// The block after its size word: style, properties 4, 5, 20, 6, the export
// bytes, the reserved bytes; what the stored block lacks stays as it was.
void ReadSettingsBlock(TDataStream& s, uint16_t stored, TGraphSettings& g) {
  uint8_t b[44] = {};
  // The stored size counts its own two bytes. A size of 50 leaves 48, of which 44 are used and 4
  // skipped, so the stream ends up at the next graph.
  int rest = stored > 2 ? stored - 2 : 0, take = std::min(rest, 44);
  if (take) s.Read(b, uint16_t(take));
  Skip(s, rest - take);
  if (s.Status != 0) return;
  auto u16 = [&](int at) { return uint16_t(b[at] | b[at + 1] << 8); };
  // A field is taken only when the block reaches its last byte: a stored size of 12 gives take 10,
  // which sets everything up to Prop20 and leaves Prop6 at its default.
  if (take >= 4) g.Style = uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
  if (take >= 6) g.Prop4 = u16(4);
  if (take >= 8) g.Prop5 = u16(6);
  if (take >= 10) g.Prop20 = u16(8);
  if (take >= 12) g.Prop6 = u16(10);
  uint8_t* bytes[] = {&g.ExportTarget, &g.ExportType, &g.ExportFlags, &g.AxisX, &g.AxisY};
  for (int i = 0; i < 5; ++i)
    if (take >= 13 + i) *bytes[i] = b[12 + i];
  // At most 44 - 17 = 27 bytes, exactly the length of Reserved.
  if (take > 17) std::memcpy(g.Reserved, b + 17, size_t(take - 17));
  g.Size = 46;
}

}  // namespace

// The names start at target 1, so 2 gives "EXCEL"; the own window, 0, falls to "DEFAULT" as well.
const char* GraphExportAppName(int target) { return target >= 1 && target <= 5 ? kAppNames[target - 1] : "DEFAULT"; }

//--- Definitions

TGraphDef::TGraphDef(const std::string& name, bool diagram, bool byFormulas)
    : Name(name), Diagram(diagram ? 1 : 0), ByFormulas(byFormulas ? 1 : 0) {
  SetDefaults();
}

void TGraphDef::SetDefaults() {
  Settings = TGraphSettings{};
  // Needs Diagram set beforehand. A diagram gets 0x1d502 and a graph 0x1d401; the low byte, 2 or
  // 1, is what DeriveExportOptions chooses the type by.
  Settings.Style = (Diagram ? 258u : 1u) + kGraphStyleBase;
}

std::unique_ptr<TGraphDef> TGraphDef::Copy() const {
  auto copy = std::make_unique<TGraphDef>();
  copy->Assign(*this);
  return copy;
}

void TGraphDef::Assign(const TGraphDef& from) {
  // Without this, clearing Elements below would destroy the source's own elements.
  if (&from == this) return;
  Name = from.Name;
  From = from.From;
  To = from.To;
  Diagram = from.Diagram;
  ByFormulas = from.ByFormulas;
  Detail = from.Detail;
  Settings = from.Settings;
  Elements.clear();
  for (auto& e : from.Elements) {
    auto c = std::make_unique<TGraphElemDef>();
    c->Name = e->Name;
    c->Formula = e->Formula;
    c->Inclusion = e->Inclusion;
    Elements.push_back(std::move(c));
  }
}

// Options are derived only on leaving the own window (0). A change from one office target to
// another keeps them, while going back to 0 and out again derives them anew.
void TGraphDef::SetExportTarget(uint8_t target) {
  bool derive = Settings.ExportTarget == 0 && target != 0;
  Settings.ExportTarget = target;
  if (derive) DeriveExportOptions();
}

// The office chart closest to the chart style the user chose in the chart.
void TGraphDef::DeriveExportOptions() {
  if (Settings.ExportTarget == 0) return;
  uint32_t style = Settings.Style;
  uint8_t low = uint8_t(style), second = uint8_t(style >> 8), third = uint8_t(style >> 16),
          fourth = uint8_t(style >> 24);
  // Traced for the default diagram style 0x1d502: low byte 2 gives type 0, and the second byte
  // 0xd5 has bits 0x40, 0x01 and 0x10, so flags become 0x80 | 0x01 | 0x08 = 0x89.
  uint8_t type = 5, flags = 0;
  switch (low) {
    case 1: case 3: type = 5; flags = 0x04; break;
    case 2: type = 0; break;
    case 4: type = 5; flags = 0x80; break;
    case 5: type = 1; break;
    case 6: type = 3; break;
    case 8: type = 2; break;
    default: type = 5;
  }
  if (second & 0x40) flags |= 0x80;
  if (second & 0x01) flags |= 0x01;
  if (second & 0x10) flags |= 0x08;
  // Type 1 gets one of the two bits in either case; the other types get 0x20 only when the style
  // asks for it.
  if (type == 1) flags |= (fourth & 0x08) ? 0x20 : 0x40;
  else if (third & 0x20) flags |= 0x20;
  Settings.ExportType = type;
  Settings.ExportFlags = flags;
  Settings.AxisX = (Settings.Prop5 & 0x02) ? 1 : 0;
  Settings.AxisY = (Settings.Prop5 & 0x01) ? 1 : 0;
}

//--- The list

TGraphDefList::~TGraphDefList() {
  FreeAll();
  // Removed definitions are no longer in the list, so they have to be deleted separately.
  for (TGraphDef* d : removed_) delete d;
}

int TGraphDefList::Compare(const void* a, const void* b) {
  // Items travel as TBaseObj pointers behind void, so the cast goes back through TBaseObj;
  // insertions cast the same way.
  auto* x = static_cast<const TGraphDef*>(static_cast<const TBaseObj*>(a));
  auto* y = static_cast<const TGraphDef*>(static_cast<const TBaseObj*>(b));
  int c = std::memcmp(x->Name.data(), y->Name.data(), std::min(x->Name.size(), y->Name.size()));
  if (c) return c < 0 ? -1 : 1;
  // With equal leading bytes the shorter name comes first: "AB" before "ABC".
  return x->Name.size() < y->Name.size() ? -1 : x->Name.size() > y->Name.size() ? 1 : 0;
}

// Compares addresses only and does not read def, so a pointer to a definition that is gone can be
// tested too.
bool TGraphDefList::Holds(const TGraphDef* def) {
  for (int32_t i = 0; i < Count; ++i)
    if (Def(i) == def) return true;
  return false;
}

// The check also keeps a definition from entering removed_ twice, which would delete it twice at
// the end. Changed is left to the caller.
void TGraphDefList::Remove(TGraphDef* def) {
  if (!Holds(def)) return;
  Delete(static_cast<TBaseObj*>(def));
  removed_.push_back(def);
}

// Calling this before LoadGraphDefs keeps the file from being read, since loading stops when a
// list exists.
TGraphDefList* EnsureGraphDefs() {
  if (!GraphDefs) GraphDefs = new TGraphDefList;
  return GraphDefs;
}

void FreeGraphDefs() {
  delete GraphDefs;
  GraphDefs = nullptr;
}

//--- The file

std::string GraphFileHeader(int version) {
  // "Тарвель " and " Графики" in 866, whatever the conversion switch says.
  static const char tarvel[] = "\x92\xa0\xe0\xa2\xa5\xab\xec ", graphs[] = " \x83\xe0\xa0\xe4\xa8\xaa\xa8\r\n";
  const char* v = version == 15 ? "1.5" : version == 30 ? "3.0" : "3.1";
  return std::string(tarvel) + v + graphs;
}

bool ReadGraphDef(TDataStream& s, int version, TGraphDef& def) {
  def.Elements.clear();
  if (version == 15) {
    Skip(s, 2);
    if (!ReadText(s, def.Name) || !ReadElements(s, version, def) || !ReadText(s, def.From) || !ReadText(s, def.To))
      return false;
    uint8_t kind = StreamReadU8(s);
    def.Detail = StreamReadU8(s);
    if (s.Status != 0) return false;
    def.Diagram = kind == 2 || kind == 3;
    def.ByFormulas = kind == 1;
    def.SetDefaults();
    // Replaces the style SetDefaults chose, because the old kinds 2 and 3 are both diagrams but
    // start from different styles.
    def.Settings.Style = (kind == 2 ? 258u : kind == 3 ? 261u : 1u) + kGraphStyleBase;
    return true;
  }
  if (!ReadText(s, def.Name) || !ReadElements(s, version, def) || !ReadText(s, def.From) || !ReadText(s, def.To))
    return false;
  def.Diagram = StreamReadU8(s);
  def.ByFormulas = StreamReadU8(s);
  def.Detail = StreamReadU8(s);
  uint16_t size = StreamReadU16(s);
  if (s.Status != 0) return false;
  // Has to come after Diagram is read and before the block, so that a short block keeps the
  // defaults of the right kind.
  def.SetDefaults();
  ReadSettingsBlock(s, size, def.Settings);
  return s.Status == 0;
}

bool WriteGraphDef(TDataStream& s, const TGraphDef& def) {
  if (!WriteText(s, def.Name)) return false;
  StreamWriteU16(s, uint16_t(def.Elements.size()));
  for (auto& e : def.Elements) {
    if (!WriteText(s, e->Name) || !WriteText(s, e->Formula)) return false;
    StreamWriteU8(s, e->Inclusion);
  }
  if (!WriteText(s, def.From) || !WriteText(s, def.To)) return false;
  StreamWriteU8(s, def.Diagram);
  StreamWriteU8(s, def.ByFormulas);
  StreamWriteU8(s, def.Detail);
  const TGraphSettings& g = def.Settings;
  // The full block, this word included: 2 + 4 + 4 * 2 + 5 + 27 = 46 bytes.
  StreamWriteU16(s, 46);
  StreamWriteU32(s, g.Style);
  for (uint16_t v : {g.Prop4, g.Prop5, g.Prop20, g.Prop6}) StreamWriteU16(s, v);
  for (uint8_t v : {g.ExportTarget, g.ExportType, g.ExportFlags, g.AxisX, g.AxisY}) StreamWriteU8(s, v);
  s.Write(g.Reserved, sizeof g.Reserved);
  return s.Status == 0;
}

void LoadGraphDefs(int) {
  if (GraphDefs) return;
  std::string path;
  if (!FindInProgramPath("TRW.GRF", &path) && !FindInProgramPath("TR.GRF", &path)) {
    WarnMissingFile(kGraphsKindText);
    return;
  }
  TBufferedFile* file = TBufferedFile::Create(path, fmRead);
  if (!file) return;
  gLoadedFrom = DirPart(ExpandPath(path));
  PStr header;
  int version = 0;
  if (StreamReadPStr(*file, header.b, 255))
    for (int v : {15, 30, 31})
      if (header.View() == GraphFileHeader(v)) version = v;
  if (version) {
    EnsureGraphDefs();
    int16_t count = int16_t(version == 15 ? (Skip(*file, 2), StreamReadU16(*file)) : StreamReadU16(*file));
    if (version == 15) Skip(*file, 4);
    int read = 0;
    // A negative count runs no pass and gives no warning. If the fourth of 10 graphs is damaged,
    // read stays 3 and the warning reports 7.
    for (; file->Status == 0 && read < count; ++read) {
      auto def = std::make_unique<TGraphDef>();
      if (!ReadGraphDef(*file, version, *def)) break;
      // Ownership passes to the list only when the insertion succeeds; otherwise the definition is
      // freed here.
      if (GraphDefs->Insert(static_cast<TBaseObj*>(def.get()))) def.release();
    }
    if (read < count) {
      char text[300];
      std::snprintf(text, sizeof text, "Файл %s прочитан не весь: не загружено графиков - %d"_ru,
                    file->FullName().c_str(), count - read);
      AddPendingWarning(PStr(std::string(text).substr(0, 255)).b);
    }
    GraphDefs->Changed = false;
  }
  delete file;
}

bool SaveGraphDefs() {
  if (!GraphDefs || !GraphDefs->Changed) return true;
  std::string target = JoinDirFile(gLoadedFrom.empty() ? ExpandPath(".") : gLoadedFrom, "TRW.GRF");
  TBufferedFile* file = TBufferedFile::Create(target, fmCreate);
  if (!file) return false;
  // Written without the DOS conversion, as the header's bytes are already in 866.
  StreamWritePStr(*file, PStr(GraphFileHeader(31)).b);
  StreamWriteU16(*file, uint16_t(GraphDefs->Count));
  bool ok = file->Status == 0;
  for (int32_t i = 0; ok && i < GraphDefs->Count; ++i) ok = WriteGraphDef(*file, *GraphDefs->Def(i));
  ok = FinishFileKeepingBak(file, target, ok);
  // After a failure the flag stays set, so a later call tries again.
  if (ok) GraphDefs->Changed = false;
  return ok;
}
