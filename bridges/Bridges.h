#pragma once
// Installs the bridges' built-ins in the registry of the blank language: the
// ТИП_COM values, БИБЛ_ПОСРЕДНИК and ЭЛЕКТРОННАЯ_ТАБЛИЦА. Call before
// InitBuiltins.
void InstallBridges();
