/*
 * Moves the compiler's settings between the 6 configuration bytes, a typed record and an older
 * settings file. The getter and setter work straight on the shared bytes, so a change shows at the
 * next read. Loading fills the same bytes and the folder settings, field by field.
 */
#include "formula/compiler/CompilerOptions.h"

#include <cstring>
#include <memory>
#include <string>

#include "accounting/ConfigFile.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/TBufferedFile.h"

namespace {
constexpr char kCfgHeader[21] = {'C', 'o', 'm', 'p', 'i', 'l', 'e', 'r', ' ', 'p', 'a',
                                 'r', 'a', 'm', 'e', 't', 'e', 'r', 's', '\n', '\r'};
}

TCompilerSettings GetCompilerSettings() {
  // Each word is stored low byte first, whatever the machine's order: a SegmentSize of 8192
  // (0x2000) is kept as 0x00, 0x20.
  const uint8_t* b = ConfigSettings.CodeOptions;
  TCompilerSettings s;
  s.Options = uint16_t(b[0] | b[1] << 8);
  s.BufferSize = uint16_t(b[2] | b[3] << 8);
  s.SegmentSize = uint16_t(b[4] | b[5] << 8);
  return s;
}

void SetCompilerSettings(const TCompilerSettings& s) {
  uint8_t* b = ConfigSettings.CodeOptions;
  uint16_t words[3] = {s.Options, s.BufferSize, s.SegmentSize};
  for (int i = 0; i < 3; ++i) {
    b[2 * i] = uint8_t(words[i]);
    b[2 * i + 1] = uint8_t(words[i] >> 8);
  }
}

bool ReadCompilerCfg(std::string_view fileName) {
  std::unique_ptr<TBufferedFile> f(TBufferedFile::Create(fileName, fmRead | fmOpenOrCreate));
  if (!f) return false;
  char header[sizeof kCfgHeader];
  if (!StreamReadOk(*f, header, sizeof header) || memcmp(header, kCfgHeader, sizeof header) != 0)
    return false;
  // Read into a local copy first, so a short read leaves the current options untouched.
  uint8_t record[6];
  if (!StreamReadOk(*f, record, sizeof record)) return false;
  memcpy(ConfigSettings.CodeOptions, record, sizeof record);
  for (std::string* folder : {&FolderSettings().codeDir, &FolderSettings().sourceDir}) {
    PStr name;
    if (!StreamReadPStr(*f, name.b, 255)) return false;
    *folder = std::string(name.View());
  }
  if (StreamAtEnd(*f)) return true;  // an older file without the flags word
  uint16_t flags = StreamReadU16(*f);
  if (f->Status) return false;
  FolderSettings().codeFlags = flags;
  return true;
}

void LoadCompilerSettings() {
  // The fallback replaces both folder names, even one just read, but a record already copied into
  // the options stays.
  if (ReadCompilerCfg()) return;
  FolderSettings().codeDir = "TRX";
  FolderSettings().sourceDir = "SOURCE";
}

uint16_t ReadDevelopFlags() {
  std::string ini = AppIniPath();
  uint16_t flags = 0;
  if (IniReadBool(ini, "Develop", "KCLFirst", false)) flags |= 0x100;
  if (IniReadBool(ini, "Develop", "FList", false)) flags |= 0x20;
  return flags;
}
