// The DLL's three exports. docs/interface.md tells how to use them.
#pragma once

#include <windows.h>

#include "bridge/tw-value.h"

extern "C" {
bool __cdecl tw(int argc, Value* argv, Value* result);
HRESULT __stdcall TW_AttachByHook2W(const wchar_t* path, DWORD unused1, DWORD unused2);
HRESULT __stdcall TW_DetachByHook();
}
