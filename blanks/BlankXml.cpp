// The XML forms of the blank header, of a blank's events and of a whole blank.
// Writers stop at the first failing step (the helpers' sticky error keeps the
// rest of the document unwritten); readers take what is there and leave the
// rest as it was.
#include "blanks/BlankXml.h"

#include <algorithm>
#include <string>

#include "blanks/BlankObjectXml.h"
#include "blanks/XmlHelpers.h"
#include "core/Numbers.h"
#include "editors/TUniEditor.h"
#include "formula/handlers/BlankEvents.h"

namespace {
THiddenModeTest gHiddenTest = nullptr;

// Turns a literal name into the PStr that the cursor helpers take.
PStr P(const char* text) { return PStr(std::string_view(text)); }

// Strips only spaces and tabs from the end; a line of nothing but blanks becomes empty.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// On success the cursor is back on the element it started from. After a failed step it may still
// stand in the new child, so callers must stop there. The text passes as a C string and therefore
// ends at its first zero byte.
bool WriteText(const unsigned char* c, const char* name, const std::string& text) {
  return XmlAddChild(c, P(name)) && XmlPutText(c, text.c_str()) && XmlToParent(c);
}

// A child's text when the child is there; false only when the cursor cannot return.
bool ReadText(const unsigned char* c, const char* name, std::string& text, bool& found) {
  // A missing child and a failed search both answer false here; BlankXmlError tells them apart. In
  // either case text keeps what the caller had in it, so callers look at found before they use it.
  found = XmlFindChild(c, P(name));
  if (!found) return BlankXmlError == 0;
  PStr t;
  // A child without readable text gives an empty string with found still true, so an empty element
  // does replace a value.
  text = XmlGetText(c, t) ? std::string(t.View()) : std::string();
  return XmlToParent(c);
}

// Splits the title into its two variants and writes the second only when it is not empty.
// ReadVariants is the counterpart that joins them again.
bool WriteVariants(const unsigned char* c, const char* name, const char* altName, const std::string& title) {
  std::string first, second;
  SplitVariants(title, first, second);
  return WriteText(c, name, first) && (second.empty() || WriteText(c, altName, second));
}

// Always rebuilt: a missing element is an empty variant.
bool ReadVariants(const unsigned char* c, const char* name, const char* altName, std::string& title) {
  std::string first, second;
  bool found;
  if (!ReadText(c, name, first, found) || !ReadText(c, altName, second, found)) return false;
  // With "Act" and "Bill" the title becomes "Act~Bill"; without a second variant it is "Act"
  // alone, with no separator.
  title = second.empty() ? first : first + "~" + second;
  return true;
}

// Writer and reader both walk this table, so an option added here is carried in both directions.
// The rows' order is the order of the written elements.
const struct {
  const char* name;
  uint16_t bit;
} kOptionElements[] = {{"autorun", kHdrAutorun},
                       {"hidden", kHdrHidden},
                       {"noprint1st", kHdrNoPrintFirst},
                       {"custom_print_ini", kHdrCustomPrintIni},
                       {"recalc_on_print_settings_change", kHdrRecalcOnPrint},
                       {"use_similar_lib", kHdrUseSimilarLib},
                       {"init_validate", kHdrInitValidate}};
// Bits of Page.Flags, used by the header's writer and reader alike. The second lies above the low
// 16 bits, so a masked value must become a bool before it goes into anything narrower.
constexpr uint32_t kLandscape = 1, kPageNumbers = 0x10000;

// Lines as "line" children of an element; missing lines are skipped.
template <class Lines>
bool WriteLines(const unsigned char* c, const char* name, const Lines& lines) {
  // The element is written even when there are no lines. ReadLines then reports found as false and
  // leaves the reader's own lines alone.
  if (!XmlAddChild(c, P(name))) return false;
  for (const auto& line : lines) {
    // Trimmed before it is cut: a line of 300 characters loses its trailing blanks first and is
    // then limited to 255, so the cut itself can leave a blank at the end.
    std::string t = TrimRight(line);
    if (!XmlAddChild(c, P("line")) || !XmlPutTextStr(c, PStr(std::string_view(t).substr(0, 255))) ||
        !XmlToParent(c))
      return false;
  }
  return XmlToParent(c);
}

// The "line" texts of an element, when it is there; found tells whether it held any.
bool ReadLines(const unsigned char* c, const char* name, std::vector<std::string>& lines, bool& found) {
  // Stays false both when the element is missing and when it holds no "line"; in both cases lines
  // is not touched.
  found = false;
  if (!XmlFindChild(c, P(name))) return BlankXmlError == 0;
  if (XmlFindChild(c, P("line"))) {
    found = true;
    // The old lines go only once a first "line" has been found.
    lines.clear();
    // The cursor already stands on the first "line", so the text is taken before the step to the
    // next. A false answer from XmlNextSibling is a failure; the end of the list comes back
    // through more.
    for (bool more = true; more;) {
      PStr t;
      lines.emplace_back(XmlGetText(c, t) ? std::string(t.View()) : std::string());
      if (!XmlNextSibling(c, more)) return false;
    }
    // Two descents need two returns: this one goes from the line to its list, the last one from
    // the list to the caller's element.
    if (!XmlToParent(c)) return false;
  }
  return XmlToParent(c);
}

// Lines are numbered from 1, and the text is copied by its stored length rather than up to a zero
// byte.
std::vector<std::string> PageLines(TUniEditor& page) {
  std::vector<std::string> out;
  out.reserve(size_t(page.LineCount()));
  for (int32_t i = 1; i <= page.LineCount(); ++i)
    if (TCStrObj* l = page.Lines->Line(i)) out.emplace_back(l->Text, size_t(l->Length));
  return out;
}

// Every element of the name under the cursor's element, handed to take in turn.
template <class Take>
bool ForEachChild(const unsigned char* c, const char* list, const char* item, Take take) {
  // A missing list counts as success with nothing taken.
  if (!XmlFindChild(c, P(list))) return BlankXmlError == 0;
  if (XmlFindChild(c, P(item))) {
    for (bool more = true; more;) {
      // The callback runs with the cursor on the item and must bring it back there, because the
      // step to the next sibling starts from that place. It returns nothing, so a failure inside
      // it shows only through BlankXmlError.
      take();
      if (BlankXmlError != 0 || !XmlNextSibling(c, more)) return false;
    }
    if (!XmlToParent(c)) return false;
  }
  return XmlToParent(c);
}
}  // namespace

void SetHiddenModeTest(THiddenModeTest test) { gHiddenTest = test; }
bool HiddenModeOn() { return gHiddenTest && gHiddenTest(); }

//--- the header

bool TBlankHeader::WriteXml(const unsigned char* c) {
  // Works on a copy: when the owner has a font description, that one is packed over the copy and
  // written, while the Font field stays as it is.
  TCompactFont font = Font;
  if (Owner && Owner->FontDesc) PackFont(*Owner->FontDesc, font);
  // From here on ok gates the steps, so after the first failure the rest are skipped. Block 0 gets
  // no element. The "format" text is written for information only as far as ReadXml goes, which
  // does not read it.
  bool ok = WriteText(c, "id", Signature) && WriteText(c, "format", FormatVersionText(GetFormatVersion())) &&
            (Block == 0 || WriteText(c, "block", std::to_string(Block))) &&
            WriteVariants(c, "title", "alt_title", Title) && WriteVariants(c, "part", "alt_part", Part);
  for (const auto& o : kOptionElements) ok = ok && WriteStateChild(c, o.name, GetOption(o.bit));
  TBlankXmlNode node(c);
  ok = ok && WriteText(c, "archive", Archive) && XmlAddChild(c, P("font")) && WriteCompactFont(node, font) &&
       XmlToParent(c);
  // The settings nest one level deeper: scale, orientation and fields are each entered and left,
  // and the last XmlToParent leaves "print_settings" itself.
  ok = ok && XmlAddChild(c, P("print_settings")) && XmlAddChild(c, P("scale")) &&
       XmlPutAttrInt(c, P("value"), Page.Scale) && XmlToParent(c) && XmlAddChild(c, P("orientation")) &&
       XmlPutAttrBool(c, P("album"), Page.Flags & kLandscape) && XmlToParent(c) && XmlAddChild(c, P("fields")) &&
       XmlPutAttrInt(c, P("left"), Page.Left) && XmlPutAttrInt(c, P("right"), Page.Right) &&
       XmlPutAttrInt(c, P("top"), Page.Top) && XmlPutAttrInt(c, P("bottom"), Page.Bottom) && XmlToParent(c) &&
       WriteStateChild(c, "page_numbers", Page.Flags & kPageNumbers) && XmlToParent(c);
  // Bit 0 of StampOptions is the date and bit 1 the time. The identifiers share one element name
  // and are told apart by position, so empty ones are written too; leaving one out would shift
  // those after it.
  ok = ok && XmlAddChild(c, P("archive_ident")) && XmlPutAttrBool(c, P("date"), StampOptions & 1) &&
       XmlPutAttrBool(c, P("time"), StampOptions & 2) && WriteText(c, "ident", Ident1);
  for (const std::string& ident : Idents) ok = ok && WriteText(c, "ident", ident);
  ok = ok && XmlToParent(c) && XmlAddChild(c, P("compiler")) && XmlPutAttrBool(c, P("state"), IsCompiledBlank()) &&
       XmlPutAttrInt(c, P("flags"), GetCompileSettings().Options) && XmlToParent(c);
  // This element has no state of its own: its presence is the option, and ReadXml switches the
  // option on when it finds it. The same holds for "help" below.
  if (GetOption(kHdrSetupTrx))
    ok = ok && XmlAddChild(c, P("setup_trx")) && XmlPutAttr(c, P("file"), SetupTrx.c_str()) && XmlToParent(c);
  if (GetOption(kHdrHelp))
    ok = ok && XmlAddChild(c, P("help")) && XmlPutAttr(c, P("file"), HelpFile.c_str()) &&
         XmlPutAttrInt(c, P("topic"), HelpTopic) && XmlToParent(c);
  return ok;
}

// Applies values as it meets them, so a false answer can leave the header partly updated. Elements
// are searched by name, which makes their order in the document unimportant.
bool TBlankHeader::ReadXml(const unsigned char* c) {
  std::string text;
  bool found = false;
  if (!ReadText(c, "id", text, found)) return false;
  // An id of another kind changes nothing; the signature is only ever switched to the USN one
  // here.
  if (found && IsUsnSignatureText(text)) SetUsnSignature(true);
  if (!ReadText(c, "block", text, found)) return false;
  int32_t block = 0;
  // Only numbers from 1 to 8 are taken. A text such as "9" or "x" leaves the block number as it
  // was.
  if (found && TryParseInt(PStr(std::string_view(text).substr(0, 255)), block) && block >= 1 && block <= 8)
    SetBlockNumber(block);
  if (!ReadVariants(c, "title", "alt_title", Title) || !ReadVariants(c, "part", "alt_part", Part)) return false;
  for (const auto& o : kOptionElements) {
    // Starts from the present option, so a missing element or an invalid state sets the same value
    // again.
    uint8_t state = GetOption(o.bit);
    if (!ReadStateChild(c, o.name, state)) return false;
    SetOption(o.bit, state != 0);
  }
  if (!ReadText(c, "archive", text, found)) return false;
  if (found) Archive = text;
  if (XmlFindChild(c, P("font"))) {
    TBlankXmlNode node(c);
    // Read into a copy, so that a failure halfway does not leave Font half changed. Only after a
    // full read does the font reach the owner's description and the editor.
    TCompactFont font = Font;
    if (!ReadCompactFont(node, font) || !XmlToParent(c)) return false;
    Font = font;
    if (Owner && Owner->FontDesc) {
      UnpackFont(Font, *Owner->FontDesc);
      Owner->ApplyFont(true, false);
    }
  }
  if (XmlFindChild(c, P("print_settings"))) {
    int32_t v;
    bool b;
    // Sets or clears one bit and leaves the other page flags alone.
    auto flag = [&](uint32_t bit, bool on) { Page.Flags = on ? Page.Flags | bit : Page.Flags & ~bit; };
    if (XmlFindChild(c, P("scale"))) {
      if (XmlGetAttrInt(c, P("value"), v)) Page.Scale = int16_t(v);
      if (!XmlToParent(c)) return false;
    }
    if (XmlFindChild(c, P("orientation"))) {
      if (XmlGetAttrBool(c, P("album"), b)) flag(kLandscape, b);
      if (!XmlToParent(c)) return false;
    }
    if (XmlFindChild(c, P("fields"))) {
      // The two arrays run in parallel: the name at an index belongs to the field at the same
      // index.
      const char* names[] = {"left", "right", "top", "bottom"};
      int16_t* fields[] = {&Page.Left, &Page.Right, &Page.Top, &Page.Bottom};
      for (int i = 0; i < 4; ++i)
        if (XmlGetAttrInt(c, P(names[i]), v)) *fields[i] = int16_t(v);
      if (!XmlToParent(c)) return false;
    }
    // Compared with zero first, because the masked bit is 0x10000 and would become 0 if it were
    // put into a byte directly.
    uint8_t numbers = (Page.Flags & kPageNumbers) != 0;
    if (!ReadStateChild(c, "page_numbers", numbers) || !XmlToParent(c)) return false;
    flag(kPageNumbers, numbers != 0);
  }
  if (XmlFindChild(c, P("archive_ident"))) {
    bool b;
    if (XmlGetAttrBool(c, P("date"), b)) StampOptions = b ? StampOptions | 1 : StampOptions & ~1u;
    if (XmlGetAttrBool(c, P("time"), b)) StampOptions = b ? StampOptions | 2 : StampOptions & ~2u;
    if (XmlFindChild(c, P("ident"))) {
      // The first gives identifier 1, at most four siblings identifiers 2 to 5.
      std::string* targets[] = {&Ident1, &Idents[0], &Idents[1], &Idents[2], &Idents[3]};
      // Identifiers without an element keep their values: two "ident" elements replace the first
      // two and leave the other three. Elements after the fifth are not read.
      bool more = true;
      for (std::string* target : targets) {
        if (!more) break;
        PStr t;
        *target = XmlGetText(c, t) ? std::string(t.View()) : std::string();
        if (!XmlNextSibling(c, more)) return false;
      }
      if (!XmlToParent(c)) return false;
    }
    if (!XmlToParent(c)) return false;
  }
  if (XmlFindChild(c, P("compiler"))) {
    bool b;
    int32_t flags;
    if (XmlGetAttrBool(c, P("state"), b)) SetCompiledBlank(b);
    if (XmlGetAttrInt(c, P("flags"), flags)) {
      // The settings are fetched, changed in one field and put back, so the other compiler
      // settings survive.
      TCompilerSettings s = GetCompileSettings();
      s.Options = uint16_t(flags);
      SetCompileSettings(s);
    }
    if (!XmlToParent(c)) return false;
  }
  if (XmlFindChild(c, P("setup_trx"))) {
    SetOption(kHdrSetupTrx, true);
    PStr t;
    if (XmlGetAttr(c, P("file"), t)) SetupTrx = std::string(t.View());
    if (!XmlToParent(c)) return false;
  }
  if (XmlFindChild(c, P("help"))) {
    SetOption(kHdrHelp, true);
    PStr t;
    int32_t topic;
    if (XmlGetAttr(c, P("file"), t)) HelpFile = std::string(t.View());
    if (XmlGetAttrInt(c, P("topic"), topic)) HelpTopic = uint16_t(topic);
    if (!XmlToParent(c)) return false;
  }
  // Several searches above treat a failed XmlFindChild like a missing element; this test is where
  // such a failure comes out.
  return BlankXmlError == 0;
}

//--- events

bool WriteBlankEventXml(const TBlankEvent& e, const unsigned char* c) {
  // Copies the library and function names into local strings, then writes them under "handler" and
  // the three option bits under "options".
  PStr name, library, function;
  e.GetName(name);
  PStrFromHeap(e.GetLibrary(), library);
  PStrFromHeap(e.GetFunction(), function);
  const uint16_t options = e.GetOptions();
  return XmlPutAttrStr(c, P("name"), name) && XmlAddChild(c, P("handler")) &&
         WriteText(c, "library", std::string(library.View())) &&
         WriteText(c, "function", std::string(function.View())) && XmlToParent(c) &&
         XmlAddChild(c, P("options")) && WriteStateChild(c, "refresh", options & kEventRefresh) &&
         WriteStateChild(c, "reload", options & kEventReload) &&
         WriteStateChild(c, "reread", options & kEventReread) && XmlToParent(c);
}

// The name is set at once, but library, function and options start from the event's present values
// and are collected first. They reach the event together in SetHandler, so a failure in between
// leaves the old handler in place.
bool ReadBlankEventXml(TBlankEvent& e, const unsigned char* c) {
  PStr name;
  if (XmlGetAttr(c, P("name"), name)) e.SetName(name);
  PStr library, function;
  PStrFromHeap(e.GetLibrary(), library);
  PStrFromHeap(e.GetFunction(), function);
  uint16_t options = e.GetOptions();
  if (XmlFindChild(c, P("handler"))) {
    std::string text;
    bool found;
    if (!ReadText(c, "library", text, found)) return false;
    if (found) library = PStr(std::string_view(text).substr(0, 255));
    if (!ReadText(c, "function", text, found)) return false;
    if (found) function = PStr(std::string_view(text).substr(0, 255));
    if (!XmlToParent(c)) return false;
  }
  if (XmlFindChild(c, P("options"))) {
    const struct {
      const char* name;
      uint16_t bit;
    } bits[] = {{"refresh", kEventRefresh}, {"reload", kEventReload}, {"reread", kEventReread}};
    for (const auto& b : bits) {
      // Reduced to 0 or 1 so that the byte is right whatever position the bit has.
      uint8_t state = (options & b.bit) != 0;
      if (!ReadStateChild(c, b.name, state)) return false;
      options = uint16_t(state ? options | b.bit : options & ~b.bit);
    }
    if (!XmlToParent(c)) return false;
  }
  e.SetHandler(library, function, options);
  return BlankXmlError == 0;
}

//--- the whole blank

bool WriteBlankXml(const unsigned char* c, TBlankHeader* header, TUniEditor& page, TBlankFileParts& parts,
                   bool hidden) {
  // The header element is entered and left here; WriteXml itself adds its children at the cursor
  // and returns to the same element.
  if (header && !(XmlAddChild(c, P("header")) && header->WriteXml(c) && XmlToParent(c))) return false;
  if (hidden) {
    // Opens "objects" as well; the step after the loop closes it. A page without an object list
    // still gets the empty element.
    if (!WriteLines(c, "text", PageLines(page)) || !XmlAddChild(c, P("objects"))) return false;
    for (int32_t i = 0; page.Objects && i < page.Objects->Count; ++i)
      if (!XmlAddChild(c, P("object")) || !page.Objects->Object(i)->WriteXml(c) || !XmlToParent(c)) return false;
    if (!XmlToParent(c) || !XmlAddChild(c, P("events"))) return false;
    for (int32_t i = 0; i < parts.Events.Count; ++i)
      if (!XmlAddChild(c, P("event")) || !WriteBlankEventXml(*parts.Events.EventAt(i), c) || !XmlToParent(c))
        return false;
    if (!XmlToParent(c)) return false;
  }
  // Written with or without hidden mode, and with or without a header.
  return WriteLines(c, "formulae", parts.Formula);
}

bool ReadBlankXml(const unsigned char* c, TBlankHeader* header, TUniEditor& page, TBlankFileParts& parts,
                  bool hidden) {
  if (header && XmlFindChild(c, P("header")) && !(header->ReadXml(c) && XmlToParent(c))) return false;
  // A search for "header" that failed looks the same as a missing header, so the error is tested
  // before anything else is read.
  if (BlankXmlError != 0) return false;
  bool found = false;
  if (hidden) {
    std::vector<std::string> lines;
    if (!ReadLines(c, "text", lines, found)) return false;
    if (found) {
      std::string text;
      for (std::string& line : lines) {
        // A break inside a "line" element becomes a space, so one element stays one page line: the
        // lines "a\nb" and "c" give "a b\r\nc".
        std::replace(line.begin(), line.end(), '\r', ' ');
        std::replace(line.begin(), line.end(), '\n', ' ');
        // The separator goes before every line but the first, which leaves no empty line at the
        // end.
        if (&line != &lines.front()) text += "\r\n";
        text += line;
      }
      // The text is replaced before the objects are read, so that extending the lines for an
      // object works on the new lines.
      page.SetText(text.data(), text.size());
    }
    bool read = ForEachChild(c, "objects", "object", [&] {
      // An element of a kind the reader does not know is passed over.
      if (TBlankObject* o = CreateBlankObjectXml(&page, c)) {
        page.AddObject(o);
        page.ExtendLinesToObjects(o);
      }
    });
    // Skipped when the objects failed. A successful Insert hands the event to the list; otherwise
    // it is deleted here, and reading goes on unless BlankXmlError is set.
    read = read && ForEachChild(c, "events", "event", [&] {
      TBlankEvent* e = TBlankEvent::Create();
      if (e && ReadBlankEventXml(*e, c) && parts.Events.Insert(e)) return;
      delete e;
    });
    if (!read) return false;
  }
  if (!ReadLines(c, "formulae", parts.Formula, found)) return false;
  // Runs in both modes, after text and objects are in place. A reading that failed earlier has
  // returned without it.
  page.Normalize();
  return BlankXmlError == 0;
}
