#pragma once
// The run routines of the built-ins that the registry files under their
// numbers, and the argument groups built so far. A run routine works on the
// record its group filled (nil without a group) and writes the 256-byte result.
#include <cstdint>

class TModuleBase;

namespace builtins {

using Run = bool (*)(TModuleBase* context, void* args, void* result, uint8_t* type);
#define TRW_RUN(name) bool name(TModuleBase* context, void* args, void* result, uint8_t* type)

// Numbers and texts.
TRW_RUN(RunChoice);
TRW_RUN(RunFocusField);
TRW_RUN(RunReadField);
TRW_RUN(RunWriteField);
// The page of the running blank view.
TRW_RUN(RunInsertLine);
TRW_RUN(RunDeleteLine);
TRW_RUN(RunOutput);
TRW_RUN(RunFormatted);
TRW_RUN(RunFrame);
TRW_RUN(RunPageBreak);
TRW_RUN(RunPicture);
TRW_RUN(RunButton);
TRW_RUN(RunCopyBlank);
TRW_RUN(RunMeasureText);
TRW_RUN(RunTrue);
TRW_RUN(RunFalse);
TRW_RUN(RunMask);
TRW_RUN(RunAbs);
TRW_RUN(RunExp);
TRW_RUN(RunLog);
TRW_RUN(RunSubstr);
TRW_RUN(RunLength);
TRW_RUN(RunRoubles);
TRW_RUN(RunKopecks);
TRW_RUN(RunValue);
TRW_RUN(RunValueTest);
TRW_RUN(RunMin);
TRW_RUN(RunMax);
TRW_RUN(RunStr);
TRW_RUN(RunStr0);
TRW_RUN(RunUpper);
TRW_RUN(RunLower);
TRW_RUN(RunChar);
TRW_RUN(RunCharCode);
TRW_RUN(RunPos);
TRW_RUN(RunVersion);
TRW_RUN(RunRound);
TRW_RUN(RunRandom);
TRW_RUN(RunReplace);
TRW_RUN(RunFraction);
TRW_RUN(RunPlainNumber);
TRW_RUN(RunRoundingStmt);

// Dates and times.
TRW_RUN(RunDayOfMonth);
TRW_RUN(RunMonth);
TRW_RUN(RunYear);
TRW_RUN(RunWeekday);
TRW_RUN(RunWeekdayName);
TRW_RUN(RunMonthName);
TRW_RUN(RunNowTime);
TRW_RUN(RunDate);
TRW_RUN(RunDateWords);
TRW_RUN(RunDateWords0);
TRW_RUN(RunWorkDate);
TRW_RUN(RunPeriodStart);
TRW_RUN(RunPeriodEnd);
TRW_RUN(RunTime);
TRW_RUN(RunHours);
TRW_RUN(RunMinutes);
TRW_RUN(RunSeconds);
TRW_RUN(RunHoliday);

// Amounts in words.
TRW_RUN(RunRussianWords);
TRW_RUN(RunEnglishWords);
TRW_RUN(RunRoublesWord);
TRW_RUN(RunKopecksWord);

// Accounts and balances.
TRW_RUN(RunScetName);
TRW_RUN(RunScetUnit);
TRW_RUN(RunScetExists);
TRW_RUN(RunScetHasSub);
TRW_RUN(RunScetActive);
TRW_RUN(RunScetPassive);
TRW_RUN(RunScetQty);
TRW_RUN(RunScetLevel);
TRW_RUN(RunScetFixedPrice);
TRW_RUN(RunSubCode);
TRW_RUN(RunPrice);
TRW_RUN(RunOpenDebit);
TRW_RUN(RunOpenCredit);
TRW_RUN(RunDebitTurnover);
TRW_RUN(RunCreditTurnover);
TRW_RUN(RunCloseDebit);
TRW_RUN(RunCloseCredit);
TRW_RUN(RunOpenDebitQty);
TRW_RUN(RunOpenCreditQty);
TRW_RUN(RunDebitTurnoverQty);
TRW_RUN(RunCreditTurnoverQty);
TRW_RUN(RunCloseDebitQty);
TRW_RUN(RunCloseCreditQty);
TRW_RUN(RunInitialSum);
TRW_RUN(RunInitialQty);
TRW_RUN(RunInitialPrice);
TRW_RUN(RunChooseScet);
TRW_RUN(RunDeleteScet);
TRW_RUN(RunScetAnalytic);
TRW_RUN(RunAddScet);
TRW_RUN(RunPlScetFilterSwitchOn);
TRW_RUN(RunPlScetFilterSwitchOff);
TRW_RUN(RunPlScetFilterIsOn);
// Questions, messages and input.
TRW_RUN(RunQuestion);
TRW_RUN(RunMessage);
TRW_RUN(RunInputValue);
TRW_RUN(RunInputFields);
TRW_RUN(RunInputText);
TRW_RUN(RunListChoice);
TRW_RUN(RunOpenBlank);
TRW_RUN(RunStopInput);
// Files, folders and programs.
TRW_RUN(RunFileExists);
TRW_RUN(RunFileCopy);
TRW_RUN(RunFileRename);
TRW_RUN(RunFileDelete);
TRW_RUN(RunChooseFile);
TRW_RUN(RunStartProgram);
TRW_RUN(RunDataCatalogDir);
TRW_RUN(RunDataDir);
TRW_RUN(RunLibraryCall);
TRW_RUN(RunChooseFolder);
TRW_RUN(RunUserName);
TRW_RUN(RunBlankDir);
TRW_RUN(RunProjectDir);
TRW_RUN(RunArchDir);
TRW_RUN(RunFiltersDir);
TRW_RUN(RunSourceDir);
TRW_RUN(RunCodeDir);
TRW_RUN(RunCurrentDir);
TRW_RUN(RunTopDir);
TRW_RUN(RunWindowsDir);
TRW_RUN(RunProgramDir);
TRW_RUN(RunDirExists);
TRW_RUN(RunExecute);
TRW_RUN(RunMakeDir);
TRW_RUN(RunCopyDir);
TRW_RUN(RunDeleteDir);
TRW_RUN(RunDirContent);

// Evaluation, definitions and run control.
TRW_RUN(RunAnswer);
TRW_RUN(RunExpression);
TRW_RUN(RunRequisiteExists);
TRW_RUN(RunDefinitionExists);
TRW_RUN(RunVarType);
TRW_RUN(RunEditField);
TRW_RUN(RunGraphName);
TRW_RUN(RunCreate);
TRW_RUN(RunStopAll);
TRW_RUN(RunRebuildMenus);
TRW_RUN(RunDefine);
TRW_RUN(RunAddRequisite);
TRW_RUN(RunAddDefinition);
TRW_RUN(RunStatusText);
TRW_RUN(RunReset);
TRW_RUN(RunSound);
TRW_RUN(RunSetEditField);

// The program database connection and the SQL object.
TRW_RUN(RunHasBde);
TRW_RUN(RunSqlDate);
TRW_RUN(RunBdeSetting);
TRW_RUN(RunHasServer);
TRW_RUN(RunSqlOpen);
TRW_RUN(RunSqlCreate);
TRW_RUN(RunSqlQuery);
TRW_RUN(RunSqlClone);

// The database editor windows of programs.
TRW_RUN(RunDbSelect);  // БД_ВЫБОР and БД_РЕДАКТОР
TRW_RUN(RunSqlEditorClone);

// Column sets.
TRW_RUN(RunAddColumn);
TRW_RUN(RunReadColumn);
TRW_RUN(RunColumnCount);
TRW_RUN(RunResetColumns);

// The lock and counter server and the database-server client.
TRW_RUN(RunServerQuery);
TRW_RUN(RunServerCounter);
TRW_RUN(RunServerLock);
TRW_RUN(RunServerUnlock);
bool RegisterServerGroups();  // argument groups 61, 94, 95, 96

// Files' attributes.
TRW_RUN(RunFileAttributes);

// Office substitutions and exports.
TRW_RUN(RunResetSubst);
TRW_RUN(RunAddSubst);
TRW_RUN(RunAddTableSubst);
TRW_RUN(RunExportForm);
TRW_RUN(RunExportChart);
bool RegisterOfficeGroups();  // argument groups 91, 92, 93, 122

#undef TRW_RUN

// Registers the groups whose routines are built (after the placeholders).
bool RegisterBuiltGroups();
bool RegisterDbEditGroups();
// Seeds the generator of СЛУЧ_ЧИСЛО from the clock; a module calls it when it
// starts running.
void SeedRandom();

}  // namespace builtins
