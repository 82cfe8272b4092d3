/*
 * Turns each export request into one short visit to docbrg.dll through a single template; the
 * wrappers differ only in entry name, signature, translation flag and fallback. Those with the
 * flag set load through OexpLoadTranslated, so the translation values are in place before the
 * entry runs. Beside the calls stand helpers for building records: TOexpTexts owns copied texts,
 * and OexpFontFromLogFont writes a font record whose face name points into them. That owner must
 * therefore outlive the call that reads the record.
 */
#include "core/OfficeExport.h"

#include <cmath>
#include <cstring>

#include "core/EnvLib.h"

namespace {

// Loads the library (with the program's translation values when asked),
// calls the entry and frees it; the outside mode holds from the load to the
// free, whatever the way out.
template <class F, class Call>
int OfficeCall(const char* entry, bool translated, int fallback, Call&& call) {
  FPModeOutside();
  // The fallback stands for a missing library and a missing entry alike, so a caller cannot tell
  // the two apart.
  int result = fallback;
  if (HMODULE lib = translated ? OexpLoadTranslated() : LoadLibrarySilent("docbrg.dll")) {
    if (auto f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, entry)))) result = call(f);
    FreeLibrary(lib);
  }
  FPModeRestore();
  return result;
}

}  // namespace

// A library without the translation entry is still handed back, untranslated; two zero values
// count as no translation and are not sent.
HMODULE OexpLoadTranslated() {
  HMODULE lib = LoadLibrarySilent("docbrg.dll");
  if (!lib) return nullptr;
  int32_t a = 0, b = 0;
  EnvCustomStrTranslation(a, b);
  using Set = void(DOCBRG_CALL*)(int, int);
  auto set = reinterpret_cast<Set>(reinterpret_cast<void*>(GetProcAddress(lib, "oexp_SetCustomTranslation")));
  if ((a || b) && set) set(a, b);
  return lib;
}

int OexpDetectApp(const char* app) {
  using F = int(DOCBRG_CALL*)(const char*);
  return OfficeCall<F>("oexp_DetectAppA", false, -1, [&](F f) { return f(app); });
}

int OexpTaskTypeFromString(const char* task) {
  using F = int(DOCBRG_CALL*)(const char*);
  return OfficeCall<F>("oexp_StringToTaskTypeA", false, 0, [&](F f) { return f(task); });
}

int OexpRevealDefaultApp(int taskType, const char* text, char* out, int* size) {
  using F = int(DOCBRG_CALL*)(int, const char*, char*, int*);
  return OfficeCall<F>("oexp_RevealDefaultAppA", false, -1, [&](F f) { return f(taskType, text, out, size); });
}

int OexpExportTable(const char* app, HWND owner, const OexpTableRecord* table, const char* outFile) {
  using F = int(DOCBRG_CALL*)(const char*, HWND, const OexpTableRecord*, const char*);
  return OfficeCall<F>("oexp_ExportTableA", true, -1, [&](F f) { return f(app, owner, table, outFile); });
}

int OexpFillTemplate(const char* app, const char* templatePath, HWND owner, const OexpTemplateRecord* values,
                     const char* resultPath) {
  using F = int(DOCBRG_CALL*)(const char*, const char*, HWND, const OexpTemplateRecord*, const char*);
  return OfficeCall<F>("oexp_FillTemplateA", true, -1,
                       [&](F f) { return f(app, templatePath, owner, values, resultPath); });
}

int OexpExportChart(const char* app, HWND owner, const OexpChartRecord* chart, const char* outFile) {
  using F = int(DOCBRG_CALL*)(const char*, HWND, const OexpChartRecord*, const char*);
  return OfficeCall<F>("oexp_ExportChartA", true, -1, [&](F f) { return f(app, owner, chart, outFile); });
}

int OexpFillChartTemplate(const char* app, const char* templatePath, HWND owner,
                          const OexpChartTemplateRecord* charts, const char* resultPath) {
  using F = int(DOCBRG_CALL*)(const char*, const char*, HWND, const OexpChartTemplateRecord*, const char*);
  return OfficeCall<F>("oexp_FillChartTemplateA", true, -1,
                       [&](F f) { return f(app, templatePath, owner, charts, resultPath); });
}

std::string OexpErrorText(int result) { return "Export error: " + std::to_string(result); }

// Earlier pointers survive later calls: growing blocks_ moves the owning pointers, not the
// character arrays.
const char* TOexpTexts::Add(std::string_view text) {
  constexpr size_t kBlock = 64 * 1024;
  const size_t need = text.size() + 1;
  char* copy;
  // With the terminator counted, 16384 bytes still go into the packed block and 16385 get their
  // own.
  if (need > kBlock / 4) {
    // A long text gets a block of its own; the packed block stays current.
    blocks_.insert(blocks_.end() - (blocks_.empty() ? 0 : 1), std::make_unique<char[]>(need));
    // The new block is last but one, unless it is the only one; then free_ is still 0 and the next
    // short text opens a packed block.
    copy = (blocks_.size() > 1 ? blocks_[blocks_.size() - 2] : blocks_.back()).get();
  } else {
    if (need > free_) {
      blocks_.push_back(std::make_unique<char[]>(kBlock));
      free_ = kBlock;
    }
    // Filled from the front: after a first text of 5 characters free_ is 65530, so the next starts
    // at offset 6.
    copy = blocks_.back().get() + (kBlock - free_);
    free_ -= need;
  }
  // One byte for one, so the length holds; a CR LF pair becomes two LFs.
  for (size_t i = 0; i < text.size(); ++i) copy[i] = text[i] == '\r' ? '\n' : text[i];
  copy[text.size()] = 0;
  return copy;
}

void OexpFontFromLogFont(const LOGFONTA& lf, TOexpTexts& texts, OexpFont& font) {
  OexpInit(font);
  // A face name filling all 32 bytes has no terminator, hence the bounded length.
  font.FaceName = texts.AddOrNil(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName, 32)));
  // Pixels at 96 per inch to points, sign dropped: -16 gives 12, and -13 gives 9.75, rounded to
  // 10.
  font.Size = std::round(std::abs(double(lf.lfHeight)) * 72.0 / 96.0);
  font.Bold = lf.lfWeight >= 700;
  font.Italic = lf.lfItalic ? 1 : 0;
  font.Underline = lf.lfUnderline ? 1 : 0;
  font.StrikeOut = lf.lfStrikeOut ? 1 : 0;
  font.CharSet = lf.lfCharSet;
}
