#pragma once
// The blank editor and the list of all blanks joined to the shell: blank files
// opened by type and at a place, "BLW:" EDIT, and what the blank language asks
// of the list of blanks.
struct TSysParamHooks;

void InstallBlankEditors(TSysParamHooks& params);
