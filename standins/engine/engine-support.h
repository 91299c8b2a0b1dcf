// What the stand-in engine's classes share.
#pragma once

#include <exdisp.h>

#include <string>

#include "bridge/tw-engine-interfaces.h"
#include "platform/com-dispatch.h"
#include "platform/com-holders.h"
#include "platform/com-object.h"
#include "standins/stage/stage.h"

inline constexpr wchar_t kUserName[] = L"alice";
inline constexpr wchar_t kPassword[] = L"correct horse";

// The exit code of a process whose engine was called after its detach, which it would not survive.
inline constexpr UINT kCalledAfterDetach = 86;

// Counts the objects, none of which may outlive the engine's DLL.
class CEngineObject : public CComObjectRoot {
public:
    static inline int s_alive = 0;
    static inline bool s_detached = false;

protected:
    CEngineObject() { ++s_alive; }
    ~CEngineObject() {
        if (s_detached)
            TerminateProcess(GetCurrentProcess(), kCalledAfterDetach);
        --s_alive;
    }
};

// Each makes an object that has no reference yet.
IUnknown* NewAnchor();
IUnknown* NewEngine();
IUnknown* NewCommands();
IUnknown* NewHelper();

// Null when `object` is, or does not answer.
template <class Interface>
CComRef<Interface> As(IUnknown* object) {
    CComRef<Interface> part;
    if (object)
        object->QueryInterface(__uuidof(Interface), reinterpret_cast<void**>(part.Put()));
    return part;
}

// The text that a getter hands out, or "?" when it fails.
template <class Interface, class Owner>
std::wstring TextOf(Interface* object, HRESULT (STDMETHODCALLTYPE Owner::*getter)(BSTR*)) {
    CComBSTR text;
    return object && SUCCEEDED((object->*getter)(text.Put())) && text ? text.Get() : L"?";
}

inline std::wstring UrlOf(IUnknown* frame) {
    return TextOf(As<IWebBrowser2>(frame).Get(), &IWebBrowser2::get_LocationURL);
}

// Reads the fields of a page and of its child frames and, with `fill`, has the script fill the login among them.
HRESULT VisitForms(IHTMLDocument2* page, bool fill);
