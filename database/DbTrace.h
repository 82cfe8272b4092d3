#pragma once
// Trace logs of the database layer: the SQL text of every table change and the
// network-database trace of service actions. The blank language's logs take
// both over at start-up (InstallLanguageLogs): their switches, time stamps and
// workstation tags then apply. Until then, and in tools and tests that run the
// data layer alone, a line goes bare to the log that section "Trace" of the
// trace settings file names, while its switch is on:
//   SQLAtDb / SQLLog          SQL texts, default off / "sql.log"
//   NetBase / NetBaseLog      service actions, default off / "netbase.log"
// A log name without folder lies in the current folder.

// Appends the text as one line to the SQL log when SQL tracing is on.
void TraceSql(const char* text);
// Appends the text as one line to the network-database log when that trace is on.
void TraceNetBase(const char* text);

// The writers that take the traces over; nil ones leave the bare line.
struct TDbTraceWriters {
  void (*Sql)(const char* text) = nullptr;
  void (*NetBase)(const char* text) = nullptr;
};
void SetDbTraceWriters(const TDbTraceWriters& writers);
