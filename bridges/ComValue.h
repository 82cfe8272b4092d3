#pragma once
// The object type ТИП_COM of the blank language and its argument groups.
void RegisterComValueType();
bool RegisterComValueGroups();
