#pragma once
// Trace logs of the database layer: the SQL trace of table changes and the
// network-database trace of service actions. Both follow section "Trace" of the
// trace settings file and do nothing while their switch is off.
//   SQLAtDb / SQLLog          SQL texts, default off / "sql.log"
//   NetBase / NetBaseLog      service actions, default off / "netbase.log"
// A log name without folder lies in the current folder.

// Appends the text as one line to the SQL log when SQL tracing is on.
void TraceSql(const char* text);
// Appends the text as one line to the network-database log when that trace is on.
void TraceNetBase(const char* text);
