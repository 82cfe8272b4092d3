#pragma once
// Command numbers of the main window's menus, hotkeys and notices. They are
// command ids, not text numbers: the text check skips this file.
#include <cstdint>

#include "winframe/TUiMessage.h"

namespace cm {
// Sorting, editing and windows.
constexpr uint16_t SortAscending = 117, SortDescending = 118;
constexpr uint16_t Change = 130, Add = 131;
constexpr uint16_t MergeWith = 150, WriteBlock = 151;
constexpr uint16_t SelectAll = 170, FindInFiles = 172;
constexpr uint16_t BackupSave = 181, BackupRestore = 182, BackupSettings = 183;
constexpr uint16_t DbCreate = 190, DbSwitch = 191, DbOptimize = 192, DbRefresh = 193, DbImport = 194,
                   DbExport = 195, DbCheck = 196, DbUnlock = 197, DbRelogin = 198;
constexpr uint16_t NewWindow = 201;
constexpr uint16_t HelpWindow = 901, HelpContents = 902, HelpOfKind = 903, HelpMode = 904;
// Operations.
constexpr uint16_t Journal = 12101, JournalFilter = 12102, NewJournal = 12104, MoveEntries = 12105;
// Documents.
constexpr uint16_t FillBlank = 12302, BlankArchive = 12303;
// Reports.
constexpr uint16_t TurnoverSheet = 12401, BalanceSheet = 12402, CashMovement = 12420, ChessSheet = 12430,
                   GeneralLedger = 12440, MaterialReport = 12450, JournalOrder = 12460, JournalOrderSheet = 12465,
                   ZofForms = 12470, Calculator = 12480, ReportingPeriod = 12490, Graphs = 12495;
// Setup.
constexpr uint16_t InitialBalances = 13501, ChartOfAccounts = 13502, TipOpenFile = 13530, TipOpenText = 13531,
                   Blanks = 13540, FunctionLibraries = 13545, Requisites = 13550, Definitions = 13560,
                   ZofList = 13565, EditGraphs = 13595, CompileText = 13597, CompileBlanks = 13599,
                   CompileTop = 13600, CompileSources = 13601, SyncLibs = 13602, OpenTrace = 13603,
                   OpenCompileLog = 13604, WhatsNew = 13605, UpdateVersion = 13606, Dealer = 13607, Guide = 13608,
                   OpenErrorLog = 13609, CompileAll = 13610, CompileAllMinimal = 13611, CreateKcl = 13612,
                   LibraryOptions = 13613, SourceOptions = 13614, SyncLibsMinimal = 13617, Settings = 14581,
                   Editor = 15720;
constexpr uint16_t DbInfo = 16001, ComputerInfo = 16002, About = 16003, DebugPane = 16005, FindPane = 16006;
// Recent lists.
constexpr uint16_t RecentTipFirst = 21500, RecentTipLast = 21509, RecentBlankFirst = 21600,
                   RecentBlankLast = 21609, RecentSourceFirst = 21620, RecentSourceLast = 21629,
                   RecentSourceFiller = 21630;
// Files.
constexpr uint16_t Open = 24330, Clear = 24329, Save = 24333, SaveAs = 24334;
constexpr uint16_t Print = 65310, PrintSetup = 65311, Preview = 65312, SaveAll = 65314, OpenTable = 65315;
// Notices (message 1526) and the commands that share their numbers.
constexpr uint16_t PlScetChanged = 50001, InitOstChanged = 50003, HozOpsChanged = 50004, FilterChanged = 50006,
                   FilterEdited = 50007, NamesChanged = 50009, Recalculate = 50010, Recount = 50011,
                   LawSupport = 50015, LawSupportContext = 50016, ExportWord = 50017, ExportExcel = 50018,
                   ExportVetron = 50019, ExportCalc = 50020, ExportXml = 50021, ImportXml = 50022,
                   ExportWriter = 50023, PeriodChanged = 50053, FoldersChanged = 50057, DataFolderChanged = 50058,
                   TipOpsChanged = 50060, FileOptionsChanged = 50061, EditorNames = 50666;
// Notices the main frame acts on itself.
constexpr uint16_t LayoutFrame = 45004, RepaintStatus = 45010, TooltipFont = 45011;
// Fixed editing hotkeys.
constexpr uint16_t Cut = CmdCut, Copy = CmdCopy, Paste = CmdPaste, Delete = CmdDeleteSelection,
                   Find = CmdFind, Replace = CmdReplace, Exit = CmdExit;
// The window menu's anchor commands.
constexpr uint16_t WindowMenuFirst = 24335, WindowMenuLast = 24339;
// Commands of the document windows whose state the active window decides.
constexpr uint16_t WindowCommands[] = {1016, 1023, 1019, 1027, 1024, 1026, 13504, 24325, 171, 173, 174, 1042, 1043, 1041};
// Ranges that lie below the toolbar's own ids.
constexpr uint16_t CustomMenuFirst = 39001, CustomMenuLast = 39950, ToolbarFileFirst = 39951;
// Help topics of the site's menu entries: favourite blanks, the other user items.
constexpr int16_t FavouritesHelpTopic = 28888, UserMenuHelpTopic = 28889;
}  // namespace cm
