// A browser attached to the tests' engine, with a top frame, a child frame and scripts that record their calls.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "bridge/dom/browser.h"
#include "bridge/dom/frame.h"
#include "bridge/tw-firefox-proxy.h"
#include "bridge/tw-js-callback.h"
#include "tests/bridge/dom/com-text.h"
#include "tests/bridge/dom/engine.h"
#include "tests/platform/com-fixtures.h"

// The scripts' side. There is one at a time.
struct Scripts {
    Scripts() { s_current = this; }

    // Liveness goes by function, so each letter is a function of its own.
    template <wchar_t kLetter>
    static CKelComPtr<CJSCallback> Callback() {
        return CJSCallback::Create([](int count, Value* arguments, Value* result) {
            return s_current->Run(kLetter, count, arguments, result);
        });
    }

    // The calls since the last time, as "B(ShowToolbar,true)". An absent argument is '-'.
    std::wstring TakeCalls() { return std::exchange(m_calls, {}); }

    std::wstring answer = L"answer";
    std::function<bool(const std::wstring& function)> onCall = [](auto&) { return true; };

private:
    bool Run(wchar_t letter, int count, Value* arguments, Value* result) {
        m_calls += letter;
        for (int i = 0; i < count; ++i) {
            const Value& argument = arguments[i];
            const wchar_t* flag = argument.bValue ? L"true" : L"false";
            m_calls += i ? L"," : L"(";
            m_calls += argument.nType == ValueType::String    ? argument.szValue
                       : argument.nType == ValueType::Boolean ? flag
                                                              : L"-";
        }
        m_calls += L")";
        if (result)
            result->szValue = answer.data();
        return onCall(arguments[0].szValue);
    }

    static inline Scripts* s_current = nullptr;
    std::wstring m_calls;
};

// The browser's script is B and the child frame's is C; the top frame has none of its own.
struct Page : Scripts, Engine {
    Page() {
        REQUIRE(browser->Attach(nullptr, Callback<L'B'>()));
        REQUIRE(browser->CreateFrame(L"top", true, top, nullptr));
        REQUIRE(browser->CreateFrame(L"child", false, child, Callback<L'C'>()));
    }
    ~Page() { Close(); }

    // Drops everything, as "RemoveBrowser" does.
    void Close() {
        const auto closing = std::move(browser);
        top = child = nullptr;
        if (closing)
            closing->Detach();
    }

    CKelComPtr<CTwBrowserImpl> browser = CComObject<CTwBrowserImpl>::Create();
    CKelComPtr<CTwBrowserFrameImpl> top;
    CKelComPtr<CTwBrowserFrameImpl> child;
};

inline void Connect(IConnectionPointContainer* container, REFIID events, IUnknown* sink) {
    CKelComPtr<IConnectionPoint> point;
    DWORD cookie;
    REQUIRE(container->FindConnectionPoint(events, point.Put()) == S_OK);
    REQUIRE(point->Advise(sink, &cookie) == S_OK);
}

// Sets `gone` when the frame is destroyed, which is when it releases its sinks.
inline void WatchFrame(CTwBrowserFrameImpl* frame, bool& gone) {
    const auto sink = Sink::Make(__uuidof(DWebBrowserEvents), {});
    sink->onDestroy = [&gone] { gone = true; };
    Connect(frame, __uuidof(DWebBrowserEvents), sink.Get());
}
