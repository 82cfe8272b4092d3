#pragma once
// Installs the bridges' built-ins (ТИП_COM and БИБЛ_ПОСРЕДНИК) in the
// registry of the blank language; called before the registry is filled.
void InstallBridges();
