// The COM interfaces between the bridge and the engine. An engine needs only this header and tw-settings.h.
//
// The order of the methods is a binary contract with code from other compilers: never reorder or overload them, and
// give no interface a virtual destructor. The bridge calls through the tables only, never through IDispatch.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include "tw-settings.h"

struct IHTMLDocument2;
struct IWebBrowser2;

// Implemented by the engine.

// Class CLSID_TarnwickEngine. Texts going in are plain strings; the bridge frees the BSTRs coming out.
struct ITarnwickEngine : IDispatch {
    STDMETHOD(SetCurrentBrowser)(IWebBrowser2* browser) = 0;
    STDMETHOD(GetToolbarItemsCount)(int* count) = 0;
    STDMETHOD(GetToolbarItem)(int index, BSTR* text) = 0;
    STDMETHOD(EnsureUptodate)(int* value) = 0;
    // `source` is the top frame's IWebBrowser2; for "search-history" it is the browser's IServiceProvider.
    STDMETHOD(OnUIEvent)(IUnknown* source, const wchar_t* name, HWND window) = 0;
    STDMETHOD(GetProp)(const wchar_t* name, BSTR* value) = 0;
    STDMETHOD(SetProp)(const wchar_t* name, const wchar_t* value) = 0;
};

// Class CLSID_TarnwickBrowserHelper, one object a browser. Its IObjectWithSite receives the browser, whose services
// SID_SWebBrowserApp and IID_IHTMLDocument2 lead to the top frame.
struct ITarnwickBrowserHelper : IDispatch {
    // VT_I4 window handle, VT_BOOL position flag, VT_BSTR "firefox", and two null pointers.
    STDMETHOD(UpdateBrowserPosition)
    (VARIANT* window, VARIANT* position, VARIANT* browserType, VARIANT* reserved1, VARIANT* reserved2) = 0;
    // VT_DISPATCH IWebBrowser2 of the frame, then four VT_BSTR of which the last is empty. A VT_BSTR result answers.
    STDMETHOD(OnMessage)
    (VARIANT* frame, VARIANT* type, VARIANT* name, VARIANT* data, VARIANT* reserved, VARIANT* result) = 0;
};

// Class CLSID_TarnwickCommands, which also answers IOleCommandTarget. `document` is the top frame's, or null.
// The bridge never calls the reserved slots.
struct ITarnwickCommands : IDispatch {
    STDMETHOD(FillIdent)(IHTMLDocument2* document) = 0;
    STDMETHOD(EditIdent)() = 0;
    STDMETHOD(CheckForms)(IHTMLDocument2* document) = 0;
    STDMETHOD(SavePass)(IHTMLDocument2* document) = 0;
    STDMETHOD(FillPass)(IHTMLDocument2* document) = 0;
    STDMETHOD(Reserved6)() = 0;
    STDMETHOD(ShowToolbar)(IHTMLDocument2* document) = 0;
    STDMETHOD(Reserved8)() = 0;
    STDMETHOD(FillForms)(IHTMLDocument2* document) = 0;
    STDMETHOD(CustomizeIEMenu)(IHTMLDocument2* document) = 0;
    STDMETHOD(GoFill)(IHTMLDocument2* document) = 0;
    STDMETHOD(GoFillSubmit)(IHTMLDocument2* document) = 0;
    STDMETHOD(Options)(IHTMLDocument2* document) = 0;
    STDMETHOD(Reserved14)() = 0;
    STDMETHOD(PasswordGenerator)() = 0;
    STDMETHOD(TaskBarIcon)() = 0;
    STDMETHOD(SetFields)(IHTMLDocument2* document) = 0;
    STDMETHOD(ResetFields)(IHTMLDocument2* document) = 0;
    STDMETHOD(ClearFields)(IHTMLDocument2* document) = 0;
    STDMETHOD(Logoff)() = 0;
    STDMETHOD(FillSubmit)(IHTMLDocument2* document) = 0;
    STDMETHOD(FillWithoutAsking)(IHTMLDocument2* document) = 0;
};

struct ITarnwickCommands2 : ITarnwickCommands {
    STDMETHOD(Sync)() = 0;
};

// Implemented by the bridge.

// Every frame answers this.
struct ITarnwickJSHost : IDispatch {
    // Calls the page script's function `name` with the arguments before the first null one, each a VT_BSTR. `result`,
    // when given, becomes a VT_BSTR: empty when the script failed. "GetInputElements" refreshes the document's get_all
    // and "ResetInputElements" empties it; both leave `result` alone.
    STDMETHOD(CallScriptFunction)
    (BSTR name, LONG ignored, VARIANT* argument1, VARIANT* argument2, VARIANT* argument3, VARIANT* argument4,
     VARIANT* argument5, VARIANT* result) = 0;
    // E_NOTIMPL.
    STDMETHOD(Reserved2)(LONG first, LONG second) = 0;
};

enum TwToolbarState : SHORT { kTwToolbarShown = -1, kTwToolbarHidden = 0, kTwToolbarHiddenByFullScreen = 2 };

struct ITarnwickJSHostFirefox : ITarnwickJSHost {
    STDMETHOD(get_ShowToolbar)(VARIANT_BOOL* show) = 0;
    STDMETHOD(put_ToolbarShown)(VARIANT_BOOL shown) = 0;
    // One of TwToolbarState.
    STDMETHOD(get_ToolbarState)(SHORT* state) = 0;
    STDMETHOD(get_PositionFlag)(VARIANT_BOOL* flag) = 0;
};

// A login or password prompt of the browser.
struct IMozPromptDialog : IDispatch {
    STDMETHOD(GetUrl)(BSTR* url) = 0;
    // S_FALSE, with `value` untouched, when the dialog gives no such field.
    STDMETHOD(GetField)(BSTR name, BSTR* value) = 0;
    STDMETHOD(PutField)(BSTR name, BSTR value) = 0;
    STDMETHOD(Accept)() = 0;
    // These two do nothing and succeed.
    STDMETHOD(Reserved5)() = 0;
    STDMETHOD(Reserved6)() = 0;
};

// Implemented by both: the engine connects its listener to the top frame's connection point of this interface.
struct IMozPromptDialogListener : IUnknown {
    STDMETHOD(OnDialogOpened)(IMozPromptDialog* dialog, HWND window) = 0;
    STDMETHOD(OnDialogAccept)() = 0;
    STDMETHOD(OnDialogCancel)() = 0;
};

// MinGW's __uuidof finds an id through this template.
#ifdef __MINGW32__
#define TW_INTERFACE_ID(Interface)                      \
    template <>                                         \
    constexpr const GUID& __mingw_uuidof<Interface>() { \
        return IID_##Interface;                         \
    }
TW_INTERFACE_ID(ITarnwickEngine)
TW_INTERFACE_ID(ITarnwickBrowserHelper)
TW_INTERFACE_ID(ITarnwickCommands)
TW_INTERFACE_ID(ITarnwickCommands2)
TW_INTERFACE_ID(ITarnwickJSHost)
TW_INTERFACE_ID(ITarnwickJSHostFirefox)
TW_INTERFACE_ID(IMozPromptDialog)
TW_INTERFACE_ID(IMozPromptDialogListener)
#undef TW_INTERFACE_ID
#endif
