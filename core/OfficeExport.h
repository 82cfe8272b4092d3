#pragma once
// The office-export library docbrg.dll as the program calls it: each call
// loads the library, calls the entry and frees it again, under the outside
// floating-point mode. Every wrapper but OexpTaskTypeFromString answers -1
// when the library or its entry is missing; 0 is success. The records are
// the library's own (outside/docbrg/docbrg.h).
#include <memory>
#include <string>
#include <vector>

#include "outside/docbrg/docbrg.h"

// Loads the library and hands it the program's translation values; the caller
// frees it. Call under the outside floating-point mode.
HMODULE OexpLoadTranslated();

int OexpDetectApp(const char* app);
int OexpTaskTypeFromString(const char* task);  // 0 without the library
int OexpRevealDefaultApp(int taskType, const char* text, char* out, int* size);
int OexpExportTable(const char* app, HWND owner, const OexpTableRecord* table, const char* outFile);
int OexpFillTemplate(const char* app, const char* templatePath, HWND owner, const OexpTemplateRecord* values,
                     const char* resultPath);
int OexpExportChart(const char* app, HWND owner, const OexpChartRecord* chart, const char* outFile);
int OexpFillChartTemplate(const char* app, const char* templatePath, HWND owner,
                          const OexpChartTemplateRecord* charts, const char* resultPath);
// "Export error: " and the number, for the results a caller shows.
std::string OexpErrorText(int result);

// The texts a record points to, owned by whoever builds the record: each is
// a copy with every CR turned into LF, kept until the owner goes. Texts are
// packed into blocks (a table export makes one per cell).
class TOexpTexts {
 public:
  const char* Add(std::string_view text);
  const char* AddOrNil(std::string_view text) { return text.empty() ? nullptr : Add(text); }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t free_ = 0;  // bytes left at the end of the last block
};
// One font record from a Windows logical font; its face name is kept in texts.
void OexpFontFromLogFont(const LOGFONTA& lf, TOexpTexts& texts, OexpFont& font);
