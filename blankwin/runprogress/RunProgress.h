#pragma once
// The wait windows of running programs and of СТРОКА_СТАТУСА, installed into
// the language as its status-window hooks.
void InstallRunProgress();
