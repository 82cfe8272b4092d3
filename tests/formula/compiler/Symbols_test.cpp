// Symbol tables: the predefined names, every kind of declaration with its
// numbering, duplicates with their messages, hidden names.
#include <memory>

#include "CompilerFixture.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/Symbols.h"

namespace {
// The tests declare names in symbol tables and check lookups, numbering and message texts. These
// two lists supply the requisites and definitions: SetUp registers FakeRekvOpr as their source, so
// a test puts items in the lists first and calls FillPredefinedSymbols afterwards. The fixture's
// scope ties the table and the module to three counters, which the declaring functions advance.
TNamedValueList* gRekv = nullptr;
TNamedValueList* gOpr = nullptr;
// The copy has its own items, with the same names and the fixed type 2, so gRekv and gOpr stay the
// fixture's to delete. A null source gives an empty list, not null.
TNamedValueList* CopyOf(TNamedValueList* source) {
  auto* list = new TNamedValueList(5, 5);
  for (int32_t i = 0; source && i < source->Count; ++i)
    list->Insert(TTypedValue::Create(static_cast<TNamedItem*>(source->At(i))->Name, 2));
  return list;
}
// Any type other than kTypeRequisite gets the definitions.
TNamedValueList* FakeRekvOpr(uint8_t type) { return CopyOf(type == kTypeRequisite ? gRekv : gOpr); }

const TBuiltinName kBuiltins[] = {{"ОКРУГЛ"_ru, 1, nullptr, 10}, {"ДЛИНА"_ru, 1, nullptr, 11}};

}  // namespace

class SymbolsTest : public CompilerFixture {
 protected:
  TSymbolTable table;
  int32_t commons = 0, commonIndex = 0, functions = 0;
  TSymbolScope scope;
  void SetUp() override {
    CompilerFixture::SetUp();
    gRekv = new TNamedValueList(5, 5);
    gOpr = new TNamedValueList(5, 5);
    SetRequisiteSource(FakeRekvOpr);
    scope.Table = &table;
    scope.Module = module;
    scope.CommonCount = &commons;
    scope.CommonIndexCount = &commonIndex;
    scope.FunctionCount = &functions;
  }
  void TearDown() override {
    // The source and the builtin names are set outside the fixture, so they are reset before the
    // lists go; otherwise a later filling could reach deleted lists.
    SetRequisiteSource(nullptr);
    SetBuiltinNames(nullptr, 0);
    delete gRekv;
    delete gOpr;
    CompilerFixture::TearDown();
  }
  // Returns 0 for a name that is not in the table, so a test can expect 0 to mean absent.
  uint8_t KindOf(const char* utf8) {
    TSymbolEntry* e;
    int32_t i;
    return FindSymbol(&table, PStr(trw::Utf8ToAnsi(utf8)), e, i) ? e->Kind : 0;
  }
  PStr N(const char* utf8) { return PStr(trw::Utf8ToAnsi(utf8)); }
};

TEST_F(SymbolsTest, PredefinedNamesOfEachKind) {
  gRekv->Insert(TTypedValue::Create(N("ИНН"), 2));
  gOpr->Insert(TTypedValue::Create(N("ДИРЕКТОР"), 2));
  SetBuiltinNames(kBuiltins, 2);
  ASSERT_TRUE(FillPredefinedSymbols(&table));
  EXPECT_EQ(KindOf("ОКРУГЛ"), kIdBuiltinFunc);
  EXPECT_EQ(KindOf("ПРОВ"), kIdBuiltinMethod);
  EXPECT_EQ(KindOf("ИНН"), kIdRequisite);
  EXPECT_EQ(KindOf("ДИРЕКТОР"), kIdDefinition);
  EXPECT_EQ(KindOf("ОкРУГЛ"), 0);  // case matters
  // The table is in byte order.
  for (int32_t i = 1; i < table.Count; ++i)
    EXPECT_LT(PStrCompare(table.EntryAt(i - 1)->Name(), table.EntryAt(i)->Name()), 0);
  std::unique_ptr<TObjList> names(new TObjList(5, 5));
  // The mask has one bit for each kind, at the position of the kind's value. The builtins are in
  // the table too but their bits are not set, which leaves one requisite and one definition.
  ListSymbolsOfKinds(&table, (1u << kIdRequisite) | (1u << kIdDefinition), names.get());
  EXPECT_EQ(names->Count, 2);
}

TEST_F(SymbolsTest, ARequisiteNamedLikeABuiltinFailsTheFilling) {
  gRekv->Insert(TTypedValue::Create(N("ДЛИНА"), 2));
  SetBuiltinNames(kBuiltins, 2);
  EXPECT_FALSE(FillPredefinedSymbols(&table));
  EXPECT_EQ(Messages(), "0:0 ДЛИНА: недопустимое имя реквизита.");
  EXPECT_EQ(list->At(0)->Level, kMsgFatalError);
  list->Clear();
  TSymbolTable other;
  // The requisite that clashed goes, so the definition is the only bad name left for the second
  // filling.
  delete gRekv;
  gRekv = new TNamedValueList(5, 5);
  gOpr->Insert(TTypedValue::Create(N("ОКРУГЛ"), 2));
  EXPECT_FALSE(FillPredefinedSymbols(&other));
  EXPECT_EQ(Messages(), "0:0 ОКРУГЛ: недопустимое имя определения.");
}

TEST_F(SymbolsTest, VariablesAreNumberedInDeclarationOrder) {
  TSymbolEntry* e;
  for (const char* name : {"a", "b", "c"}) {
    int32_t index;
    // The lookup has to fail, and the index it leaves is handed to the declaration. Each name is
    // therefore looked up right before it is declared.
    ASSERT_FALSE(FindSymbol(&table, PStr(name), e, index));
    ASSERT_TRUE(DeclareLocalVariable(scope, PStr(name), e, true, index, kIdLocal));
  }
  int32_t index;
  FindSymbol(&table, PStr("zz"), e, index);
  ASSERT_TRUE(DeclareLocalVariable(scope, PStr("zz"), e, true, index, kIdIndex));
  // Index variables are numbered apart from the plain locals: zz is declared fourth, after a, b
  // and c took 0 to 2, and still gets 0.
  EXPECT_EQ(static_cast<TVariableDecl*>(e->Decl)->Number, 0);
  EXPECT_EQ(e->Decl->Kind, kTypeIndexVariable);
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(FindSymbol(&table, PStr(std::string(1, char('a' + n))), e, index));
    EXPECT_EQ(static_cast<TVariableDecl*>(e->Decl)->Number, n);
    EXPECT_EQ(e->Kind, kIdLocal);
  }
  ASSERT_TRUE(DeclareGlobalVariable(scope, PStr("g1"), 1));
  ASSERT_TRUE(DeclareGlobalIndexVariable(scope, PStr("gi")));
  ASSERT_TRUE(DeclareGlobalVariable(scope, PStr("g2"), 2));
  // The index variable declared between g1 and g2 advances its own counter, so the common
  // variables count 2 and not 3.
  EXPECT_EQ(commons, 2);
  EXPECT_EQ(commonIndex, 1);

  // The run-time variables land at their numbers.
  TObjList ordered(4, 4);
  for (const char* name : {"g1", "g2"}) {
    FindSymbol(&table, PStr(name), e, index);
    ordered.Insert(e);
  }
  std::unique_ptr<TVarSegment> segment(TVarSegment::Create(8));
  EXPECT_TRUE(HandVariablesToSegment(&ordered, segment.get()));
  // g2 is second in the list and was declared with type 2, so the segment's slot 1 has kind 2.
  EXPECT_EQ(segment->At(1)->Kind, 2);
  // The entries still belong to the symbol table, and e is used below, so the list lets go of them
  // without freeing them.
  ordered.DeleteAll();

  // Here e is still the entry of g2, from the last pass of the loop above.
  MarkLoopCounter(e, true);
  EXPECT_EQ(static_cast<TVariableDecl*>(e->Decl)->LoopCounter, 1);
}

TEST_F(SymbolsTest, DuplicatesAndHiddenNames) {
  ASSERT_TRUE(DeclareGlobalVariable(scope, PStr("x"), 1));
  // The same type does not excuse a repeated name. The message has two parts joined by a carriage
  // return: the repeated name, then what it is already known as.
  EXPECT_FALSE(DeclareGlobalVariable(scope, PStr("x"), 1));
  EXPECT_EQ(Messages(),
            "0:0 Повторяющийся идентификатор \"x\"\rИдентификатор \"x\" уже известен как общая переменная");
  list->Clear();
  ASSERT_TRUE(DeclareGlobalVariable(scope, PStr("_h_abc"), 1));
  // Common variables and common index variables share one set of names, so a different kind
  // clashes as well. The message must show asterisks in place of the name.
  EXPECT_FALSE(DeclareGlobalIndexVariable(scope, PStr("_h_abc")));
  EXPECT_NE(Messages().find("\"******\""), std::string::npos);
  EXPECT_EQ(Messages().find("_h_"), std::string::npos);
  PStr shown;
  DisplayName(PStr("_h_"), shown);
  EXPECT_EQ(shown.View(), "_h_");  // three characters are not hidden

  // AddSymbol of a taken name is fatal (the names come from data).
  list->Clear();
  TSymbolEntry* e = TSymbolEntry::Create(NewObj<TDeclaration>(), kIdLocal);
  SetHeapPStr(e->Decl->Name, PStr("x"));
  EXPECT_FALSE(AddSymbol(&table, e));
  // A refused entry is not taken over by the table, so it is freed here.
  delete e;
  EXPECT_EQ(list->At(0)->Level, kMsgFatalError);
}

TEST_F(SymbolsTest, TwoLibrariesDeclaringOneCommonVariable) {
  TSymbolTable libTableA, libTableB;
  {
    TSymbolScope a, b;
    for (auto [lib, t, name] : {std::tuple{&a, &libTableA, "A.TRL"}, {&b, &libTableB, "B.TRL"}}) {
      lib->Table = t;
      lib->Module = module;
      // Main leads to the main program's scope; through it a library's declarations also reach the
      // main table.
      lib->Main = &scope;
      lib->CommonCount = &commons;
      lib->CommonIndexCount = &commonIndex;
      SetHeapPStr(lib->LibName, PStr(name));
    }
    ASSERT_TRUE(DeclareLibGlobalVariable(a, PStr("TOTAL"), 1, nullptr, 0, 3));
    // The first byte is the length of the string, 3, so the size passed below is 4: the length
    // byte and three characters.
    unsigned char value[256] = {3, 'a', 'b', 'c'};
    ASSERT_TRUE(DeclareLibConstant(a, PStr("NAME"), 2, value, 4));
    EXPECT_EQ(KindOf("TOTAL"), kIdCommon);  // lent to the main table
    EXPECT_EQ(KindOf("NAME"), kIdConstant);
    // Library B's own table has no TOTAL. The clash is with the entry that A lent to the main
    // table, which is why the message names both libraries.
    EXPECT_FALSE(DeclareLibGlobalVariable(b, PStr("TOTAL"), 1, nullptr, 0, 9));
    EXPECT_EQ(Messages(),
              "0:0 Повторяющийся идентификатор \"TOTAL\" в библиотеке \"B.TRL\"\r"
              "Идентификатор \"TOTAL\" уже известен как общая переменная в библиотеке \"A.TRL\"");
    // The main table outlives both library tables, so the lent entries are taken out of it before
    // those tables are destroyed.
    a.ReturnLent();
    b.ReturnLent();
  }
  EXPECT_EQ(table.Count, 0);
}

TEST_F(SymbolsTest, FunctionsAndKindNames) {
  auto* f = NewObj<TFunctionDecl>();
  SetHeapPStr(f->Name, PStr("F"));
  ASSERT_TRUE(AddFunctionParameter(f, PStr("p"), 1, true));
  EXPECT_EQ(static_cast<TParameterDecl*>(f->Params.At(0))->ByRef, 1);
  ASSERT_TRUE(AddSymbol(&table, TSymbolEntry::Create(f, kIdFormulaFunc)));
  auto* g = NewObj<TFunctionDecl>();
  SetHeapPStr(g->Name, PStr("G"));
  ASSERT_TRUE(AddSymbol(&table, TSymbolEntry::Create(g, kIdFormulaMethod)));
  // Functions get their numbers at first use, not when declared: G is used first and gets 0, F
  // gets 1, and the second use of G changes nothing, so the count ends at 2.
  EXPECT_TRUE(UseHandlerFunction(scope, PStr("G")));
  EXPECT_TRUE(UseHandlerFunction(scope, PStr("F")));
  EXPECT_TRUE(UseHandlerFunction(scope, PStr("G")));
  EXPECT_EQ(g->Number, 0);
  EXPECT_EQ(f->Number, 1);
  EXPECT_EQ(functions, 2);
  EXPECT_FALSE(UseHandlerFunction(scope, PStr("H")));
  EXPECT_EQ(Messages(), "0:0 Неизвестный идентификатор \"H\"");

  const char* kinds[] = {"", "встроенный оператор", "встроенная функция", "локальная переменная",
                         "индексная переменная", "общая переменная", "общая индексная переменная",
                         "поле объекта", "встроенный метод объекта", "библиотечный метод объекта",
                         "библиотечная функция", "реквизит", "определение", "константа", ""};
  // Kinds 1 to 13 have names; 0 and 14 lie just outside that range and must give an empty text.
  for (int k = 0; k <= 14; ++k) {
    PStr t;
    IdentKindName(uint8_t(k), t);
    EXPECT_EQ(trw::AnsiToUtf8(t.View()), kinds[k]) << k;
  }
}
