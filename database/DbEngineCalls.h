#pragma once
// The thin layer through which the program uses the database engine: the
// engine session, database handles on folders, table cursors, record buffers
// and field descriptors, whole-number fields, conversions between the
// program's values and the engine's (dates, BCD money, code pages, wildcards,
// date pictures), SQL helpers and the program's own SQL texts. Every call
// judges the engine's result with CheckDbResult and answers a boolean, a code
// or a neutral value.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/PStr.h"
#include "dbengine/DbEngine.h"

// Driver kinds of tables.
constexpr uint8_t dkDbase = 0;
constexpr uint8_t dkParadox = 1;

//--- Engine and database
bool OpenDbSession();
// Starts the engine for the program: version check, private temporary folder
// (with the stale-lock-file recovery), number, date and time formats.
bool StartDbEngine();
void CloseDbEngine();
bool IsDbEngineStarted();
bool OpenDbHandle(DbeDatabase*& handle, const unsigned char* folder, bool readOnly);
void CloseDbHandle(DbeDatabase*& handle);
// Points the handle at another folder.
bool SetDbFolder(DbeDatabase* handle, const unsigned char* folder);
bool SetDbDefaultDriver(DbeDatabase* handle, const char* driver);
// Whether .DBF tables of the handle follow their production index (.MDX).
bool SetDbProductionIndex(DbeDatabase* handle, bool on);
// The time a write waits for another process's lock, in seconds.
bool ApplyLockRetryTime(int32_t seconds);
// Asks the engine for other processes' changes (the table-changed callbacks
// run); an engine error is shown, false only when an exception left the engine.
bool CheckDbRefresh();
void GetDbFolder(DbeDatabase* handle, PStr& folder);
// The table name itself on failure.
void FullTableName(DbeDatabase* handle, const char* driver, const unsigned char* table, std::string& out);
// Runs an SQL text at once, without result cursor.
uint16_t ExecSqlDirect(DbeDatabase* handle, const char* sql);
bool CountSqlRows(DbeDatabase* handle, const char* sql, uint32_t& count);
// Text n of the program's own string table (the SQL texts); empty when missing.
void LoadOwnText(uint16_t n, PStr& out);
// Text n of the program's own texts filled like printf; grows as needed.
std::string FormatOwnText(uint16_t n, ...);

//--- Cursors
// A lock conflict asks whether to try again and repeats the whole open on Yes.
uint16_t OpenTableCursor(uint8_t driverKind, DbeDatabase* db, const unsigned char* table, DbeCursor*& cursor,
                         bool readOnly, bool exclusive, const unsigned char* indexName);
void CloseCursor(DbeCursor*& cursor);
bool GetCursorProps(DbeCursor* cursor, DbeCursorProps& props);
uint16_t GetTableLevel(DbeCursor* cursor);
uint32_t GetCursorRecordCount(DbeCursor* cursor);
bool AllocRecordBuffer(DbeCursor* cursor, std::vector<uint8_t>& buffer);
bool LoadCursorFieldDescs(DbeCursor* cursor, std::vector<DbeFieldDesc>& descs);
bool LoadCursorLayout(DbeCursor* cursor, std::vector<uint8_t>& buffer, std::vector<DbeFieldDesc>& descs);
// 1-based number of the field of that name (case ignored); 0 when none.
uint16_t FieldNumberInDescs(const std::vector<DbeFieldDesc>& descs, const char* name);
uint16_t CursorFieldNumber(DbeCursor* cursor, const char* name);
bool IsNotDbase(const char* tableType);
bool GetCursorIntField(DbeCursor* cursor, uint16_t field, const uint8_t* buffer, int32_t& value);
// A date field; a blank one reads as kNoDate.
bool GetCursorDateField(DbeCursor* cursor, uint16_t field, const uint8_t* buffer, DayNum& value);
// The same for a field whose description the caller holds.
bool GetFieldInt(DbeCursor* cursor, uint16_t field, const DbeFieldDesc& desc, const uint8_t* buffer, int32_t& value);
bool PutCursorIntField(DbeCursor* cursor, uint16_t field, uint8_t* buffer, int32_t value);
// The same for a field whose description the caller holds: every record stored puts several.
bool PutFieldInt(DbeCursor* cursor, uint16_t field, const DbeFieldDesc& desc, uint8_t* buffer, int32_t value);
bool SetCursorToKey(uint8_t driverKind, DbeCursor* cursor, uint16_t keyField, int32_t value);

//--- Conversions
bool BcdToKopecks(const DbeBcd& bcd, Kopecks& value);
bool KopecksToBcd(DbeBcd& bcd, uint8_t places, Kopecks value);
void DayNumToEngineDate(int32_t& date, DayNum day);
DayNum EngineDateToDayNum(int32_t date);
// The date in the engine's date format, for date literals in SQL texts.
void GetDbDateOrder(DayNum day, PStr& text);
void WildcardToSqlPattern(const unsigned char* pattern, char* buffer, size_t maximum);
// '\'' when the text holds no single quote, else 0 (no literal can be formed
// without doubling). Values are never put in double quotes: the engine's rule
// for those depends on where they stand (DbEngine.h).
char SqlQuoteChar(std::string_view text);
void DoubleSingleQuotes(std::string_view text, std::string& out);
bool GetCursorLangDriver(DbeCursor* cursor, PStr& driver);
// In place; true when no character was lost. warn shows the loss.
bool RecodeNativeToAnsi(DbeCursor* cursor, char* text, bool warn);
bool RecodeAnsiToNative(DbeCursor* cursor, char* text, bool warn);
// A read answered kDbeErrTranslate: the record is in buffer, a text of it lost
// characters in the table's code page. Shows that text's loss while warn is
// set (then clears it) and answers 0; any other code as it is.
uint16_t AcceptReadLoss(DbeCursor* cursor, const uint8_t* buffer, uint16_t code, bool& warn);
