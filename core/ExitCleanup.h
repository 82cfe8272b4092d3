#pragma once
// Objects that must be closed when the program ends, such as temporary files and
// tables still open. The list holds one reference to each object; the program's
// final clean-up closes whatever is still on it.
class TSharedObj;

// Adds a reference and appends the object (the list is made on first use).
void ExitCleanupAdd(TSharedObj* object);
// When the object is on the list: takes it off and drops the list's reference.
// An object that closes itself calls it, so it is not closed again at the end.
void ExitCleanupRemove(TSharedObj* object);
// Closes, takes off and releases each object in turn, then frees the list.
void ExitCleanupRun();
