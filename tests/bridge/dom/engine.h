// The least that a browser needs of an engine. The test program exports it, and so serves as the engine's DLL.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <functional>

// There is one at a time. It points g_strEngineDllPath at the program.
struct Engine {
    Engine();

    bool makesHelpers = true;
    std::function<HRESULT(IUnknown* site)> onSetSite = [](IUnknown*) { return S_OK; };
    int liveObjects = 0;  // anchors and helpers
};
