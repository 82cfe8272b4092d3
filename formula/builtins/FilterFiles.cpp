/*
 * Moves an object's members to disk and back as DOS-encoded lines, and handles the optional file
 * name of the method that reads them. Writing walks the member list and turns each value into
 * text; reading clears the object first, then looks up each line's name and parses the value by
 * the type of the member found. The name argument has three routines, one running from source
 * text, one emitting code and one loading it. The last two must agree on the marker byte.
 */
#include "formula/builtins/FilterFiles.h"

#include <cstdio>
#include <cstring>

#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/PStr.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"

using namespace builtins;

namespace {

// Covers the early returns. A caller that closes the file itself must set f to null afterwards, or
// it would be closed twice.
struct TFileCloser {
  FILE* f;
  ~TFileCloser() {
    if (f) fclose(f);
  }
};

// A value as the writer writes it. Only literals are read, never evaluated:
// a file must not run an expression (a built-in's call) when it is loaded.
bool ParseFilterValue(const std::string& text, uint8_t type, unsigned char* v) {
  switch (type) {
    case kTypeString:
      // The size test stops a lone quote from passing as both the opening and the closing one.
      // Only the outer pair is removed, so quotes inside the text stay as they are.
      if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
      SetText(v, PStr(std::string_view(text).substr(1, text.size() - 2)));
      return true;
    case kTypeDate: {
      DayNum d = TextToDayNum(PStr(text));
      // The line is not refused here: the member gets the current day, so the result depends on
      // when the file is read.
      if (d == kNoDate) d = TodayDayNum();  // an invalid date
      memcpy(v, &d, sizeof d);
      return true;
    }
    case kTypeNumber:
    case kTypeLogical: {
      long double x = 0;
      if (!PStrToFloat(PStr(text).b, x)) return false;
      if (type == kTypeNumber) {
        SetNum(v, x);
        return true;
      }
      if (x != 0 && x != 1) return false;
      SetLogical(v, x == 1);
      return true;
    }
  }
  return false;
}

// One line into the member it names; false when the value is refused.
bool ReadFilterLine(TFormulaObject* object, const std::string& line) {
  // The split is at the first '=', so "a=b=c" gives the name a and the value b=c. Lines without
  // '=' and names the object lacks are skipped as success.
  size_t eq = line.find('=');
  if (eq == std::string::npos) return true;
  TTypedValue* field;
  if (!object->FindField(PStr(trw::Trim(line.substr(0, eq))), field)) return true;
  unsigned char v[256] = {};
  return ParseFilterValue(trw::Trim(line.substr(eq + 1)), field->Kind, v) && field->Assign(v, field->Kind);
}

}  // namespace

bool WriteFilterObjectFile(TFormulaObject* object, const std::string& fileName) {
  bool ok = object && object->Members;
  // The object is checked before the open because "wb" empties an existing file.
  TFileCloser file{ok ? fopen(fileName.c_str(), "wb") : nullptr};
  ok = ok && file.f;
  for (int32_t i = 0; ok && i < object->Members->Count; ++i) {
    auto* field = static_cast<TTypedValue*>(object->Members->At(i));
    PStr name, value;
    PStrFromHeap(field->Name, name);
    // Logicals go out as 1 or 0 because the reader parses them as numbers and refuses other
    // values.
    if (field->Kind == kTypeLogical) {
      unsigned char v[256] = {};
      uint8_t t = 0;
      field->GetValue(v, t);
      value = PStr(v[0] ? "1" : "0");
    } else {
      field->ToText(value);
    }
    PStr line(std::string(name.View()) + "=" + std::string(value.View()));
    PStrWinToDos(line.b);
    ok = fwrite(line.b + 1, 1, line.b[0], file.f) == line.b[0] && fwrite("\r\n", 1, 2, file.f) == 2;
  }
  // Buffered data may reach the disk only at the close, so its failure counts as a failed write.
  if (file.f && fclose(file.f) != 0) ok = false;
  file.f = nullptr;
  if (!ok) ReportRunErrorNoModule(PStr("Ошибка записи фильтра"_ru));
  return ok;
}

bool ReadFilterObjectFile(TFormulaObject* object, const std::string& fileName) {
  // Clearing comes before the open, so members the file does not name keep their reset values, and
  // a missing file still leaves the object cleared.
  if (!object || !object->ClearFields()) return false;
  TFileCloser file{fopen(fileName.c_str(), "rb")};
  if (!file.f) return false;
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, file.f)) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.size() > 255) line.resize(255);
    PStr text(line);
    PStrDosToWin(text.b);
    // The first refused line ends the reading; members assigned from earlier lines keep their new
    // values.
    if (!ReadFilterLine(object, std::string(text.View()))) {
      ReportRunErrorNoModule(PStr("Ошибка чтения фильтра"_ru));
      return false;
    }
  }
  // fgets returns null both at the end of the file and on an error, and only ferror tells them
  // apart.
  if (ferror(file.f)) {
    ReportRunErrorNoModule(PStr("Ошибка чтения фильтра"_ru));
    return false;
  }
  return true;
}

namespace {

// Text: nothing, or "(" name ")". Compiled: a raw byte, 1 when a name
// follows, then the name.
bool InterpretFilterName(TModuleBase* context, void* args) {
  auto* r = static_cast<TFilterNameArgs*>(args);
  TFormulaModule* m = TextModule(context);
  if (!m) return false;
  if (!TryChar(m, '(')) {
    r->noArgument = 1;
    return true;
  }
  return EvalArgOfType(m, r->name, kTypeString) && ExpectChar(m, ')');
}

// The marker goes out before the expression, since the loader must know whether a name follows
// before it tries to read one.
bool CompileFilterName(TFormulaCompiler* c, TCompileBuffer* b) {
  bool given = TryChar(c, '(');
  if (!b->AppendByte(given ? 1 : 0)) return false;
  return !given || (CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ')'));
}

// The marker has the opposite sense of the field: byte 1 gives noArgument 0. The 256 is the size
// of the record's name buffer.
bool LoadFilterName(TModuleBase* context, void* args) {
  auto* r = static_cast<TFilterNameArgs*>(args);
  const uint8_t* given = TakeCode(context, 1);
  if (!given) return false;
  r->noArgument = *given ? 0 : 1;
  return r->noArgument || LoadValue(context, r->name, 256, kTypeString);
}

}  // namespace

bool builtins::RegisterFilterNameGroup() {
  return RegisterArgGroup(20, InterpretFilterName, CompileFilterName, LoadFilterName, sizeof(TFilterNameArgs));
}
