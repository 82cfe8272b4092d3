#pragma once
// Installs the bridges' built-ins in the registry of the blank language: the
// ТИП_COM values, БИБЛ_ПОСРЕДНИК, ЭЛЕКТРОННАЯ_ТАБЛИЦА and the general
// built-ins (bridges/GeneralBuiltins.h). Call before
// InitBuiltins.
void InstallBridges();
