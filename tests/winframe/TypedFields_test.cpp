// The typed fields in real grid dialogs: number texts reformatted as the user
// types, money rounded to kopecks, ranges and steps, the calculator hook, date
// and time typed over their pictures, and the account fields.
#include <functional>
#include <string>
#include <vector>
#include "GridTest.h"
#include "Shot.h"
#include "WinframeTest.h"
#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "winframe/FieldServices.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiDateInput.h"
#include "winframe/TUiNumberInput.h"

namespace {
// Each test describes its controls in a callback, which BuildControls runs before adding the
// standard buttons. The callback also hands the field pointers back through captured variables, so
// they are valid once the dialog is built and until it is freed.
class FieldDialog : public TUiDialog {
 public:
  std::function<void(FieldDialog*)> build;
  explicit FieldDialog(std::function<void(FieldDialog*)> b) : TUiDialog(nullptr, "Поля"_ru, 1), build(std::move(b)) {}
  bool BuildControls() override {
    build(this);
    return AddStdButtons(0x40 | 0x100);
  }
};

std::string Text(HWND w) {
  // Starts empty, so a failed read gives "" and not stray bytes; longer texts are cut at 299
  // characters.
  char text[300] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Sets the number-format switches and the separator for one test, then puts them back.
struct FormatScope {
  // Both members take the current values before the constructor body changes them. The destructor
  // also runs when an ASSERT leaves the test early, so no test inherits another's format.
  TNumberFormatSettings saved = NumberFormatSettings;
  char separator = GetThousandsSep();
  FormatScope(uint16_t switches, char sep) {
    NumberFormatSettings.switches = switches;
    SetThousandsSep(sep);
  }
  ~FormatScope() {
    NumberFormatSettings = saved;
    SetThousandsSep(separator);
  }
};

class TypedFields : public ::testing::Test {
 protected:
  void SetUp() override { InitWinVersion(); }
  // The services are shared by the whole program; clearing them keeps one test's hooks out of the
  // next.
  void TearDown() override { SetFieldServices({}); }
  FieldDialog* Open(std::function<void(FieldDialog*)> build) {
    auto d = NewUiDialog<FieldDialog>(std::move(build));
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(d && d->CreateHandle());
    SetForegroundWindow(d->Window);
    return d;
  }
};

bool PutOnClipboard(HWND owner, const char* text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  // The clipboard takes only movable memory, and the extra byte holds the terminating zero. After
  // SetClipboardData succeeds the block belongs to the system, so it is not freed here.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
  strcpy(static_cast<char*>(GlobalLock(g)), text);
  GlobalUnlock(g);
  SetClipboardData(CF_TEXT, g);
  CloseClipboard();
  return true;
}

// Types keys into a field: characters, or "\b" Backspace, "\x7f" Delete, "\x01" select all.
void Type(TUiInputLine* f, const std::string& keys) {
  SetFocus(f->Window);
  // Delete goes as a key press because it produces no character; the rest go as WM_CHAR. The cast
  // to unsigned char keeps Cyrillic codes above 0x7F from turning into large sign-extended values.
  for (char k : keys) {
    if (k == '\x7f') SendMessageA(f->Window, WM_KEYDOWN, VK_DELETE, 0);
    else if (k == '\x01') f->SelectAll();
    else SendMessageA(f->Window, WM_CHAR, WPARAM(static_cast<unsigned char>(k)), 1);
  }
}
}  // namespace

TEST_F(TypedFields, NumberTextsAreReformattedAsTheUserTypes) {
  FormatScope format(kNfKopecks | kNfSepInSums, ' ');
  TUiNumberInput *fixed = nullptr, *free = nullptr, *whole = nullptr;
  FieldDialog* d = Open([&](FieldDialog* d) {
    fixed = TUiNumberInput::Construct(d, 12, 2, 20, 2, 0, 0, true, false);
    free = TUiNumberInput::Construct(d, 12, 4, 20, TUiNumberInput::kFreeDecimals, 0, 0, false, false);
    whole = TUiNumberInput::ConstructRange(d, 12, 6, 8, 0, 0, false);
    for (TUiInputLine* f : {fixed, free, whole}) d->AddControl(f, "");
  });
  ASSERT_TRUE(fixed && free && whole);
  // "caret" is where typing starts, "after" where it must end; both count characters of the text
  // as shown, separators included. Typing 1234 into the empty field gives "1 234.00" with the
  // caret at 5, behind the 4 and before the point.
  struct Case {
    const char* what;
    TUiNumberInput* field;
    const char* start;
    int caret;
    const char* keys;
    const char* text;
    int after;
  } cases[] = {
      {"digits into an empty fixed field", fixed, "", 0, "1234", "1 234.00", 5},
      {"a point jumps to the point", fixed, "1 234.00", 2, ",", "1 234.00", 6},
      {"decimals type over the zeros", fixed, "1 234.00", 6, "56", "1 234.56", 8},
      {"a third decimal is refused", fixed, "1 234.56", 8, "7", "1 234.56", 8},
      {"comma text is regrouped", fixed, "1234,5", 6, "\x7f", "1 234.50", 7},
      {"Backspace after a separator", fixed, "1 234.56", 2, "\b", "234.56", 0},
      {"Backspace after the point", fixed, "12.34", 3, "\b", "1.34", 1},
      {"minus on the whole text", fixed, "12.34", 0, "\x01-", "-0.00", 2},
      {"plus drops the sign", fixed, "-12.34", 6, "+", "12.34", 5},
      {"a lone twelve gets its decimals", fixed, "12", 2, "\x7f", "12.00", 2},
      {"minus in front of a number", fixed, "5.00", 1, "-", "-5.00", 2},
      {"a comma moves the point", free, "12.34", 1, ",", "1.234", 2},
      {"free decimals stop at six", free, "1.123456", 8, "7", "1.123456", 8},
      {"a leading zero is replaced", whole, "0", 1, "5", "5", 1},
      {"a point in a whole number is dropped", whole, "12", 2, ".", "12", 2},
      {"empty free field", free, "", 0, "\x7f", "0", 1},
  };
  // Backspace just behind a separator or the fixed point takes the digit before it: "1 234.56" at
  // 2 becomes "234.56", and "12.34" at 3 becomes "1.34". Removing only the mark would change
  // nothing, since reformatting puts it back.
  for (const Case& c : cases) {
    // The text is set raw, without reformatting, so "1234,5" stays as it is until a key comes.
    // Delete at the end of the text removes nothing and serves only to set the reformatting off.
    SetWindowTextA(c.field->Window, c.start);
    SetFocus(c.field->Window);
    // Set after the focus, which may move the caret; Type focuses the same window again, which
    // changes nothing.
    c.field->SetCaret(c.caret);
    Type(c.field, c.keys);
    EXPECT_EQ(Text(c.field->Window), c.text) << c.what;
    EXPECT_EQ(c.field->CaretPos(), c.after) << c.what;
  }
  // The point jumps also for free decimals when the switch says so.
  NumberFormatSettings.switches |= kNfJumpToPoint;
  // The same text, caret and key gave "1.234" in the spirit of the case above, where the comma
  // moved the point; with the switch on the text stays and the caret passes the point, to 3.
  SetWindowTextA(free->Window, "12.34");
  free->SetCaret(1);
  Type(free, ",");
  EXPECT_EQ(Text(free->Window), "12.34");
  EXPECT_EQ(free->CaretPos(), 3);
  TUiObject::Free(d);
}

TEST_F(TypedFields, MoneyIsRoundedToKopecksAndAPasteNeverDropsAThirdDecimal) {
  FormatScope format(kNfKopecks, ' ');
  TUiMoneyInput* money = nullptr;
  FieldDialog* d = Open([&](FieldDialog* d) {
    money = TUiMoneyInput::Construct(d, 12, 2);
    d->AddControl(money, "");
  });
  ASSERT_TRUE(money);
  EXPECT_EQ(money->Decimals, 2);
  EXPECT_EQ(money->DataSize(), 8);
  EXPECT_NE(money->Button, nullptr);  // the calculator
  EXPECT_EQ(money->Spin, nullptr);
  // Half a kopeck below zero, -0.005, gives 0 and not -1. Separators are skipped, so "1 000.01" is
  // 100001 kopecks, and a text that is no number reads as 0.
  struct Case { const char* text; Kopecks kopecks; } reads[] = {
      {"12.346", 1235}, {"12.344", 1234}, {"-0.005", 0}, {"1 000.01", 100001}, {"abc", 0}};
  for (const Case& c : reads) {
    SetWindowTextA(money->Window, c.text);
    // A value no case expects, so a result of 0 has to have been written by GetData.
    Kopecks k = -1;
    money->GetData(&k);
    EXPECT_EQ(k, c.kopecks) << c.text;
  }
  Kopecks stored = 1234;
  money->SetData(&stored);
  EXPECT_EQ(Text(money->Window), "12.34");

  // Empties the field first, so the text afterwards is either the pasted amount or still empty
  // when the paste was refused.
  auto paste = [&](const char* text) {
    ASSERT_TRUE(PutOnClipboard(money->Window, text));
    SetWindowTextA(money->Window, "");
    SendMessageA(money->Window, WM_PASTE, 0, 0);
  };
  paste("12.346");
  EXPECT_EQ(Text(money->Window), "");  // refused, the text as it was
  paste("12.3");
  EXPECT_EQ(Text(money->Window), "12.30");
  paste("7.340");  // a zero past the kopecks loses nothing
  EXPECT_EQ(Text(money->Window), "7.34");
  SetWindowTextA(money->Window, "5.00");
  money->SelectAll();
  // 0x16 is the character Ctrl+V produces. The clipboard still holds "7.340" from the last paste,
  // and it replaces the selected "5.00".
  SendMessageA(money->Window, WM_CHAR, 0x16, 1);  // Ctrl+V takes the same way
  EXPECT_EQ(Text(money->Window), "7.34");
  ASSERT_TRUE(PutOnClipboard(money->Window, "9.999"));
  SendMessageA(money->Window, WM_CHAR, 0x16, 1);
  // The refused amount leaves the earlier one standing; it is not cut to 9.99 or rounded to 10.00.
  EXPECT_EQ(Text(money->Window), "7.34");
  TUiObject::Free(d);
}

TEST_F(TypedFields, RangesAreCheckedOnOkAndStepsStopAtTheirEnds) {
  FormatScope format(0, ' ');
  TUiNumberInput *ranged = nullptr, *open = nullptr;
  TUiByteInput* byte = nullptr;
  FieldDialog* d = Open([&](FieldDialog* d) {
    ranged = TUiNumberInput::ConstructRange(d, 12, 2, 4, 1, 10, false);
    open = TUiNumberInput::ConstructRange(d, 12, 4, 6, 0, 0, false);
    byte = TUiByteInput::Construct(d, 12, 6);
    for (TUiInputLine* f : {static_cast<TUiInputLine*>(ranged), static_cast<TUiInputLine*>(open),
                            static_cast<TUiInputLine*>(byte)})
      d->AddControl(f, "");
  });
  ASSERT_TRUE(ranged && open && byte);
  ASSERT_NE(ranged->Spin, nullptr);
  // Collects the message boxes the checks raise, so their number and wording can be compared.
  TModalRecorder boxes;
  // Validate judges the text it is given, so the field's window need not hold it.
  PStr text("11");
  EXPECT_FALSE(ranged->Validate(text));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text), "Допустимый диапазон здесь: от 1 до 10");
  text = PStr("1x");
  EXPECT_FALSE(ranged->Validate(text));
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text), "Неправильно введено число");
  text = PStr("-99999");
  EXPECT_TRUE(open->Validate(text));  // minimum and maximum both 0: no range

  // Up and Down step with the spin; at the end of the range nothing moves.
  SetWindowTextA(ranged->Window, "9");
  SetFocus(ranged->Window);
  // The first Up goes from 9 to 10, the upper end; the second must neither pass it nor wrap round
  // to 1.
  for (int i = 0; i < 2; ++i) SendMessageA(ranged->Window, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Text(ranged->Window), "10");
  SendMessageA(ranged->Window, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Text(ranged->Window), "9");
  SetWindowTextA(ranged->Window, "1");
  // A step down from the lower end is reported as not made.
  EXPECT_FALSE(ranged->StepValue(false));

  // Whole numbers keep the low bits of the rounded value.
  SetWindowTextA(byte->Window, "2.5");
  uint8_t b = 0;
  byte->GetData(&b);
  // The half goes up: 2.5 reads as 3, while -7.4 below goes to the nearer -7.
  EXPECT_EQ(b, 3);
  int32_t n = 0;
  SetWindowTextA(open->Window, "-7.4");
  open->GetData(&n);
  EXPECT_EQ(n, -7);
  TUiObject::Free(d);
}

TEST_F(TypedFields, TheCalculatorButtonRunsTheShellsCalculatorOnF2) {
  FormatScope format(kNfKopecks, ' ');
  TUiMoneyInput* money = nullptr;
  TUiInputLine* next = nullptr;
  FieldDialog* d = Open([&](FieldDialog* d) {
    money = TUiMoneyInput::Construct(d, 12, 2);
    next = TUiInputLine::ConstructText(d, 12, 4, 10);
    d->AddControl(money, "");
    d->AddControl(next, "");
  });
  SetWindowTextA(money->Window, "1,5");
  SetFocus(money->Window);
  SendMessageA(money->Window, WM_KEYDOWN, VK_F2, 0);  // no calculator installed: nothing happens
  EXPECT_EQ(Text(money->Window), "1,5");
  // Static because the hook below captures nothing and so cannot reach a local variable.
  static std::string seen;
  TFieldServices services;
  services.RunCalculator = [](HWND, const PStr& text, PStr& result, int) {
    seen = std::string(text.View());
    // A third decimal is returned on purpose: the field has to round 2.345 to its own 2.35 before
    // showing it.
    result = PStr("2.345");
    return true;
  };
  SetFieldServices(services);
  SendMessageA(money->Window, WM_KEYDOWN, VK_DOWN, 0);  // Down never opens the calculator
  EXPECT_TRUE(seen.empty());
  // The Down key may have moved the focus, so it is put back before F2.
  SetFocus(money->Window);
  SendMessageA(money->Window, WM_KEYDOWN, VK_F2, 0);
  // The remaining messages are handled before the text and the focus are checked; taking the
  // result moves on to the next field.
  DrainDialog(d->Window);
  // The hook gets the text without the comma the window shows.
  EXPECT_EQ(seen, "15");
  EXPECT_EQ(Text(money->Window), "2.35");  // the result shown as the field keeps it
  EXPECT_EQ(GetFocus(), next->Window);
  TUiObject::Free(d);
}

// A date typed with its dots, as written on paper, over the date the field
// holds: the dot after a part the field closed itself is not written twice,
// and a dot after a short part fills it with a leading zero.
TEST_F(TypedFields, ADateTypedWithItsSeparatorsReadsAsTyped) {
  TUiDateInput* date = nullptr;
  TUiTimeInput* time = nullptr;
  FieldDialog* d = Open([&](FieldDialog* d) {
    date = TUiDateInput::Construct(d, 12, 2, "Дата");
    time = TUiTimeInput::Construct(d, 12, 4, "");
    d->AddControl(date, "");
    d->AddControl(time, "");
  });
  struct Case { const char* typed; const char* text; } cases[] = {
      {"14.12.2026", "14.12.2026"}, {"1.2.2027", "01.02.2027"}, {"14122026", "14.12.2026"},
      {"3.11.2025", "03.11.2025"},  {"..", "15.12.2026"},       {"15.12.2026.", "15.12.2026"},
  };
  for (const Case& c : cases) {
    // Each case types over a complete date from its first character. In "14.12.2026" the caret has
    // already passed the dot once 14 is complete, so the typed dot adds nothing; in "1.2.2027" the
    // dot closes a short part and 1 becomes 01. Two dots alone step through the parts and change
    // no digit.
    SetWindowTextA(date->Window, "15.12.2026");
    date->SetCaret(0);
    Type(date, c.typed);
    EXPECT_EQ(Text(date->Window), c.text) << c.typed;
  }
  SetWindowTextA(time->Window, "__:__:__");
  time->SetCaret(0);
  // The same rule with colons: 9 and 5 are each closed by the typed colon as 09 and 05.
  Type(time, "9:5:00");
  EXPECT_EQ(Text(time->Window), "09:05:00");
  TUiObject::Free(d);
}

TEST_F(TypedFields, DatesAndTimesAreTypedOverTheirPicturesAndStepped) {
  TUiDateInput* date = nullptr;
  TUiTimeInput* time = nullptr;
  FieldDialog* d = Open([&](FieldDialog* d) {
    date = TUiDateInput::Construct(d, 12, 2, "Дата");
    time = TUiTimeInput::Construct(d, 12, 4, "");
    d->AddControl(date, "");
    d->AddControl(time, "");
  });
  ASSERT_TRUE(date && time && date->Button && date->Spin && time->Spin);
  EXPECT_EQ(time->Button, nullptr);
  // The no-date value is shown as the bare picture, not as some early date.
  DayNum none = kNoDate;
  date->SetData(&none);
  EXPECT_EQ(Text(date->Window), "__.__.____");
  date->SetCaret(0);
  Type(date, "3");
  EXPECT_EQ(Text(date->Window), "3_.__.____");
  // One digit leaves the caret inside the day; the second completes it and carries the caret over
  // the dot, to 3.
  EXPECT_EQ(date->CaretPos(), 1);
  Type(date, "1");
  EXPECT_EQ(date->CaretPos(), 3);
  // Fills the month with 12 and the first half of the year with 20.
  Type(date, "1220");
  EXPECT_EQ(Text(date->Window), "31.12.20__");
  DayNum read = 0;
  date->GetData(&read);
  EXPECT_EQ(read, kNoDate);  // a year left half empty is no date, not 2020 or 2000
  TModalRecorder boxes;
  PStr text;
  date->GetText(text);
  EXPECT_FALSE(date->Validate(text));
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text), "Некорректное задание даты");
  // Typing goes on where the caret stopped, so these two digits complete the year 2024.
  Type(date, "24");
  date->GetData(&read);
  EXPECT_EQ(read, EncodeDayNum(31, 12, 2024));
  // Up moves by a whole day even though the caret stands at the year, and the day carries into
  // month and year.
  SendMessageA(date->Window, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Text(date->Window), "01.01.2025");
  // One part is left empty at a time; none of them may be filled in by a default.
  for (const char* empty : {"31.__.2024", "__.12.2024", "31.12.____"}) {
    SetWindowTextA(date->Window, empty);
    date->GetData(&read);
    EXPECT_EQ(read, kNoDate) << empty;
  }
  // Ctrl with F2: today, without the calendar.
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(date->Window, WM_KEYDOWN, VK_F2, 0);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  date->GetData(&read);
  EXPECT_EQ(read, TodayDayNum());
  // Still only the box from the failed date check above.
  EXPECT_TRUE(boxes.Shown().size() == 1u);  // no calendar was opened

  TimeSecs t = kNoTime;
  time->SetData(&t);
  EXPECT_EQ(Text(time->Window), "__:__:__");
  time->SetCaret(0);
  // The colon after the hours and the one after the minutes are passed without being typed.
  Type(time, "0930");
  EXPECT_EQ(Text(time->Window), "09:30:__");
  // The caret chooses the part that steps. Hours and minutes wrap within themselves: 12:59:30 goes
  // up to 12:00:30 with the hour unchanged. At the seconds the whole time steps, so 23:59:59 goes
  // up to 00:00:00 and back down. The caret stays where it was, so the key can be repeated.
  struct Step { const char* start; int caret; WPARAM key; const char* text; } steps[] = {
      {"23:40:10", 1, VK_UP, "00:40:10"},   {"00:40:10", 0, VK_DOWN, "23:40:10"},
      {"12:59:30", 4, VK_UP, "12:00:30"},   {"12:00:30", 3, VK_DOWN, "12:59:30"},
      {"23:59:59", 7, VK_UP, "00:00:00"},   {"00:00:00", 7, VK_DOWN, "23:59:59"},
  };
  for (const Step& s : steps) {
    SetWindowTextA(time->Window, s.start);
    time->SetCaret(s.caret);
    SendMessageA(time->Window, WM_KEYDOWN, s.key, 0);
    EXPECT_EQ(Text(time->Window), s.text) << s.start;
    EXPECT_EQ(time->CaretPos(), s.caret) << s.start;
  }
  // Each part one above its largest value, then a part left unfilled and an empty text.
  for (const char* bad : {"24:00:00", "12:60:00", "12:00:60", "12:__:00", ""}) {
    SetWindowTextA(time->Window, bad);
    time->GetData(&t);
    EXPECT_EQ(t, kNoTime) << bad;
    time->GetText(text);
    EXPECT_FALSE(time->Validate(text)) << bad;
    EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text), "Некорректное задание времени");
  }
  TUiObject::Free(d);
}

TEST_F(TypedFields, AccountCodesAreCheckedAndChosen) {
  TUiAccountInput *code = nullptr, *leaf = nullptr;
  TUiAccountListInput* list = nullptr;
  FieldDialog* d = Open([&](FieldDialog* d) {
    code = TUiAccountInput::Construct(d, 12, 2, false, "Счет"_ru, 0);
    leaf = TUiAccountInput::Construct(d, 12, 4, true, nullptr, 10);
    list = TUiAccountListInput::Construct(d, 12, 6, 20, 60);
    for (TUiInputLine* f : {static_cast<TUiInputLine*>(code), static_cast<TUiInputLine*>(leaf),
                            static_cast<TUiInputLine*>(list)})
      d->AddControl(f, "");
  });
  ASSERT_TRUE(code && leaf && list);
  EXPECT_EQ(code->DataSize(), 51);
  // Static because the hooks capture nothing; cleared here because the values would survive if the
  // test ran again in one process.
  static std::vector<std::string> asked, notFound;
  asked.clear();
  notFound.clear();
  TFieldServices services;
  // The three answers an account can get: 60 exists, 62 exists but has sub-accounts, and anything
  // else is unknown.
  services.FindScet = [](const PStr& c) {
    std::string s(c.View());
    return s == "60" ? TScetLookup::Found : s == "62" ? TScetLookup::HasSubScets : TScetLookup::None;
  };
  services.ShowScetNotFound = [](TUiObject*, const PStr& c) { notFound.push_back(std::string(c.View())); };
  services.SelectScet = [](TUiObject*, const PStr& caption, PStr& c, int mode) {
    // One line per request, caption|code|mode, so a single comparison checks what the field asked
    // and in which order.
    asked.push_back(trw::AnsiToUtf8(std::string(caption.View())) + "|" + std::string(c.View()) + "|" +
                    std::to_string(mode));
    // The choice answers "62/" with a sub-account and all else with 71, which shows whether the
    // field passed the account's prefix.
    c = PStr(std::string(c.View()) == "62/" ? "62/1" : "71");
    return true;
  };
  SetFieldServices(services);
  PStr text("99");
  EXPECT_FALSE(code->Validate(text));
  EXPECT_EQ(notFound, std::vector<std::string>{"99"});
  text = PStr("");
  EXPECT_FALSE(code->Validate(text));  // an empty code opens the choice; the next OK checks it
  // Validate still returns false, but the chosen code is already in the window.
  EXPECT_EQ(Text(code->Window), "71");
  text = PStr("60");
  EXPECT_TRUE(code->Validate(text));
  text = PStr("62");
  EXPECT_TRUE(leaf->Validate(text));  // an account with sub-accounts asks for one of them
  // The chosen sub-account comes back through the text argument. The field asked with "62/" and
  // mode 1, and its null caption became the default title, as the list below shows.
  EXPECT_EQ(text.View(), "62/1");
  EXPECT_EQ(asked, (std::vector<std::string>{"Счет||0", "Выберите счет|62/|1"}));

  // The choice starts from the last code and replaces it: "60;62" asks with 62 and gives "60;71".
  // After a trailing semicolon the new code is added instead, so "60;" keeps its 60, although the
  // choice still starts from it.
  struct Case { const char* start; const char* initial; const char* result; } lists[] = {
      {"60;62", "62", "60;71"}, {"60;", "60", "60;71"}, {"", "", "71"}};
  for (const Case& c : lists) {
    asked.clear();
    text = PStr(c.start);
    ASSERT_TRUE(list->ButtonPressed(text));
    EXPECT_EQ(text.View(), c.result) << c.start;
    EXPECT_EQ(asked, std::vector<std::string>{std::string("Выберите счет|") + c.initial + "|0"}) << c.start;
  }
  TUiObject::Free(d);
}

// A dialog of every kind of field, for a person to look at.
TEST_F(TypedFields, ADialogOfTypedFields) {
  FormatScope format(kNfKopecks | kNfSepInSums, ' ');
#pragma pack(push, 1)
  // The members follow the order in which the fields are added below and have the sizes the fields
  // read and write. Packing leaves no gaps between them; a member moved or resized alone would
  // shift the data of every field after it.
  struct Buffer {
    int32_t count = 12;
    // In kopecks: 1 234 567.89 on the screen.
    Kopecks sum = 123456789;
    double quantity = 2.5;
    double price = 1234.5678;
    DayNum date = EncodeDayNum(31, 12, 2024);
    TimeSecs time = 9 * 3600 + 30 * 60;
    // A length byte and then the characters, so 51 bytes hold at most 50 of them; 4 is the length
    // of "60/1".
    unsigned char account[51] = {4, '6', '0', '/', '1'};
    unsigned char list[31] = {5, '6', '0', ';', '6', '2'};
  } buffer;
#pragma pack(pop)
  auto d = NewUiDialog<FieldDialog>([&](FieldDialog* d) {
    d->AddControl(TUiNumberInput::ConstructRange(d, 2, 2, 6, 1, 999, false), "~Количество строк"_ru);
    d->AddControl(TUiMoneyInput::Construct(d, 2, 4), "~Сумма"_ru);
    d->AddControl(TUiQuantityInput::Construct(d, 2, 6), "К~оличество"_ru);
    d->AddControl(TUiPriceInput::Construct(d, 2, 8), "~Цена"_ru);
    d->AddControl(TUiDateInput::Construct(d, 2, 10, "Дата"_ru), "~Дата"_ru);
    d->AddControl(TUiTimeInput::Construct(d, 2, 12, ""), "~Время"_ru);
    d->AddControl(TUiAccountInput::Construct(d, 2, 14, false, nullptr, 12), "С~чет"_ru);
    d->AddControl(TUiAccountListInput::Construct(d, 2, 16, 20, 30), "Сп~исок счетов"_ru);
  });
  ASSERT_NE(d, nullptr);
  int code = RunScripted(d, &buffer, [&] {
    // Lets the dialog finish painting before its picture is taken.
    Drain();
    SaveWindowShot("typed_fields", d->Window);
  });
  EXPECT_EQ(code, IDOK);
  // The values went into the fields as text and came back on OK, so equality shows that neither
  // the grouping separators nor the pictures changed them.
  EXPECT_EQ(buffer.sum, 123456789);
  EXPECT_EQ(buffer.date, EncodeDayNum(31, 12, 2024));
  EXPECT_EQ(buffer.time, 9 * 3600 + 30 * 60);
  TUiObject::Free(d);
}
