#pragma once
// The open-file and folder dialogs that programs of the blank language show.
// Start-up installs them into the file built-ins.
void InstallFileChoice();
