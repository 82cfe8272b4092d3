// Favourite blanks, user menu files and the custom menus' item files: reading,
// writing, their description trees and the rebuild of the live menu bar.
#include "shell/UserMenus.h"

#include <cstdio>
#include <memory>

#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/TTextFile.h"
#include "core/UiText.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/ErrorReport.h"
#include "shell/CommandIds.h"
#include "shell/AccountingApp.h"
#include "shell/MenuConfig.h"
#include "shell/MenuTree.h"
#include "shell/MenuUtils.h"
#include "shell/RecentLists.h"
#include "shell/ToolbarFile.h"

namespace {

// Reads the site's item files into lists held here, turns those lists into trees of menu nodes,
// and puts the trees into the live menu bar; the writers turn the same lists back into file lines.
// Every item gets a command id as it is read, numbered upwards from the first id of its file, and
// a chosen command is later traced back to its item by that id. The four lists are read when
// absent and then kept, so a changed file is seen after FreeUserMenus and a new load. A rebuild
// deletes the old entries before it adds new ones, because the old are recognised by the same id
// ranges.
std::unique_ptr<TFavouriteList> gFavourites;
std::unique_ptr<TUserMenuList> gUser, gHelp, gSetup;

constexpr uint16_t kFavouritesHint = 14848;  // "Любимые бланки"
constexpr int16_t kFavouritesHelpTopic = cm::FavouritesHelpTopic;

// The kind letters as the language library gives them, in the reader's order.
struct TKindLetter {
  uint16_t text;
  uint8_t kind;
};
// Used in both directions: reading tries the letters from the top and the first match gives the
// kind, writing looks the letter up by kind. The separator is not here because its line has no
// caption and is tested before the table.
constexpr TKindLetter kItemLetters[] = {{17220, kActBlank},   {17221, kActArchive},   {17222, kActTipOp},
                                        {17223, kActCodeLine}, {17224, kActSubmenu},  {17227, kActProgram},
                                        {17228, kActRunFile},  {17417, kActBlankEvent}};
constexpr uint16_t kSeparatorLetter = 17336, kArchiveLetter = 17221;

// Null before the application exists or when its main window is of another class, so the result
// must be tested before it is used.
TMainFrame* Frame() { return UiApplication ? dynamic_cast<TMainFrame*>(UiApplication->MainWindow) : nullptr; }

// Reading and writing ask the same setting, so a file goes back in the code page it came in;
// without the setting the files are in the DOS code page.
bool MenuFilesAnsi() { return SysIniReadBool("Options", "MenuANSI", false); }

// Reading by the language's reader: each file line becomes the reader's line;
// the reader's state and the error reports of whoever reads meanwhile are kept.
class TMenuFileReader {
 public:
  explicit TMenuFileReader(const std::string& file) : f_(fopen(file.c_str(), "rb")), ansi_(MenuFilesAnsi()) {
    // Saved even when the file did not open, so the destructor can restore without asking. The
    // state belongs to whoever is using the reader at that moment, and a menu file may be read in
    // the middle of that work.
    SaveLexerState(saved_);
    quiet_ = SaveQuietErrors();
    BeginQuietErrors();
  }
  ~TMenuFileReader() {
    if (f_) fclose(f_);
    RestoreQuietErrors(quiet_);
    RestoreLexerState(saved_);
  }
  bool IsOpen() const { return f_ != nullptr; }

  // The next line that begins (after blanks) with '[', in the reader; false at the end.
  bool NextItemLine() {
    // A line longer than the buffer comes in as its first 1023 bytes; the rest is skipped below,
    // or else it would be taken for a line of its own. Of these, at most 255 bytes go on to the
    // reader.
    char buffer[1024];
    while (f_ && fgets(buffer, sizeof buffer, f_)) {
      std::string line(buffer);
      bool whole = !line.empty() && line.back() == '\n';
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (!whole) SkipRestOfLine();
      PStr text{std::string_view(line).substr(0, 255)};
      if (!ansi_) PStrDosToWin(text.b);
      size_t at = line.find_first_not_of(" \t");
      // Blank lines and lines that start with anything but '[' are passed over, so they can serve
      // as remarks. They do not raise lineNo_, which counts item lines and not file lines.
      if (at == std::string::npos || line[at] != '[') continue;
      SetReaderText(text.b, ++lineNo_);
      return true;
    }
    return false;
  }
  static bool Char(char c) { return TryChar(nullptr, c); }
  static bool Keyword(uint16_t text) { return TryKeyword(nullptr, text); }
  static bool String(std::string& out) {
    PStr text;
    uint8_t type = 0;
    bool error = false;
    // Success is judged by the return value alone, and out keeps its old text when there is no
    // literal.
    if (!ParseStringLiteral(nullptr, text, type, error)) return false;
    out.assign(text.View());
    return true;
  }

 private:
  void SkipRestOfLine() {
    // An int, so that the end of the file stays distinct from a byte of value 255.
    int c;
    while ((c = fgetc(f_)) != EOF && c != '\n') {}
  }
  FILE* f_;
  bool ansi_;
  int32_t lineNo_ = 0;
  TLexerState saved_;
  TQuietErrors quiet_;
};

// What a level of items ended with: a ']' after an item, the end of the file, a broken item.
enum class TParse { kClosed, kEnd, kFailed };
// One item: read, broken, or a submenu whose items ran to the end of the file.
enum class TItem { kRead, kFailed, kFileEnded };

// Declared ahead because the two parsers call each other: an item that is a submenu reads a whole
// level of items.
TParse ParseItems(TMenuFileReader& reader, TUserMenuList& list, uint16_t& id);

// One item from its line; a submenu reads its items from the lines after it.
TItem ParseItem(TMenuFileReader& reader, TUserMenuItem& item, uint16_t& id) {
  using R = TMenuFileReader;
  if (!R::Char('[')) return TItem::kFailed;
  // The number is taken before the syntax is checked, so separators, submenus and even a broken
  // item use one up. With id at 37700 the first item gets 37701; if that is a submenu, its first
  // child gets 37702.
  item.Id = ++id;
  if (R::Keyword(kSeparatorLetter)) {
    item.Kind = kActSeparator;
    return R::Char(']') ? TItem::kRead : TItem::kFailed;
  }
  if (!R::String(item.Text) || !R::Char(',')) return TItem::kFailed;
  int kind = -1;
  for (const TKindLetter& l : kItemLetters) {
    if (R::Keyword(l.text)) {
      kind = l.kind;
      break;
    }
  }
  if (kind < 0 || !R::Char(',')) return TItem::kFailed;
  // Until this line Kind is still the default separator. ParseItems relies on that to tell a
  // broken submenu, which it keeps, from an item that broke earlier, which it drops.
  item.Kind = uint8_t(kind);
  if (kind == kActSubmenu) {
    // The children come from the following lines, so whatever stands after the comma on the
    // submenu's own line is lost. The submenu's closing ']' is taken by ParseItems, which is why
    // none is looked for here.
    switch (ParseItems(reader, item.Items, id)) {
      case TParse::kClosed: return TItem::kRead;
      case TParse::kEnd: return TItem::kFileEnded;
      default: return TItem::kFailed;
    }
  }
  if (!R::String(item.Command)) return TItem::kFailed;
  std::string name;
  // A function item has two strings, joined here into one command: "LIB","Run" becomes
  // ["LIB"].Run. SplitLibraryCall takes it apart again for writing.
  if (kind == kActCodeLine && R::Char(',')) {
    if (!R::String(name)) return TItem::kFailed;
    item.Command = "[\"" + item.Command + "\"]." + name;
  }
  return R::Char(']') ? TItem::kRead : TItem::kFailed;
}

// Items until a ']' follows one, the file ends or one breaks the syntax; what
// was read stays (a broken submenu with the items it had).
TParse ParseItems(TMenuFileReader& reader, TUserMenuList& list, uint16_t& id) {
  for (;;) {
    if (!reader.NextItemLine()) return TParse::kEnd;
    TUserMenuItem item;
    TItem r = ParseItem(reader, item, id);
    if (r != TItem::kFailed || item.Kind == kActSubmenu) list.push_back(std::move(item));
    if (r == TItem::kFailed) return TParse::kFailed;
    if (r == TItem::kFileEnded) return TParse::kEnd;
    // The item's own ']' is already consumed, so another on the same line closes this level. No
    // new line is fetched in between, so a line ending in ']]]' closes its item, the submenu
    // around it and the submenu around that. At the top level such an extra bracket ends the
    // reading of the file.
    if (TMenuFileReader::Char(']')) return TParse::kClosed;
  }
}

//--- writing

std::string Quoted(const std::string& text) {
  // A quote inside is doubled, as the reader takes it.
  std::string out = "\"";
  // The text a"b is written as "a""b".
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string Letter(uint16_t text) { return trw::UiText(text); }

uint16_t LetterOf(uint8_t kind) {
  if (kind == kActSeparator) return kSeparatorLetter;
  for (const TKindLetter& l : kItemLetters)
    if (l.kind == kind) return l.text;
  return 0;
}

// '["library"].name' as the two strings of a function item; false for another command.
bool SplitLibraryCall(const std::string& command, std::string& library, std::string& name) {
  // Five characters is the shortest form that fits, [""]. with both parts empty. The library ends
  // at the first closing mark after it, and everything behind that is the name.
  if (command.size() < 5 || command.compare(0, 2, "[\"") != 0) return false;
  size_t close = command.find("\"].", 2);
  if (close == std::string::npos) return false;
  library = command.substr(2, close - 2);
  name = command.substr(close + 3);
  return true;
}

void ItemLines(const TUserMenuList& list, int depth, std::vector<std::string>& lines) {
  const std::string indent(size_t(depth), ' ');
  for (const TUserMenuItem& item : list) {
    if (item.Kind == kActSubmenu) {
      if (item.Items.empty()) continue;  // a submenu without items is not written
      size_t before = lines.size();
      // The line is left open without its ']'. The bracket goes to the end of the last line the
      // children wrote, which is where ParseItems looks for it, so nested submenus that end
      // together pile their brackets up on one line.
      lines.push_back(indent + "[" + Quoted(item.Text) + "," + Letter(LetterOf(kActSubmenu)) + ",");
      ItemLines(item.Items, depth + 1, lines);
      // No child wrote a line, as when a submenu holds nothing but empty submenus. The opening
      // line is taken back, or it would swallow the items that follow it when the file is read
      // again.
      if (lines.size() == before + 1) lines.pop_back();
      else lines.back() += "]";
      continue;
    }
    if (item.Kind == kActSeparator) {
      lines.push_back(indent + "[" + Letter(kSeparatorLetter) + "]");
      continue;
    }
    std::string library, name, command = Quoted(item.Command);
    // A code line that is not a library call keeps its single string; the reader accepts both
    // forms.
    if (item.Kind == kActCodeLine && SplitLibraryCall(item.Command, library, name))
      command = Quoted(library) + "," + Quoted(name);
    lines.push_back(indent + "[" + Quoted(item.Text) + "," + Letter(LetterOf(item.Kind)) + "," + command + "]");
  }
}

// The lines through core's one replacing writer: the old file is kept as .BAK,
// and a failed write leaves it as it was.
bool WriteMenuLines(const std::string& file, const std::vector<std::string>& lines) {
  // Null when the file cannot be created; nothing has been written then.
  TTextFile* out = TTextFile::Create(file, fmCreate, false);
  if (!out) return false;
  bool ansi = MenuFilesAnsi(), ok = true;
  for (const std::string& line : lines) {
    std::string bytes = line;
    if (!ansi)
      for (char& c : bytes) c = char(CharWinToDos(uint8_t(c)));
    // After the first failed write the other lines are skipped, but the file is still passed to
    // FinishFileKeepingBak with the failure, so that it is closed off in one place.
    ok = ok && out->WriteCStr(bytes.c_str(), true);
  }
  ok = ok && out->WriteLineEnd();
  return FinishFileKeepingBak(out, file, ok);
}

//--- trees

const TUserMenuItem* FindIn(const TUserMenuList& list, uint16_t id) {
  // Goes into each submenu before the next item, and a submenu's own id is a match too. The
  // pointer leads into the list and dies when the list is changed or freed.
  for (const TUserMenuItem& item : list) {
    if (item.Id == id) return &item;
    if (const TUserMenuItem* inner = FindIn(item.Items, id)) return inner;
  }
  return nullptr;
}

TMenuNode* WithSeparator(TMenuNode* tree, bool withSeparator) {
  // An empty tree stays null, so a menu without user items gets no lone separator.
  return tree && withSeparator ? AddSeparatorNode(tree) : tree;
}

// Removes from the end of a popup the entries the test says are the user's.
template <class Test>
void RemoveTail(HMENU popup, Test userEntry) {
  // Works backwards and stops at the first entry that is not the user's, so built-in entries above
  // it stay. Submenus and separators both reach the test with id 0; the flag tells them apart.
  // DeleteMenu destroys a submenu along with its entry.
  for (int n = GetMenuItemCount(popup); n > 0; --n) {
    HMENU sub = GetSubMenu(popup, n - 1);
    UINT id = sub ? 0 : GetMenuItemID(popup, n - 1);
    if (!userEntry(sub != nullptr, id)) break;
    DeleteMenu(popup, UINT(n - 1), MF_BYPOSITION);
  }
}

bool HoldsIdIn(HMENU menu, uint16_t first, uint16_t last) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      if (HoldsIdIn(sub, first, last)) return true;
    } else if (UINT id = GetMenuItemID(menu, i); id >= first && id <= last) {
      return true;
    }
  }
  return false;
}

// The block of entries with ids in the range (submenus holding such ids
// belong to it), with the separator in front of it when asked.
void RemoveBlock(HMENU popup, uint16_t first, uint16_t last, bool separatorBefore) {
  int start = -1, end = -1;
  for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
    HMENU sub = GetSubMenu(popup, i);
    UINT id = sub ? 0 : GetMenuItemID(popup, i);
    bool in = sub ? HoldsIdIn(sub, first, last) : (id >= first && id <= last);
    if (in) {
      if (start < 0) start = i;
      end = i;
    } else if (start >= 0) {
      break;
    }
  }
  if (start < 0) return;
  // An entry with id 0 that is no submenu is a separator. With the block at positions 5 to 7 and a
  // separator at 4, start becomes 4 and the entries go in the order 7, 6, 5, 4, so the positions
  // still to be deleted do not shift.
  if (separatorBefore && start > 0 && !GetSubMenu(popup, start - 1) && GetMenuItemID(popup, start - 1) == 0) --start;
  for (int i = end; i >= start; --i) DeleteMenu(popup, UINT(i), MF_BYPOSITION);
}

HMENU PopupHolding(uint16_t command) {
  HMENU bar = MainMenuHandle();
  // The popup is found by a command it holds and not by its caption, so a menu with another
  // caption is still found.
  int at = FindPopupHolding(command, command, 0);
  return at >= 0 ? GetSubMenu(bar, at) : nullptr;
}

// The recent lists share the tail of the operations and documents menus with the user's entries.
// Without this test RemoveTail would stop at them and leave the user entries above them in place.
bool IsRecentId(UINT id) {
  return (id >= cm::RecentTipFirst && id <= cm::RecentTipLast) || (id >= cm::RecentBlankFirst && id <= cm::RecentBlankLast);
}

}  // namespace

int ActionKindOfLetter(const std::string& upperLetter, bool toolbar) {
  if (upperLetter.empty()) return -1;
  if (upperLetter == trw::UiText(kSeparatorLetter)) return kActSeparator;
  for (const TKindLetter& l : kItemLetters) {
    // A button runs one action and cannot open a submenu, so that letter counts as unknown for the
    // toolbar.
    if (toolbar && l.kind == kActSubmenu) continue;
    if (upperLetter == trw::UiText(l.text)) return l.kind;
  }
  return -1;
}

uint16_t ReadUserMenuFile(const std::string& file, TUserMenuList& list, uint16_t firstId) {
  // ParseItem raises the id before using it, so counting starts one lower. A missing or empty file
  // therefore answers firstId - 1, a last id below the first.
  uint16_t id = uint16_t(firstId - 1);
  TMenuFileReader reader(file);
  if (reader.IsOpen()) ParseItems(reader, list, id);
  return id;
}

void ReadFavouritesFile(const std::string& file, TFavouriteList& list) {
  TMenuFileReader reader(file);
  using R = TMenuFileReader;
  while (reader.IsOpen() && reader.NextItemLine()) {
    TFavouriteBlank f;
    // The first broken line ends the reading; the favourites before it remain in the list.
    if (!R::Char('[') || !R::String(f.Name) || !R::Char(',') || !R::String(f.File)) return;
    if (R::Char(',')) {
      if (!R::Keyword(kArchiveLetter)) return;
      f.Archive = true;
    }
    if (!R::Char(']')) return;
    if (!f.File.empty()) CharUpperBuffA(f.File.data(), DWORD(f.File.size()));
    list.push_back(std::move(f));
  }
}

bool WriteUserMenuFile(const std::string& file, const TUserMenuList& list) {
  std::vector<std::string> lines;
  ItemLines(list, 0, lines);
  return WriteMenuLines(file, lines);
}

bool WriteFavouritesFile(const std::string& file, const TFavouriteList& list) {
  std::vector<std::string> lines;
  for (const TFavouriteBlank& f : list)
    lines.push_back("[" + Quoted(f.Name) + "," + Quoted(f.File) + (f.Archive ? "," + Letter(kArchiveLetter) : "") + "]");
  return WriteMenuLines(file, lines);
}

// These pointers are borrowed: the lists stay owned here, and FreeUserMenus makes the pointers
// invalid.
TFavouriteList* Favourites() { return gFavourites.get(); }
TUserMenuList* UserMenuItems() { return gUser.get(); }
TUserMenuList* HelpMenuItems() { return gHelp.get(); }
TUserMenuList* SetupMenuItems() { return gSetup.get(); }

void LoadUserMenus() {
  if (!gFavourites) {
    gFavourites = std::make_unique<TFavouriteList>();
    ReadFavouritesFile(UIConfigPath("TRFAVOR.INI"), *gFavourites);
  }
  const struct {
    std::unique_ptr<TUserMenuList>* list;
    const char* file;
    uint16_t first;
  } files[] = {{&gUser, "TRUSRMNU.INI", kUserMenuFirst},
               {&gHelp, "TRHLPMNU.INI", kHelpMenuFirst},
               {&gSetup, "TRDEVMNU.INI", kSetupMenuFirst}};
  for (const auto& f : files) {
    // A list already in memory is kept with any changes made to it. A missing file leaves an empty
    // list and not null, so it is not looked for again until the lists are freed.
    if (*f.list) continue;
    *f.list = std::make_unique<TUserMenuList>();
    ReadUserMenuFile(UIConfigPath(f.file), **f.list, f.first);
  }
  if (TCustomSectionList* custom = CustomSections()) {
    // Unlike the four lists above, the custom items are read anew on each call. Numbering starts
    // over, and the old items are cleared because the reader appends. If the first file uses three
    // ids they are 39001 to 39003, and the next section starts at 39004.
    custom->NextId = 39000;
    for (TCustomSectionItems& s : custom->Sections) {
      s.Items.clear();
      s.FirstId = uint16_t(custom->NextId + 1);
      custom->NextId = ReadUserMenuFile(UIConfigPath(s.File), s.Items, s.FirstId);
      s.LastId = custom->NextId;
    }
  }
}

void FreeUserMenus() {
  gFavourites.reset();
  gUser.reset();
  gHelp.reset();
  gSetup.reset();
  if (TCustomSectionList* custom = CustomSections()) {
    // The sections themselves remain and just lose their items; FreeCustomSections drops the
    // sections.
    for (TCustomSectionItems& s : custom->Sections) s.Items.clear();
    custom->NextId = 39000;
  }
}

bool SaveUserMenus() {
  bool ok = true;
  // The write stands before '&& ok', so one failed file does not keep the others from being
  // written. A list that was never read is null and its file is left alone.
  if (gFavourites) ok = WriteFavouritesFile(UIConfigPath("TRFAVOR.INI"), *gFavourites) && ok;
  if (gUser) ok = WriteUserMenuFile(UIConfigPath("TRUSRMNU.INI"), *gUser) && ok;
  if (gHelp) ok = WriteUserMenuFile(UIConfigPath("TRHLPMNU.INI"), *gHelp) && ok;
  if (gSetup) ok = WriteUserMenuFile(UIConfigPath("TRDEVMNU.INI"), *gSetup) && ok;
  if (TCustomSectionList* custom = CustomSections())
    for (const TCustomSectionItems& s : custom->Sections) ok = WriteUserMenuFile(UIConfigPath(s.File), s.Items) && ok;
  return ok;
}

void FreeAllUserMenus() {
  FreeUserMenus();
  FreeCustomSections();
  FreeToolbarActions();
}

const TUserMenuItem* FindUserMenuItem(uint16_t id) {
  // The ranges do not overlap, so the id alone picks the list. Null also comes back for a list not
  // yet loaded.
  if (id >= kUserMenuFirst && id <= kUserMenuLast) return gUser ? FindIn(*gUser, id) : nullptr;
  if (id >= kHelpMenuFirst && id <= kHelpMenuLast) return gHelp ? FindIn(*gHelp, id) : nullptr;
  if (id >= kSetupMenuFirst && id <= kSetupMenuLast) return gSetup ? FindIn(*gSetup, id) : nullptr;
  if (id >= 39001 && id <= 39950 && CustomSections())
    for (const TCustomSectionItems& s : CustomSections()->Sections)
      if (const TUserMenuItem* item = FindIn(s.Items, id)) return item;
  return nullptr;
}

TMenuNode* FavouritesTree() {
  if (!gFavourites || gFavourites->empty()) return nullptr;
  TMenuNode* tree = nullptr;
  // Goes from the last to the first, because each new node is put in front of the tree passed to
  // it. The favourite at index 2 gets the caption "&3. " with its name, and the id 37103. A node
  // that could not be made is left out and the chain goes on without it.
  for (size_t i = gFavourites->size(); i-- > 0;) {
    std::string caption = "&" + std::to_string(i + 1) + ". " + (*gFavourites)[i].Name;
    if (TMenuNode* n = AddMenuNodeText(caption.c_str(), "", 0, tree, kFavouritesHint, kFavouritesHelpTopic,
                                       uint16_t(kFavouriteFirst + i)))
      tree = n;
  }
  return AddSeparatorNode(tree);
}

TMenuNode* UserMenuTree(const TUserMenuList& list) {
  TMenuNode* tree = nullptr;
  for (size_t i = list.size(); i-- > 0;) {
    const TUserMenuItem& item = list[i];
    TMenuNode* node = nullptr;
    if (item.Kind == kActSubmenu) {
      node = TMenuNode::ConstructText(item.Text.c_str(), tree, kCustomMenuHint);
      if (node) {
        node->HelpTopic = kUserMenuHelpTopic;
        node->Child = UserMenuTree(item.Items);
      }
    } else if (item.Kind == kActSeparator || IsSeparatorCaption(item.Text)) {
      // A caption that IsSeparatorCaption accepts makes a separator even when the item has a
      // command.
      node = AddSeparatorNode(tree);
    } else {
      // A copy, since the hotkey part is split off for the menu while item.Text must keep it to be
      // written back to the file.
      std::string caption = item.Text;
      THotkey hotkey;
      bool keyed = SplitCaptionHotkey(caption, item.Id, hotkey);
      node = AddMenuNodeText(caption.c_str(), "", item.Kind == kActBlankEvent ? kMenuAskState : 0, tree,
                             kCustomMenuHint, kUserMenuHelpTopic, item.Id);
      // Building a tree also registers hotkeys, so ClearUserHotkeys has to run before the trees
      // are built again.
      if (node && keyed && hotkey.Key) AddUserHotkey(hotkey);
    }
    if (node) tree = node;
  }
  return tree;
}

TMenuNode* UserItemsTree(bool withSeparator) {
  return gUser ? WithSeparator(UserMenuTree(*gUser), withSeparator) : nullptr;
}
TMenuNode* HelpItemsTree(bool withSeparator) {
  return gHelp ? WithSeparator(UserMenuTree(*gHelp), withSeparator) : nullptr;
}
TMenuNode* SetupItemsTree(bool withSeparator) {
  return gSetup ? WithSeparator(UserMenuTree(*gSetup), withSeparator) : nullptr;
}

void RebuildUserMenus(bool reload) {
  TMainFrame* frame = Frame();
  HMENU bar = MainMenuHandle();
  LoadUserMenus();
  // Must come before the trees: UserMenuTree registers the hotkeys while it builds, and clearing
  // later would lose them.
  ClearUserHotkeys();
  TMenuNode* user = UserItemsTree(true);
  TMenuNode* help = HelpItemsTree(true);
  TMenuNode* favourites = FavouritesTree();
  TMenuNode* setup = SetupItemsTree(false);
  HMENU operations = PopupHolding(cm::Journal), documents = PopupHolding(cm::FillBlank),
        helpMenu = PopupHolding(cm::HelpWindow), setupMenu = PopupHolding(cm::InitialBalances);
  // The limits lie just below the first id of each kind: user items start at 37701 and favourites
  // at 37101.
  if (operations)
    RemoveTail(operations, [](bool sub, UINT id) { return sub || id == 0 || id >= 37700 || IsRecentId(id); });
  if (documents)
    RemoveTail(documents, [](bool sub, UINT id) { return sub || id == 0 || id >= 37100 || IsRecentId(id); });
  // The last argument follows the way the trees are built: help items come with a leading
  // separator, which has to go with them, and setup items come without one.
  if (helpMenu) RemoveBlock(helpMenu, 40100, 40600, true);
  if (setupMenu) RemoveBlock(setupMenu, 40600, 41100, false);
  if (TCustomSectionList* custom = CustomSections()) {
    for (const TCustomSectionItems& s : custom->Sections) {
      int at = FindTopLevelByCaption(s.Text);
      if (at < 0) continue;
      HMENU popup = GetSubMenu(bar, at);
      if (popup) RemoveTail(popup, [](bool sub, UINT id) { return sub || id == 0 || id >= 39000; });
      // On reload the whole top-level menu goes, not just its items. FreeCustomSections waits
      // until after the loop, which still needs the captions.
      if (reload) DeleteMenu(bar, UINT(at), MF_BYPOSITION);
    }
    if (reload) FreeCustomSections();
  }
  RemoveCommandStates(frame, 37700, 38200);
  RemoveCommandStates(frame, 40100, 40600);
  RemoveCommandStates(frame, 39000, 39950);
  RemoveCommandStates(frame, 40600, 41100);
  // The records of the deleted entries are recognised by help topic, which also covers the
  // favourites, whose ids are in none of the ranges above.
  if (frame)
    std::erase_if(frame->CommandTable, [](const TCommandRecord& r) { return r.HelpTopic == cm::FavouritesHelpTopic || r.HelpTopic == cm::UserMenuHelpTopic; });
  if (reload) {
    // Deleting a top-level entry destroys its popup, so the handles found earlier may be stale and
    // are looked up again.
    operations = PopupHolding(cm::Journal);
    documents = PopupHolding(cm::FillBlank);
    helpMenu = PopupHolding(cm::HelpWindow);
    setupMenu = PopupHolding(cm::InitialBalances);
  }
  if (operations) AppendTreeToPopup(frame, operations, user);
  if (documents) AppendTreeToPopup(frame, documents, favourites);
  if (helpMenu) {
    int after = MenuCommandPosition(helpMenu, cm::Guide);
    if (after < 0) after = MenuCommandPosition(helpMenu, cm::HelpMode);
    InsertTreeIntoPopup(frame, helpMenu, after, help);
  }
  if (setupMenu) {
    int at = MenuCommandPosition(setupMenu, cm::InitialBalances);
    if (at >= 0) InsertTreeIntoPopup(frame, setupMenu, at + 1, setup);
  }
  if (reload) {
    ApplyMenuIniToMenuBar(bar);
    // The section list was freed above. This call reads the item files of the sections that exist
    // after TRMENU.INI was applied; the four other lists are in memory and stay as they are.
    LoadUserMenus();
  }
  if (TCustomSectionList* custom = CustomSections()) {
    for (const TCustomSectionItems& s : custom->Sections) {
      int at = FindTopLevelByCaption(s.Text);
      if (at < 0) continue;
      TMenuNode* items = CustomSectionTree(s.Number, false);
      AppendTreeToPopup(frame, GetSubMenu(bar, at), items);
      FreeMenuTree(items);
    }
  }
  // The trees were just descriptions of what to insert and are owned by this function; null ones
  // occur when there were no items.
  FreeMenuTree(user);
  FreeMenuTree(help);
  FreeMenuTree(favourites);
  FreeMenuTree(setup);
  // RemoveTail took the recent entries away together with the user's, so they have to be built
  // again, after the user items are in.
  RebuildRecentTypicalOpsMenu();
  RebuildRecentBlanksMenu();
  RebuildRecentSourcesMenu();
  // Windows does not repaint the bar by itself when its top-level entries change; changes inside a
  // popup need no repaint.
  if (reload && MainWindowHandle()) DrawMenuBar(MainWindowHandle());
}
