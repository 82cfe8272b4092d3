/*
 * Holds the catalogue of built-in functions and statements and loads it into the compiler's
 * tables. InitBuiltins registers the argument groups first, then the object members that refer to
 * them, then the functions and last the statements; DoneBuiltins takes this down again. A row ties
 * a number and a name to an argument group and a run routine, and an entry from AddLateBuiltin can
 * replace that routine if it is added before the step that reads it. The late entries, the symbol
 * names and the method group records live in file-level storage, and pointers into the last two
 * are handed out.
 */
#include "formula/builtins/Registry.h"

#include <vector>

#include "core/PStr.h"
#include "core/Text1251.h"
#include "formula/builtins/AccountLang.h"
#include "formula/builtins/AztecCode.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ChartData.h"
#include "formula/builtins/ColumnSets.h"
#include "formula/builtins/DbObject.h"
#include "formula/builtins/FilterObject.h"
#include "formula/builtins/FontObject.h"
#include "formula/builtins/HozOpBuiltins.h"
#include "formula/builtins/HozOpObjects.h"
#include "formula/builtins/IndicatorCommand.h"
#include "formula/builtins/ProgramDb.h"
#include "formula/builtins/ReadObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Symbols.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"

namespace {

// The run routine of a built-in whose work is not in this build yet: the call
// fails and the caller names the built-in in its run-time error.
bool NotAvailable(TModuleBase*, void*, void*, uint8_t*) { return false; }

// Until a group's own routines land, its arguments are compiled as a plain
// parenthesised list of expressions, and the run time takes none of them.
bool InterpretNone(TModuleBase*, void*) { return true; }
// Reports success without reading anything, just as InterpretNone evaluates nothing.
// RegisterArgGroups gives both of them, together with CompileArgList, to each number in kGroups.
bool LoadNone(TModuleBase*, void*) { return true; }

// Functions and statements are numbered separately, so a number alone does not name a built-in: 6
// is АБС as a function and ОКРУГЛЕНИЕ as a statement. A name can also stand in both sets, as
// БД_ОТКРЫТЬ does with function 77 and statement 17. kFunc has to stay 0, because RegisterRows and
// RegisterBuiltinFuncs test the value as a plain true or false.
enum : uint8_t { kFunc = 0, kStmt = 1 };

// Number, name, argument group, result type, flags (2 allowed in a constant
// expression, 1 a program's own function of that name hides it), run routine.
const TBuiltinRow kRows[] = {
    {kFunc, 1, "?"_ru, 4, 0, 2, builtins::RunChoice},
    {kFunc, 2, "ДА"_ru, 0, 4, 2, builtins::RunTrue},
    {kFunc, 3, "НЕТ"_ru, 0, 4, 2, builtins::RunFalse},
    {kFunc, 4, "ШАБЛОН"_ru, 2, 2, 0, builtins::RunMask},
    {kFunc, 5, "ФИЛЬТР_ВКЛ"_ru, 0, 4, 0, builtins::RunFilterOn},
    {kFunc, 6, "АБС"_ru, 1, 1, 2, builtins::RunAbs},
    {kFunc, 7, "ЭКСП"_ru, 1, 1, 2, builtins::RunExp},
    {kFunc, 8, "ЛОГ"_ru, 1, 1, 2, builtins::RunLog},
    {kFunc, 9, "ЧИСЛО"_ru, 3, 1, 2, builtins::RunDayOfMonth},
    {kFunc, 10, "МЕС"_ru, 3, 1, 2, builtins::RunMonth},
    {kFunc, 11, "ГОД"_ru, 3, 1, 2, builtins::RunYear},
    {kFunc, 12, "ДЕНЬ"_ru, 3, 1, 2, builtins::RunWeekday},
    {kFunc, 13, "ДЕНЬП"_ru, 1, 2, 2, builtins::RunWeekdayName},
    {kFunc, 14, "МЕСП"_ru, 1, 2, 2, builtins::RunMonthName},
    {kFunc, 15, "ВРЕМЯ_ТЕК"_ru, 0, 7, 2, builtins::RunNowTime},
    {kFunc, 16, "ДАТА"_ru, 5, 3, 2, builtins::RunDate},
    {kFunc, 17, "СУММАП"_ru, 1, 2, 2, builtins::RunRussianWords},
    {kFunc, 18, "СУММАП_АНГЛ"_ru, 1, 2, 2, builtins::RunEnglishWords},
    {kFunc, 19, "РУБП"_ru, 1, 2, 2, builtins::RunRoublesWord},
    {kFunc, 20, "КОПП"_ru, 1, 2, 2, builtins::RunKopecksWord},
    {kFunc, 21, "ПОДСТР"_ru, 6, 2, 2, builtins::RunSubstr},
    {kFunc, 22, "ДЛИНА"_ru, 2, 1, 2, builtins::RunLength},
    {kFunc, 23, "НАЗВ"_ru, 7, 2, 0, builtins::RunScetName},
    {kFunc, 24, "ЕДИН"_ru, 7, 2, 0, builtins::RunScetUnit},
    {kFunc, 25, "СЧЕТ_СУЩ"_ru, 2, 4, 0, builtins::RunScetExists},
    {kFunc, 26, "ЕСТЬ_СУБСЧ"_ru, 7, 4, 0, builtins::RunScetHasSub},
    {kFunc, 27, "СЧЕТ_АКТ"_ru, 7, 4, 0, builtins::RunScetActive},
    {kFunc, 28, "СЧЕТ_ПАС"_ru, 7, 4, 0, builtins::RunScetPassive},
    {kFunc, 29, "СЧЕТ_КОЛ"_ru, 7, 4, 0, builtins::RunScetQty},
    {kFunc, 30, "УРОВЕНЬ"_ru, 2, 1, 0, builtins::RunScetLevel},
    {kFunc, 31, "СЧЕТ_ФИКСЦ"_ru, 7, 4, 0, builtins::RunScetFixedPrice},
    {kFunc, 32, "РУБ"_ru, 1, 1, 2, builtins::RunRoubles},
    {kFunc, 33, "КОП"_ru, 1, 1, 2, builtins::RunKopecks},
    {kFunc, 34, "ПОДСЧ"_ru, 8, 2, 0, builtins::RunSubCode},
    {kFunc, 35, "ЗНАЧ"_ru, 2, 1, 2, builtins::RunValue},
    {kFunc, 36, "ЗНАЧ_ТЕСТ"_ru, 2, 4, 2, builtins::RunValueTest},
    {kFunc, 37, "МИН"_ru, 9, 0, 2, builtins::RunMin},
    {kFunc, 38, "МАКС"_ru, 9, 0, 2, builtins::RunMax},
    {kFunc, 39, "СТР"_ru, 10, 2, 2, builtins::RunStr},
    {kFunc, 40, "СТР0"_ru, 10, 2, 2, builtins::RunStr0},
    {kFunc, 41, "ДАТАП"_ru, 3, 2, 2, builtins::RunDateWords},
    {kFunc, 42, "ДАТАП0"_ru, 3, 2, 2, builtins::RunDateWords0},
    {kFunc, 43, "ДАТА_ТЕК"_ru, 0, 3, 2, builtins::RunWorkDate},
    {kFunc, 44, "ДАТА_НАЧ"_ru, 0, 3, 0, builtins::RunPeriodStart},
    {kFunc, 45, "ДАТА_КОН"_ru, 0, 3, 0, builtins::RunPeriodEnd},
    {kFunc, 46, "ЦЕНА"_ru, 11, 1, 0, builtins::RunPrice},
    {kFunc, 47, "ОПЕР_ОТ"_ru, 3, 1, 0, builtins::RunOpFrom},
    {kFunc, 48, "ОПЕР_ВСЕГО"_ru, 0, 1, 0, builtins::RunOpTotal},
    {kFunc, 49, "ОПЕР_ПРОВ"_ru, 1, 1, 0, builtins::RunOpEntries},
    {kFunc, 50, "ОПЕР_ДАТА"_ru, 1, 3, 0, builtins::RunOpDate},
    {kFunc, 51, "ОПЕР_РМ"_ru, 1, 1, 0, builtins::RunOpPlace},
    {kFunc, 52, "ОПЕР_ДОК"_ru, 1, 2, 0, builtins::RunOpDoc},
    {kFunc, 53, "ОПЕР_СОД"_ru, 12, 2, 0, builtins::RunOpContent},
    {kFunc, 54, "ПРОВ_ДЕБ"_ru, 13, 2, 0, builtins::RunProvDebit},
    {kFunc, 55, "ПРОВ_КРЕД"_ru, 13, 2, 0, builtins::RunProvCredit},
    {kFunc, 56, "ПРОВ_СУМ"_ru, 13, 1, 0, builtins::RunProvSum},
    {kFunc, 57, "ПРОВ_КОЛ"_ru, 13, 1, 0, builtins::RunProvQty},
    {kFunc, 58, "ОСДН"_ru, 14, 1, 0, builtins::RunOpenDebit},
    {kFunc, 59, "ОСКН"_ru, 14, 1, 0, builtins::RunOpenCredit},
    {kFunc, 60, "ОБД"_ru, 15, 1, 0, builtins::RunDebitTurnover},
    {kFunc, 61, "ОБК"_ru, 15, 1, 0, builtins::RunCreditTurnover},
    {kFunc, 62, "ОСД"_ru, 16, 1, 0, builtins::RunCloseDebit},
    {kFunc, 63, "ОСК"_ru, 16, 1, 0, builtins::RunCloseCredit},
    {kFunc, 64, "ОСДН_К"_ru, 14, 1, 0, builtins::RunOpenDebitQty},
    {kFunc, 65, "ОСКН_К"_ru, 14, 1, 0, builtins::RunOpenCreditQty},
    {kFunc, 66, "ОБД_К"_ru, 15, 1, 0, builtins::RunDebitTurnoverQty},
    {kFunc, 67, "ОБК_К"_ru, 15, 1, 0, builtins::RunCreditTurnoverQty},
    {kFunc, 68, "ОСД_К"_ru, 16, 1, 0, builtins::RunCloseDebitQty},
    {kFunc, 69, "ОСК_К"_ru, 16, 1, 0, builtins::RunCloseCreditQty},
    {kFunc, 70, "БД_ВСЕГО"_ru, 0, 1, 0, builtins::RunDbfCount},
    {kFunc, 71, "БД_ТЕКУЩАЯ"_ru, 0, 1, 0, builtins::RunDbfPosition},
    {kFunc, 72, "БД_ПОЛЕ"_ru, 2, 0, 0, builtins::RunDbfField},
    {kFunc, 73, "ВОПРОС"_ru, 17, 4, 0, builtins::RunQuestion},
    {kFunc, 74, "ВВЕСТИ_ЗНАЧЕНИЕ"_ru, 18, 0, 0, builtins::RunInputValue},
    {kFunc, 75, "ОПЕР_СЧИТАТЬ"_ru, 1, 8, 0, builtins::RunHozOpReadNew},
    {kFunc, 76, "СЧЕТ_СЧИТАТЬ"_ru, 2, 9, 0, builtins::RunScetReadNew},
    {kFunc, 77, "БД_ОТКРЫТЬ"_ru, 19, 11, 0, builtins::RunDbOpenObject},
    {kFunc, 78, "БД_СОЗДАТЬ"_ru, 19, 11, 0, builtins::RunDbCreateObject},
    {kFunc, 79, "ФИЛЬТР"_ru, 20, 12, 0, builtins::RunFilterNew},
    {kFunc, 80, "БД_ВЫБОР"_ru, 28, 1, 0, builtins::RunDbSelect},
    {kFunc, 81, "ЗАГЛ"_ru, 2, 2, 2, builtins::RunUpper},
    {kFunc, 82, "ПРОП"_ru, 2, 2, 2, builtins::RunLower},
    {kFunc, 83, "СИМВ"_ru, 1, 2, 2, builtins::RunChar},
    {kFunc, 84, "КОД_СИМВ"_ru, 2, 1, 2, builtins::RunCharCode},
    {kFunc, 85, "ПОЗ"_ru, 22, 1, 2, builtins::RunPos},
    {kFunc, 86, "СУЩ_ПЕРЕМ"_ru, 24, 4, 0, builtins::RunAnswer},
    {kFunc, 87, "БД_РЕДАКТОР"_ru, 29, 1, 0, builtins::RunDbSelect},
    {kFunc, 88, "СУЩ_ФУНК"_ru, 25, 4, 0, builtins::RunAnswer},
    {kFunc, 89, "ВЫРАЖЕНИЕ"_ru, 26, 4, 0, builtins::RunExpression},
    {kFunc, 90, "ВЕРСИЯ"_ru, 0, 2, 2, builtins::RunVersion},
    {kFunc, 91, "ИСХ_ОСТ"_ru, 7, 1, 0, builtins::RunInitialSum},
    {kFunc, 92, "ИСХ_ОСТ_К"_ru, 7, 1, 0, builtins::RunInitialQty},
    {kFunc, 93, "ИСХ_ОСТ_ЦЕНА"_ru, 7, 1, 0, builtins::RunInitialPrice},
    {kFunc, 94, "ОКРУГЛЕНИЕ"_ru, 23, 1, 2, builtins::RunRound},
    {kFunc, 95, "ФАЙЛ_ОТКРЫТЬ"_ru, 21, 13, 0, builtins::RunFileOpenNew},
    {kFunc, 96, "ФАЙЛ_СОЗДАТЬ"_ru, 21, 13, 0, builtins::RunFileCreateNew},
    {kFunc, 97, "ВЫБОР_СЧЕТА"_ru, 27, 2, 0, builtins::RunChooseScet},
    {kFunc, 104, "СУЩ_ФАЙЛ"_ru, 2, 4, 0, builtins::RunFileExists},
    {kFunc, 105, "ФАЙЛ_КОПИРОВАТЬ"_ru, 32, 4, 0, builtins::RunFileCopy},
    {kFunc, 106, "ФАЙЛ_ПЕРЕИМЕНОВАТЬ"_ru, 32, 4, 0, builtins::RunFileRename},
    {kFunc, 107, "ФАЙЛ_УДАЛИТЬ"_ru, 2, 4, 0, builtins::RunFileDelete},
    {kFunc, 108, "ВЫБОР_ФАЙЛА"_ru, 33, 2, 0, builtins::RunChooseFile},
    {kFunc, 109, "СТАРТ_ПРОГ"_ru, 34, 4, 0, builtins::RunStartProgram},
    {kFunc, 110, "СЛУЧ_ЧИСЛО"_ru, 1, 1, 0, builtins::RunRandom},
    {kFunc, 111, "УДАЛ_СЧЕТ"_ru, 51, 4, 0, builtins::RunDeleteScet},
    {kFunc, 112, "УДАЛ_ОПЕР"_ru, 1, 4, 0, builtins::RunOpDelete},
    {kFunc, 114, "SQL_ОТКРЫТЬ"_ru, 52, 16, 0, builtins::RunSqlOpen},
    {kFunc, 115, "SQL_СОЗДАТЬ"_ru, 53, 16, 0, builtins::RunSqlCreate},
    {kFunc, 116, "SQL_ЗАПРОС"_ru, 56, 16, 0, builtins::RunSqlQuery},
    {kFunc, 117, "ЕСТЬ_BDE"_ru, 0, 4, 0, builtins::RunHasBde},
    {kFunc, 118, "ВЫБОР"_ru, 58, 1, 0, builtins::RunListChoice},
    {kFunc, 119, "ДИР_БАЗЫ"_ru, 0, 2, 0, builtins::RunDataCatalogDir},
    {kFunc, 120, "ДИР_DBF"_ru, 0, 2, 0, builtins::RunDataDir},
    {kFunc, 121, "SQL_ДАТА"_ru, 3, 2, 0, builtins::RunSqlDate},
    {kFunc, 122, "ЗАПРОС_СЕРВЕРА"_ru, 61, 4, 0, builtins::RunServerQuery},
    {kFunc, 123, "ЕСТЬ_СЕРВЕР"_ru, 0, 4, 0, builtins::RunHasServer},
    {kFunc, 124, "ВЫЗОВ"_ru, 63, 4, 0, builtins::RunLibraryCall},
    {kFunc, 125, "ВЫБОР_ДИР"_ru, 86, 2, 0, builtins::RunChooseFolder},
    {kFunc, 126, "ПОЛЬЗОВАТЕЛЬ"_ru, 0, 2, 0, builtins::RunUserName},
    {kFunc, 127, "ДИР_БЛАНКОВ"_ru, 64, 2, 0, builtins::RunBlankDir},
    {kFunc, 128, "ДИР_БИБЛ"_ru, 0, 2, 0, builtins::RunProjectDir},
    {kFunc, 129, "ДИР_АРХИВОВ"_ru, 0, 2, 0, builtins::RunArchDir},
    {kFunc, 130, "ДИР_ФИЛЬТРОВ"_ru, 0, 2, 0, builtins::RunFiltersDir},
    {kFunc, 131, "ДИР_ИСХТЕКСТОВ"_ru, 0, 2, 0, builtins::RunSourceDir},
    {kFunc, 132, "ДИР_ВЫВОДА"_ru, 0, 2, 0, builtins::RunCodeDir},
    {kFunc, 133, "ТЕК_ДИР"_ru, 0, 2, 0, builtins::RunCurrentDir},
    {kFunc, 134, "ФАЙЛ_ТИПОП"_ru, 0, 2, 0, builtins::RunTopDir},
    {kFunc, 135, "СУЩ_РЕКВИЗИТ"_ru, 2, 4, 0, builtins::RunRequisiteExists},
    {kFunc, 136, "СУЩ_ОПРЕДЕЛЕНИЕ"_ru, 2, 4, 0, builtins::RunDefinitionExists},
    {kFunc, 137, "ВРЕМЯ"_ru, 65, 7, 2, builtins::RunTime},
    {kFunc, 138, "ЧАС"_ru, 67, 1, 2, builtins::RunHours},
    {kFunc, 139, "МИНУТЫ"_ru, 67, 1, 2, builtins::RunMinutes},
    {kFunc, 140, "СЕКУНДЫ"_ru, 67, 1, 2, builtins::RunSeconds},
    {kFunc, 141, "ДИР_WIN"_ru, 0, 2, 0, builtins::RunWindowsDir},
    {kFunc, 142, "ЗАМ"_ru, 69, 2, 0, builtins::RunReplace},
    {kFunc, 143, "ДРОБ"_ru, 1, 1, 2, builtins::RunFraction},
    {kFunc, 144, "СТР_ЗНАЧ"_ru, 1, 2, 0, builtins::RunPlainNumber},
    {kFunc, 145, "ТИП_ПЕРЕМ"_ru, 70, 2, 0, builtins::RunVarType},
    {kFunc, 146, "РЕД_ПОЛЕ"_ru, 2, 0, 0, builtins::RunEditField},
    {kFunc, 147, "ПРАЗДНИК"_ru, 3, 4, 0, builtins::RunHoliday},
    {kFunc, 148, "СЧЕТ_АНАЛИТ"_ru, 72, 4, 0, builtins::RunScetAnalytic},
    {kFunc, 149, "ВВОД_ЗНАЧЕНИЯ"_ru, 73, 0, 0, builtins::RunInputValue},
    {kFunc, 150, "НАСТРОЙКА_BDE"_ru, 75, 2, 0, builtins::RunBdeSetting},
    {kFunc, 151, "ФИЛЬТР_ВКЛЮЧЕН"_ru, 0, 4, 0, builtins::RunFilterEnabled},
    {kFunc, 152, "РАБ_МЕСТО"_ru, 0, 1, 0, builtins::RunWorkPlace},
    {kFunc, 154, "ИМЯ_ГРАФЫ"_ru, 0, 2, 0, builtins::RunGraphName},
    {kFunc, 155, "ФИЛЬТР_ПС_ВКЛ"_ru, 0, 4, 0, builtins::RunPlScetFilterIsOn},
    {kFunc, 156, "СОЗДАТЬ_ДШК"_ru, 79, 1, 0, builtins::RunCreateAztecCode},
    {kFunc, 157, "ОКНО_СООБ"_ru, 80, 2, 0, NotAvailable},
    {kFunc, 158, "СОЗДАТЬ_ПРОЦЕСС"_ru, 85, 1, 0, NotAvailable},
    {kFunc, 159, "НОВЫЙ_GUID"_ru, 0, 2, 0, NotAvailable},
    {kFunc, 160, "КОПИРОВАТЬ_ДИР"_ru, 87, 4, 0, builtins::RunCopyDir},
    {kFunc, 161, "УДАЛИТЬ_ДИР"_ru, 2, 4, 0, builtins::RunDeleteDir},
    {kFunc, 162, "СОДЕРЖАНИЕ_ДИР"_ru, 88, 4, 0, builtins::RunDirContent},
    {kFunc, 163, "ОГР_ДАТА"_ru, 133, 3, 0, NotAvailable},
    {kFunc, 164, "ПОЛУЧИТЬ_ФАЙЛ"_ru, 90, 4, 0, NotAvailable},
    {kFunc, 165, "ЭКСПОРТ_ФОРМЫ"_ru, 93, 4, 0, builtins::RunExportForm},
    {kFunc, 166, "ДАТА_ТЕСТ"_ru, 2, 4, 1, NotAvailable},
    {kFunc, 167, "ИС_СЧЕТЧИК"_ru, 94, 1, 0, builtins::RunServerCounter},
    {kFunc, 168, "ИС_УСТ_БЛОК"_ru, 95, 4, 0, builtins::RunServerLock},
    {kFunc, 169, "ИС_СНЯТЬ_БЛОК"_ru, 96, 4, 0, builtins::RunServerUnlock},
    {kFunc, 170, "ПЕРЕНОС_ПРОВ"_ru, 97, 4, 0, NotAvailable},
    {kFunc, 171, "ТЕК_SHP"_ru, 0, 2, 0, NotAvailable},
    {kFunc, 172, "СТР_РАЗД"_ru, 98, 1, 2, NotAvailable},
    {kFunc, 173, "СТР_КОЛ"_ru, 99, 1, 2, NotAvailable},
    {kFunc, 174, "СТР_ФРАГ"_ru, 100, 2, 2, NotAvailable},
    {kFunc, 175, "СТР_ПЕРЕНОС"_ru, 101, 2, 2, NotAvailable},
    {kFunc, 176, "СТР_РАЗБИТЬ"_ru, 102, 2, 2, NotAvailable},
    {kFunc, 177, "ЭКСПОРТ_БЛАНКА"_ru, 103, 4, 0, NotAvailable},
    {kFunc, 178, "КОМАНДА_ОБОЛОЧКИ"_ru, 104, 4, 0, NotAvailable},
    {kFunc, 179, "ВЕРСИЯ_ТИП"_ru, 0, 2, 0, NotAvailable},
    {kFunc, 180, "ВЕРСИЯ_СЕМЕЙСТВО"_ru, 0, 2, 0, NotAvailable},
    {kFunc, 181, "ПЕРЕМ_СРЕДЫ"_ru, 2, 2, 0, NotAvailable},
    {kFunc, 182, "ЗНАЧ_РЕЕСТРА"_ru, 105, 2, 0, NotAvailable},
    {kFunc, 183, "ПОКАЗАТЬ_ОТЧЕТ"_ru, 106, 4, 0, NotAvailable},
    {kFunc, 184, "XML_СОЗДАТЬ_ФАЙЛ"_ru, 109, 2, 0, NotAvailable},
    {kFunc, 185, "XML_ОТКРЫТЬ_ФАЙЛ"_ru, 139, 2, 0, NotAvailable},
    {kFunc, 186, "XML_СОХРАНИТЬ_ФАЙЛ"_ru, 110, 4, 0, NotAvailable},
    {kFunc, 187, "XML_АТРИБУТ"_ru, 111, 2, 0, NotAvailable},
    {kFunc, 189, "XML_СУЩ_АТРИБУТ"_ru, 111, 4, 0, NotAvailable},
    {kFunc, 190, "XML_ТЕКСТ"_ru, 2, 2, 0, NotAvailable},
    {kFunc, 191, "XML_ПЕРЕЙТИ"_ru, 114, 4, 0, NotAvailable},
    {kFunc, 192, "XML_КОЛ_УЗЛОВ"_ru, 2, 1, 0, NotAvailable},
    {kFunc, 193, "XML_ИМЯ_УЗЛА"_ru, 116, 2, 0, NotAvailable},
    {kFunc, 194, "XML_НОВЫЙ_КУРСОР"_ru, 2, 2, 0, NotAvailable},
    {kFunc, 195, "ФЗ_ДОБАВИТЬ"_ru, 117, 1, 0, NotAvailable},
    {kFunc, 196, "ФЗ_СТАТУС"_ru, 118, 1, 0, NotAvailable},
    {kFunc, 197, "ФЗ_КОМАНДА"_ru, 119, 1, 0, NotAvailable},
    {kFunc, 198, "ФЗ_ФАЙЛЫ"_ru, 120, 1, 0, NotAvailable},
    {kFunc, 199, "ФЗ_ОШИБКА"_ru, 121, 1, 0, NotAvailable},
    {kFunc, 200, "ЭКСПОРТ_ГРАФИКА"_ru, 122, 4, 0, builtins::RunExportChart},
    {kFunc, 201, "ВСТАВИТЬ_ГРАФИК"_ru, 0, 4, 0, builtins::RunInsertChart},
    {kFunc, 202, "ПРОГ_ДИР"_ru, 0, 2, 0, builtins::RunProgramDir},
    {kFunc, 203, "СУЩ_ДИР"_ru, 2, 4, 1, builtins::RunDirExists},
    {kFunc, 204, "СОБЫТИЕ_БЛАНКА"_ru, 124, 4, 0, NotAvailable},
    {kFunc, 205, "АТРИБУТ"_ru, 2, 2, 0, NotAvailable},
    {kFunc, 206, "СЧИТАТЬ_ГРАФУ"_ru, 126, 2, 0, builtins::RunReadField},
    {kFunc, 207, "ОТПРАВИТЬ_ПИСЬМО"_ru, 128, 4, 0, NotAvailable},
    {kFunc, 210, "XML_ИЗ_ФАЙЛА"_ru, 129, 4, 0, NotAvailable},
    {kFunc, 211, "XML_В_ФАЙЛ"_ru, 129, 4, 0, NotAvailable},
    {kFunc, 212, "HTTP_ЗАПРОС"_ru, 130, 4, 0, NotAvailable},
    {kFunc, 213, "СПИСОК_АТРИБУТОВ"_ru, 131, 4, 0, NotAvailable},
    {kFunc, 214, "УСТ_АТРИБУТ"_ru, 132, 4, 0, NotAvailable},
    {kFunc, 215, "КОМАНДА_БЛАНКА"_ru, 152, 4, 0, NotAvailable},
    {kFunc, 216, "ОКНО_СТАТУСА"_ru, 134, 4, 0, NotAvailable},
    {kFunc, 217, "XML_КОЛ_АТРИБУТОВ"_ru, 2, 1, 0, NotAvailable},
    {kFunc, 218, "XML_ИМЯ_АТРИБУТА"_ru, 135, 2, 0, NotAvailable},
    {kFunc, 219, "БИБЛ_ПОСРЕДНИК"_ru, 137, 4, 0, NotAvailable},
    {kFunc, 220, "ФАЙЛ_АТРИБУТЫ"_ru, 138, 4, 0, builtins::RunFileAttributes},
    {kFunc, 221, "КОЛ_ЭЛЕМ"_ru, 142, 1, 0, NotAvailable},
    {kFunc, 222, "ТЕСТ_МАСКИ"_ru, 143, 4, 0, NotAvailable},
    {kFunc, 223, "УСТ_СПИСОК_АТРИБУТОВ"_ru, 131, 4, 0, NotAvailable},
    {kFunc, 224, "БД_СЧИТАТЬ_СТОЛБЕЦ"_ru, 145, 2, 0, builtins::RunReadColumn},
    {kFunc, 225, "БД_КОЛ_СТОЛБЦОВ"_ru, 146, 1, 0, builtins::RunColumnCount},
    {kFunc, 226, "ФАЙЛ_ДОБАВИТЬ"_ru, 21, 13, 0, builtins::RunFileAppendNew},
    {kFunc, 227, "SQL_КЛОНИРОВАТЬ"_ru, 148, 16, 0, builtins::RunSqlClone},
    {kFunc, 228, "SQL_ТЕК_РЕД_КЛОН"_ru, 0, 16, 0, builtins::RunSqlEditorClone},
    {kFunc, 229, "XML_ОТКРЫТЬ_СТРОКУ"_ru, 153, 2, 0, NotAvailable},
    {kFunc, 230, "XML_СОХРАНИТЬ_В_СТРОКУ"_ru, 154, 4, 0, NotAvailable},
    {kFunc, 231, "ВВОД_ТЕКСТА"_ru, 155, 4, 0, builtins::RunInputText},
    {kFunc, 232, "ДАТА_В_СТР"_ru, 160, 2, 0, NotAvailable},
    {kFunc, 233, "СТР_В_ДАТУ"_ru, 161, 4, 0, NotAvailable},
    {kFunc, 234, "ЭКСПОРТ_ОТЧЕТА"_ru, 163, 4, 0, NotAvailable},
    {kFunc, 235, "ОПЕР_ИДЕНТ"_ru, 1, 2, 0, builtins::RunOpIdent},
    {kFunc, 236, "ОПЕР_НАЙТИ_ИДЕНТ"_ru, 2, 1, 0, builtins::RunOpFindIdent},
    {kStmt, 1, "ЕСЛИ"_ru, 0, 0, 0, IfStatementDirect},
    {kStmt, 2, "ЦИКЛ"_ru, 0, 0, 0, LoopStatementDirect},
    {kStmt, 3, "ПРОВОДКА"_ru, 35, 0, 0, builtins::RunEntry},
    {kStmt, 4, "ПРОВОДКАГР"_ru, 59, 0, 0, builtins::RunEntryGroup},
    {kStmt, 5, "ВВЕСТИ"_ru, 38, 0, 0, builtins::RunInputFields},
    {kStmt, 6, "ОКРУГЛЕНИЕ"_ru, 44, 0, 0, builtins::RunRoundingStmt},
    {kStmt, 7, "СТОП"_ru, 0, 0, 0, BreakStatementDirect},
    {kStmt, 8, "ЗАП_ОПЕР"_ru, 36, 0, 0, builtins::RunWriteOp},
    {kStmt, 9, "ДОБАВИТЬ_СЧЕТ"_ru, 37, 0, 0, builtins::RunAddScet},
    {kStmt, 10, "ИСПОЛЬЗОВАТЬ"_ru, 0, 0, 0, UseStatementDirect},
    {kStmt, 11, "ВЫХОД"_ru, 0, 0, 0, ExitStatementDirect},
    {kStmt, 12, "ВСТАВИТЬ_СТРОКУ"_ru, 39, 0, 0, builtins::RunInsertLine},
    {kStmt, 13, "УДАЛИТЬ_СТРОКУ"_ru, 39, 0, 0, builtins::RunDeleteLine},
    {kStmt, 14, "ВЫВЕСТИ"_ru, 40, 0, 0, builtins::RunOutput},
    {kStmt, 15, "ВСТАВИТЬ_РАМКУ"_ru, 41, 0, 0, builtins::RunFrame},
    {kStmt, 16, "КОНЕЦ_СТРАНИЦЫ"_ru, 1, 0, 0, builtins::RunPageBreak},
    {kStmt, 17, "БД_ОТКРЫТЬ"_ru, 19, 0, 0, builtins::RunDbfOpen},
    {kStmt, 18, "БД_СОЗДАТЬ"_ru, 19, 0, 0, builtins::RunDbfCreate},
    {kStmt, 19, "БД_ЗАКРЫТЬ"_ru, 0, 0, 0, builtins::RunDbfClose},
    {kStmt, 20, "БД_ПОЛЕ"_ru, 42, 0, 0, builtins::RunDbfPutField},
    {kStmt, 21, "БД_ЗАПИСАТЬ"_ru, 0, 0, 0, builtins::RunDbfWrite},
    {kStmt, 22, "БД_СЧИТАТЬ"_ru, 0, 0, 0, builtins::RunDbfRead},
    {kStmt, 23, "БД_ЗАМЕНИТЬ"_ru, 0, 0, 0, builtins::RunDbfReplace},
    {kStmt, 24, "БД_ПЕРЕЙТИ"_ru, 1, 0, 0, builtins::RunDbfGoTo},
    {kStmt, 25, "БД_СОРТ"_ru, 43, 0, 0, builtins::RunDbfSort},
    {kStmt, 26, "СООБЩЕНИЕ"_ru, 151, 0, 0, builtins::RunMessage},
    {kStmt, 27, "СОЗДАТЬ"_ru, 0, 0, 0, builtins::RunCreate},
    {kStmt, 28, "ВКЛ_ФИЛЬТР"_ru, 0, 0, 0, builtins::RunFilterSwitchOn},
    {kStmt, 29, "ВЫКЛ_ФИЛЬТР"_ru, 0, 0, 0, builtins::RunFilterSwitchOff},
    {kStmt, 30, "СТОП_ВСЕ"_ru, 0, 0, 0, builtins::RunStopAll},
    {kStmt, 32, "ВЫПОЛНИТЬ"_ru, 2, 0, 0, builtins::RunExecute},
    {kStmt, 33, "ОПРЕДЕЛИТЬ"_ru, 46, 0, 0, builtins::RunDefine},
    {kStmt, 34, "СОЗДАТЬ_ДИР"_ru, 2, 0, 0, builtins::RunMakeDir},
    {kStmt, 36, "ДОБАВИТЬ_РЕКВИЗИТ"_ru, 66, 0, 0, builtins::RunAddRequisite},
    {kStmt, 37, "ДОБАВИТЬ_ОПРЕДЕЛЕНИЕ"_ru, 66, 0, 0, builtins::RunAddDefinition},
    {kStmt, 38, "ТИП_ОПЕР"_ru, 2, 0, 0, builtins::RunTipOpStatement},
    {kStmt, 39, "БЛАНК"_ru, 68, 0, 0, builtins::RunOpenBlank},
    {kStmt, 40, "ФОКУС"_ru, 2, 0, 0, builtins::RunFocusField},
    {kStmt, 41, "СТРОКА_СТАТУСА"_ru, 2, 0, 0, builtins::RunStatusText},
    {kStmt, 42, "СБРОС"_ru, 71, 0, 0, builtins::RunReset},
    {kStmt, 43, "ЗВУК"_ru, 2, 0, 0, builtins::RunSound},
    {kStmt, 44, "УСТ_РЕД_ПОЛЕ"_ru, 74, 0, 0, builtins::RunSetEditField},
    {kStmt, 45, "ВКЛ_ФИЛЬТР_ПС"_ru, 0, 0, 0, builtins::RunPlScetFilterSwitchOn},
    {kStmt, 46, "ВЫКЛ_ФИЛЬТР_ПС"_ru, 0, 0, 0, builtins::RunPlScetFilterSwitchOff},
    {kStmt, 47, "ВСТАВИТЬ_ГРАФУ"_ru, 77, 0, 0, builtins::RunFormatted},
    {kStmt, 48, "ВСТАВИТЬ_КАРТИНКУ"_ru, 78, 0, 0, builtins::RunPicture},
    {kStmt, 49, "УДАЛИТЬ_ОПРЕДЕЛЕНИЕ"_ru, 2, 0, 0, NotAvailable},
    {kStmt, 50, "УДАЛИТЬ_РЕКВИЗИТ"_ru, 2, 0, 0, NotAvailable},
    {kStmt, 51, "ПАУЗА"_ru, 1, 0, 0, NotAvailable},
    {kStmt, 52, "ПРОДОЛЖИТЬ"_ru, 0, 0, 0, ContinueStatementDirect},
    {kStmt, 53, "ВЫБОР"_ru, 0, 0, 0, ChoiceStatementDirect},
    {kStmt, 54, "ОБНОВИТЬ_МЕНЮ"_ru, 0, 0, 0, builtins::RunRebuildMenus},
    {kStmt, 55, "НОВЫЙ_SHP"_ru, 2, 0, 0, NotAvailable},
    {kStmt, 56, "ОТЛАДКА"_ru, 89, 0, 0, NotAvailable},
    {kStmt, 57, "ЗАГРУЗИТЬ_SHP"_ru, 123, 0, 0, NotAvailable},
    {kStmt, 58, "СОХРАНИТЬ_SHP"_ru, 123, 0, 0, NotAvailable},
    {kStmt, 59, "СБРОС_ПОДСТ"_ru, 0, 0, 0, builtins::RunResetSubst},
    {kStmt, 60, "ДОБ_ПОДСТ"_ru, 91, 0, 0, builtins::RunAddSubst},
    {kStmt, 61, "ДОБ_ТАБЛ_ПОДСТ"_ru, 92, 0, 0, builtins::RunAddTableSubst},
    {kStmt, 62, "ФАЙЛ_ОТЛАДКИ"_ru, 2, 0, 0, NotAvailable},
    {kStmt, 63, "КОМАНДА_ГЛАВНОМУ_ОКНУ"_ru, 2, 0, 0, NotAvailable},
    {kStmt, 64, "СТОП_ВВЕСТИ"_ru, 107, 0, 0, builtins::RunStopInput},
    {kStmt, 65, "УСТ_ОТЧ_ПЕРИОД"_ru, 108, 0, 0, NotAvailable},
    {kStmt, 66, "XML_ЗАКРЫТЬ_ФАЙЛ"_ru, 2, 0, 0, NotAvailable},
    {kStmt, 67, "XML_ЗАП_АТРИБУТ"_ru, 112, 0, 0, NotAvailable},
    {kStmt, 68, "XML_ЗАП_ТЕКСТ"_ru, 113, 0, 0, NotAvailable},
    {kStmt, 69, "XML_ДОБАВИТЬ_УЗЕЛ"_ru, 115, 0, 0, NotAvailable},
    {kStmt, 70, "XML_УДАЛИТЬ_УЗЕЛ"_ru, 2, 0, 0, NotAvailable},
    {kStmt, 71, "ПУТЕВОДИТЕЛЬ"_ru, 2, 0, 0, NotAvailable},
    {kStmt, 72, "КОПИРОВАТЬ_БЛАНК"_ru, 125, 0, 0, builtins::RunCopyBlank},
    {kStmt, 73, "ЗАП_ГРАФУ"_ru, 127, 0, 0, builtins::RunWriteField},
    {kStmt, 74, "ФАЙЛ_ТРАССИРОВКИ"_ru, 2, 0, 0, NotAvailable},
    {kStmt, 75, "XML_УДАЛИТЬ_АТРИБУТ"_ru, 111, 0, 0, NotAvailable},
    {kStmt, 76, "XML_КОПИРОВАТЬ_УЗЛЫ"_ru, 136, 0, 0, NotAvailable},
    {kStmt, 77, "ЭЛЕКТРОННАЯ_ТАБЛИЦА"_ru, 140, 0, 0, NotAvailable},
    {kStmt, 78, "БД_ДОБАВИТЬ_СТОЛБЕЦ"_ru, 144, 0, 0, builtins::RunAddColumn},
    {kStmt, 79, "БД_СБРОС_СТОЛБЦОВ"_ru, 147, 0, 0, builtins::RunResetColumns},
    {kStmt, 80, "ВСТАВИТЬ_КНОПКУ"_ru, 149, 0, 0, builtins::RunButton},
    {kStmt, 81, "РАЗМЕР_ТЕКСТА"_ru, 156, 0, 0, builtins::RunMeasureText},
    {kStmt, 82, "КОМАНДА_ИНДИКАТОРА"_ru, 162, 0, 0, builtins::RunIndicatorCommand},
    {kStmt, 83, "ИНДЕКС"_ru, 164, 0, 0, NotAvailable},
};

// The argument groups that get placeholder routines before the real ones are registered. A row or
// a member that names a new group needs its number here, unless the group's own registration
// supplies it. The numbers run from 1 to 164 without 30, 31, 45 and 76, which no row or member
// uses. Group 0 is not listed although many rows carry it, for example ДА and the statements with
// a Direct routine.
const int kGroups[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164};

// Object type, member count and the members that take arguments (member, group).
struct TMemberRow {
  // The same numbering as the result type of a function row: ФАЙЛ_ОТКРЫТЬ gives type 13, and the
  // row for 13 here describes that object's members.
  uint8_t Type;
  // The size of the type's member table, not the length of Groups: type 16 has 33 members, and 18
  // of them take arguments. It must be at least the highest member number listed in Groups.
  uint8_t Count;
  // Pairs of member number, counted from 1, and argument group. A member without arguments is left
  // out, so the list may have gaps or be empty, as it is for types 15 and 18.
  std::vector<std::pair<int, int>> Groups;
};
// Some groups here have to agree with kRows, because a built-in passes its argument record
// straight to a method of the new object. ОПЕР_СЧИТАТЬ, СЧЕТ_СЧИТАТЬ and ФИЛЬТР use groups 1, 2
// and 20 and give types 8, 9 and 12, whose member 1 has the same groups 1, 2 and 20. If only one
// side changes, the method reads a record laid out for another group. Member numbers must also
// stay below 40, the limit in MethodArgGroup.
const TMemberRow kMembers[] = {
    {8, 14, {{1, 1}, {3, 1}, {4, 47}, {10, 1}, {14, 2}}},
    {9, 6, {{1, 2}, {2, 48}}},
    {10, 2, {{1, 49}}},
    {11, 15, {{3, 19}, {4, 19}, {6, 42}, {7, 2}, {9, 1}, {10, 43}, {14, 1}}},
    {12, 4, {{1, 20}, {2, 2}}},
    {13, 11, {{2, 50}, {3, 21}, {4, 21}, {8, 21}, {9, 157}, {10, 158}, {11, 159}}},
    {14, 7, {{2, 150}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 1}}},
    {15, 1, {}},
    {16, 33, {{2, 2}, {3, 52}, {4, 53}, {6, 54}, {7, 2}, {9, 1}, {10, 43}, {18, 56}, {22, 1}, {23, 55}, {24, 2}, {25, 2}, {26, 2}, {29, 2}, {30, 62}, {31, 2}, {32, 2}, {33, 141}}},
    {17, 13, {{1, 2}, {2, 1}, {3, 57}, {5, 1}, {7, 60}, {8, 60}, {9, 2}, {10, 2}, {11, 2}, {12, 2}, {13, 2}}},
    {18, 0, {}},
    {19, 4, {{1, 20}, {2, 2}}},
    {20, 6, {{1, 81}, {2, 82}, {3, 83}, {4, 84}}},
};

// The function names handed to the compiler as a bare pointer and a count. The vector must not
// grow or be cleared while that pointer is in use, since either can leave the compiler with stale
// entries; RegisterBuiltinFuncs fills it completely before it passes the pointer on.
std::vector<TBuiltinName> gSymbolNames;
// Run routines and group registrations supplied from outside the table, at most one entry for each
// pair of statement flag and number. DoneBuiltins does not clear the list, so the entries also
// serve a later InitBuiltins.
std::vector<TLateBuiltin> gLate;

// Picks the routine to register for a row: the late entry with the same statement flag and number
// if there is one, otherwise the routine in the row. Both fields are compared because a late entry
// for statement 6 must not replace function 6. The choice is made at registration, so an entry
// added afterwards has no effect until the rows are registered again.
TBuiltinRun RunOf(const TBuiltinRow& r) {
  for (const TLateBuiltin& l : gLate)
    if (l.Statement == r.Statement && l.Number == r.Number) return l.Run;
  return r.Run;
}

}  // namespace

// Hands out the table itself, functions and statements together, so a caller has to look at
// Statement to tell them apart. The Run column holds the table's own routine, not a late
// replacement, which only RunOf finds. The array is constant and static, so the pointer stays
// valid and must not be freed.
const TBuiltinRow* BuiltinRows(int& count) {
  count = int(sizeof(kRows) / sizeof(kRows[0]));
  return kRows;
}

// Builds the argument group table in three passes: placeholders for the numbers in kGroups, then
// the groups that have their own routines, then the groups of late built-ins. The order matters,
// because a placeholder registered last would stand in the way of the real routines. A failure
// returns false at once and leaves the table as it is at that point.
bool RegisterArgGroups() {
  if (!CreateArgGroupTable()) return false;
  for (int g : kGroups)
    if (!RegisterArgGroup(g, InterpretNone, CompileArgList, LoadNone, 0)) return false;
  if (!builtins::RegisterBuiltGroups()) return false;
  // A late entry may come without a group registration when it only replaces a run routine; its
  // null pointer is skipped and does not count as a failure.
  for (const TLateBuiltin& l : gLate)
    if (l.RegisterGroup && !l.RegisterGroup()) return false;
  return true;
}

// Stores a copy of the entry, replacing an earlier one for the same built-in, so the last call
// wins. The group registration of an entry is called only by RegisterArgGroups, and its run
// routine is picked up only by RegisterRows, so each must be in the list before that step of
// InitBuiltins. An entry whose number has no row in kRows still gets its group registered, but its
// run routine is never used.
void AddLateBuiltin(const TLateBuiltin& builtin) {
  for (TLateBuiltin& l : gLate)
    if (l.Statement == builtin.Statement && l.Number == builtin.Number) {
      // Overwriting in place keeps one entry for the pair, so RunOf can stop at the first match.
      l = builtin;
      return;
    }
  gLate.push_back(builtin);
}

// Builds the member table of each object type from kMembers. It runs after RegisterArgGroups,
// since the group numbers it passes on refer to that table. It is all or nothing: one failed type
// frees the members of the types already done.
bool RegisterTypeMembers() {
  // Clears what an earlier registration left, so that a second start does not build on old member
  // tables.
  FreeTypeMembers();
  for (const TMemberRow& m : kMembers) {
    bool ok = CreateTypeMembers(m.Type, m.Count);
    // Once ok is false the remaining pairs are passed over without a call, so SetTypeMember is
    // never reached for a type whose table could not be made.
    for (auto [member, group] : m.Groups) ok = ok && SetTypeMember(m.Type, member, group);
    if (!ok) {
      FreeTypeMembers();
      return false;
    }
  }
  return true;
}

namespace {

// Registers the rows of one kind, kFunc or kStmt, and skips the others. The tables must exist
// already: RegisterBuiltinFuncs creates them, and RegisterBuiltinStmts checks for them.
bool RegisterRows(uint8_t statement) {
  for (const TBuiltinRow& r : kRows) {
    if (r.Statement != statement) continue;
    PStr name(r.Name);
    // A statement has no value and is no part of a constant expression, so its result type and
    // flags, 0 in the statement rows, are not passed on. RunOf is asked here so that a late
    // routine goes into the table instead of the row's own.
    bool ok = statement ? RegisterBuiltinStmt(name, RunOf(r), r.Group, r.Number)
                        : RegisterBuiltin(name, RunOf(r), r.Group, r.ResultType, r.Number, r.Flags);
    // One failed row discards both tables, whichever kind was being registered. A failure among
    // the statements thus removes the functions registered before them; the symbol names already
    // given to the compiler are then withdrawn by InitBuiltins.
    if (!ok) {
      FreeBuiltinFuncTables();
      FreeBuiltinStmtTables();
      return false;
    }
  }
  return true;
}

}  // namespace

// Creates the tables for both kinds, fills in the functions and then gives the compiler their
// names. It has to run before RegisterBuiltinStmts. When a row fails it returns before touching
// the symbol names.
bool RegisterBuiltinFuncs() {
  CreateBuiltinTables();
  if (!RegisterRows(kFunc)) return false;
  // The compiler's symbol table starts with the functions.
  gSymbolNames.clear();
  // This needs the functions registered first, because each name is stored with what
  // FindBuiltinFunc finds for it. Statement rows are left out, so БД_ОТКРЫТЬ enters once, as
  // function 77 with result type 11.
  for (const TBuiltinRow& r : kRows)
    if (!r.Statement) gSymbolNames.push_back({r.Name, r.ResultType, FindBuiltinFunc(PStr(r.Name)), r.Number});
  // The pointer is taken only after the last push_back, since a growing vector can move its
  // storage.
  SetBuiltinNames(gSymbolNames.data(), int32_t(gSymbolNames.size()));
  return true;
}

// Adds the statements to the tables that RegisterBuiltinFuncs made, and returns false if they do
// not exist.
bool RegisterBuiltinStmts() {
  if (!BuiltinTablesExist()) return false;
  return RegisterRows(kStmt);
}

namespace {

// The argument groups of object methods, by the type's member table.
TMethodArgGroup gMethodGroups[kLastObjectType + 1][40];

// Tells the run time how to load and interpret the arguments of an object's method. For type 8 and
// position 4 it finds group 47 through the member table and copies that group's record size and
// routines into the slot for 8 and 4. The returned pointer refers to this static slot, so the
// caller does not free it, and the next call for the same method writes the slot again from the
// current group.
const TMethodArgGroup* MethodArgGroup(uint8_t type, int position) {
  // Keeps the index inside gMethodGroups. Positions count from 1, so slot 0 stays unused and 39 is
  // the last one accepted; a larger member table would also need a larger array here.
  if (type > kLastObjectType || position <= 0 || position >= 40) return nullptr;
  const TArgGroup* g = GetTypeMember(type, position);
  if (!g) return nullptr;
  TMethodArgGroup& m = gMethodGroups[type][position];
  m.size = g->RecordSize;
  m.load = g->Load;
  m.interpret = g->Interpret;
  return &m;
}

}  // namespace

// Brings the built-ins up in order of dependence and returns false if a step fails. A failure does
// not undo everything here: the steps free their own tables in part, and the names and the seeder
// are withdrawn below.
bool InitBuiltins() {
  ResetErrorState();
  builtins::RegisterAccountObjects();
  // The lookup can be installed before there are groups or members, because MethodArgGroup asks
  // the member table anew on each call.
  SetMethodArgGroupLookup(MethodArgGroup);
  // The chain stops at the first failure, and its order carries meaning: groups come before the
  // members that name them, and functions before statements, because the function step creates the
  // tables for both.
  bool ok = RegisterArgGroups() && RegisterHozOpObjects() && RegisterHozOpBuiltins() &&
            RegisterFilterObject() && RegisterTypeMembers() && RegisterBuiltinFuncs() &&
            RegisterBuiltinStmts() && builtins::RegisterFontObject();
  // The function step may have succeeded before a later one failed, and the compiler must not keep
  // names whose tables are gone.
  if (!ok) SetBuiltinNames(nullptr, 0);
  SetRunSeeder(ok ? builtins::SeedRandom : nullptr);
  // This happens after a failed start too. It only arms the connection, which opens on a program's
  // first use.
  ArmProgramDb();
  return ok;
}

// Undoes InitBuiltins. The program database is closed first, while the tables still exist, and the
// compiler loses its names before the functions they were looked up from are freed. The late
// entries stay for the next start.
bool DoneBuiltins() {
  CloseProgramDb();
  FreeColumnSets();
  SetBuiltinNames(nullptr, 0);
  SetRunSeeder(nullptr);
  // Without built-in tables the call ends here with false; the connection, the column sets, the
  // names and the seeder have been dealt with by then in either case.
  if (!BuiltinTablesExist()) return false;
  FreeBuiltinFuncTables();
  FreeBuiltinStmtTables();
  // Members resolve to argument groups, so they are freed before the group table they refer to.
  FreeTypeMembers();
  FreeArgGroupTable();
  return true;
}
