// Small COM objects for the tests of events: a sink that runs a function, and a shorthand for reference counts.
#pragma once

#include <functional>

#include "platform/com-dispatch.h"
#include "platform/com-object.h"

inline ULONG ReferencesOf(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// Answers the query for one dispatch interface of events.
class Sink : public CComObjectRoot, public IDispatchImpl<IDispatch> {
public:
    using Handler = std::function<HRESULT(DISPID, const DISPPARAMS&)>;

    static CComRef<Sink> Make(REFIID events, Handler handler) {
        return CComRef<Sink>(CComObject<Sink>::Create(events, std::move(handler)));
    }

    STDMETHODIMP Invoke(DISPID event, REFIID id, LCID locale, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                        EXCEPINFO* exception, UINT* badArgument) override {
        calledAsEvent = id == GUID{} && locale == 0x400 && flags == 1 && !result && !exception && !badArgument;
        return m_handler(event, *arguments);
    }

    bool calledAsEvent = false;
    std::function<void()> onDestroy;

protected:
    Sink(REFIID events, Handler handler) : m_events(events), m_handler(std::move(handler)) {}

    IUnknown* FindInterface(REFIID id) { return ComFindInterface(id, {{m_events, this}}); }
    void FinalRelease() {
        if (onDestroy)
            onDestroy();
    }

private:
    IID m_events;
    Handler m_handler;
};
