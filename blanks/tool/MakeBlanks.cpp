// Makes blank files of XML blanks at build time, with the reader that imports
// XML blanks into the program, page, objects and events included:
//   make_blanks <target folder> <file.xml>...
// Each file.xml becomes FILE.BLW in the target folder. Exit 1 when one fails.
#include <windows.h>

#include <cstdio>
#include <string>

#include "blanks/BlankXml.h"
#include "blanks/TBlankElementFactory.h"
#include "blanks/XmlHelpers.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "core/XmlSession.h"
#include "editors/TUniEditor.h"

namespace {
bool MakeBlank(const std::string& xml, const std::string& blank) {
  TBlankPage* page = TBlankPage::Make();
  if (!page) return false;
  TBlankHeader header(page, trw::UiText(10015), trw::UiText(10014));
  header.SetCurrentVersion();
  header.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  parts.Trailer = std::string(20, '\0');
  bool ok = false;
  BlankXmlSession = TXmlSession::Create();
  PStr cursor;
  if (BlankXmlSession && BlankXmlSession->OpenFile(PStr(std::string_view(xml).substr(0, 255)), PStr(""), cursor) == 0) {
    XmlSetError(0);
    ok = ReadBlankXml(cursor, &header, *page, parts, true);
    BlankXmlSession->CloseFile(cursor);
  }
  XmlFreeSession();
  ok = ok && WriteBlankFile(blank, header, *page, parts);
  TUiObject::Free(page);
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "make_blanks <target folder> <file.xml>...\n");
    return 2;
  }
  BindLangLibrary();
  if (!LoadEnvLibrary()) {
    std::fprintf(stderr, "make_blanks: no environment library\n");
    return 1;
  }
  CreateDirectoryA(argv[1], nullptr);
  int failed = 0;
  for (int i = 2; i < argc; ++i) {
    std::string xml = ExpandPath(argv[i]);
    std::string name = FileNamePart(xml);
    std::string blank = std::string(argv[1]) + "\\" + trw::Upper(ReplaceExt(name, "BLW"));
    if (!MakeBlank(xml, blank)) {
      std::fprintf(stderr, "make_blanks: %s not made\n", argv[i]);
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
