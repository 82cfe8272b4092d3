/*
 * Converts a blank to XML or to text, and XML back into a blank file. Each conversion hands
 * ProcessBlankHidden a factory for its own processor class plus a data pointer, an XML cursor or
 * an open FILE, which reaches that class's Process. Process returns nothing, so the XML
 * conversions learn of failures through the shared XML error code, which they clear beforehand and
 * check afterwards. They also share the global XML session: it must be free at the start, open
 * while the blank is processed and released at the end.
 */
#include "blankwin/blankhidden/BlankConversions.h"

#include <cstdio>

#include "blanks/BlankXml.h"
#include "blanks/XmlHelpers.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "blankwin/blankhidden/HiddenBlank.h"
#include "core/FileUtils.h"
#include "core/XmlSession.h"

namespace {
// The reader's save failed: the conversion did not succeed.
constexpr int32_t kXmlNotSaved = -3;

const unsigned char* CursorOf(void* data) { return static_cast<const unsigned char*>(data); }

// Names pass through short strings, so source and target are cut to 255 characters.
std::string Converted(const std::string& source, const std::string& target, const char* extension) {
  PStr name;
  ConvertedFileName(PStr(std::string_view(source).substr(0, 255)), PStr(std::string_view(target).substr(0, 255)),
                    PStr(extension), name);
  return std::string(name.View());
}

class TBlankXmlWriter : public TBlankProcessor {
 public:
  explicit TBlankXmlWriter(TUiObject* parent) : TBlankProcessor(parent) {}
  void Process(void* data) override {
    if (BlankXmlSession) WriteBlankXml(CursorOf(data), Header, *this, Parts, HiddenModeOn());
  }
};

class TBlankTextWriter : public TBlankProcessor {
 public:
  explicit TBlankTextWriter(TUiObject* parent) : TBlankProcessor(parent) {}
  void Process(void* data) override {
    for (const std::string& line : Parts.Formula) {
      // Written by length, so a zero byte inside a line does not cut it short.
      std::fwrite(line.data(), 1, line.size(), static_cast<FILE*>(data));
      std::fputs("\r\n", static_cast<FILE*>(data));
    }
  }
};

class TBlankXmlReader : public TBlankProcessor {
 public:
  // Of the three processors only this one stores the blank, so it alone asks for a writable one.
  explicit TBlankXmlReader(TUiObject* parent) : TBlankProcessor(parent) { Writable = true; }
  void Process(void* data) override {
    if (!BlankXmlSession) return;
    // Only the new blank it was given, loaded whole, is filled and saved.
    bool ok = LoadState == kBlankLoaded && ReadBlankXml(CursorOf(data), Header, *this, Parts, HiddenModeOn()) &&
              StoreContent(false);
    // An error already set is kept, as it tells more than the general code; XmlToBlank takes
    // either as failure.
    if (!ok && BlankXmlError == 0) XmlSetError(kXmlNotSaved);
  }
};
}  // namespace

bool BlankToXml(const std::string& blankFile, const std::string& target) {
  if (BlankXmlSession) return false;
  PStr cursor;
  XmlSetError(0);
  if (!XmlCreateDoc(PStr(Converted(blankFile, target, "XML")), PStr("blank"), cursor)) return false;
  TProcessorFactoryOf<TBlankXmlWriter> factory;
  // The document is saved only after the blank was processed without error.
  bool ok = ProcessBlankHidden(blankFile, &factory, cursor.b) && XmlGetError() == 0 && XmlSaveDoc(cursor);
  XmlFreeSession();
  return ok;
}

bool BlankToText(const std::string& blankFile, const std::string& target) {
  // Binary mode, because the line ends are written out as "\r\n" and must not be translated again.
  FILE* out = std::fopen(Converted(blankFile, target, "TXT").c_str(), "wb");
  if (!out) return false;
  TProcessorFactoryOf<TBlankTextWriter> factory;
  bool ok = ProcessBlankHidden(blankFile, &factory, out);
  // fclose stands first so that the file is closed even when processing failed; its result also
  // shows a failed last write.
  return std::fclose(out) == 0 && ok;
}

bool XmlToBlank(const std::string& xmlFile, const std::string& target, bool makeBackup) {
  std::string xml = ExpandPath(AddDefaultExt(xmlFile, "XML"));
  // The blank need not exist: a new bare name lands in the first blank folder.
  std::string blank = FindBlankFile(Converted(xml, target, "BLW"), false);
  if (blank.empty() || !PathExists(xml) || BlankXmlSession) return false;
  const bool exists = PathExists(blank);
  if (exists && !makeBackup) return false;
  BlankXmlSession = TXmlSession::Create();
  if (!BlankXmlSession) return false;
  // A document that does not open, or an existing blank that cannot be moved
  // aside, changes nothing.
  PStr cursor;
  if (BlankXmlSession->OpenFile(PStr(std::string_view(xml).substr(0, 255)), PStr(""), cursor) != 0) {
    XmlFreeSession();
    return false;
  }
  bool made = false, ok = false;
  if (!exists || MoveFileExA(blank.c_str(), ReplaceExt(blank, "BAK").c_str(), MOVEFILE_REPLACE_EXISTING)) {
    TBlankHeader header(nullptr, "", "");
    // The hidden processing loads a blank from disk, so an empty one has to be there before the
    // reader can fill it.
    made = header.WriteEmptyBlankFile(blank, nullptr);
    if (made) {
      XmlSetError(0);
      TProcessorFactoryOf<TBlankXmlReader> factory;
      ok = ProcessBlankHidden(blank, &factory, cursor.b) && XmlGetError() == 0;
    }
  }
  BlankXmlSession->CloseFile(cursor);
  XmlFreeSession();
  // The made flag limits the deletion to a file created here; an existing blank that could not be
  // moved aside stays.
  if (made && !ok) DeleteFileA(blank.c_str());
  return ok;
}
