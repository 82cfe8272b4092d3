#pragma once
// Installs into the language's built-ins what the windows do for programs
// that store, delete and choose business operations.
void InstallProgramHozOps();
