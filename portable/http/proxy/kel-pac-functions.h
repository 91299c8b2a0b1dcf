// The functions that a proxy auto-config script may call.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <span>

// The arguments are in the script's order, and none is null. `result` arrives empty.
using KelPacCall = HRESULT(std::span<const wchar_t* const> arguments, VARIANT& result);

struct KelPacFunction {
    static constexpr UINT kMostArguments = 3;

    const wchar_t* name;
    KelPacCall* call;
    UINT minArguments;
    UINT maxArguments;  // 0: any are allowed, and none is passed on
};

// A function's DISPID is its index plus 1.
std::span<const KelPacFunction> KelPacFunctions();
