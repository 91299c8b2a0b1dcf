// The stand-in engine's command object.
#include <docobj.h>
#include <mshtml.h>

#include "standins/engine/engine-support.h"

#define PLAIN_COMMAND(name)                     \
    STDMETHODIMP name() override {              \
        return Step(L"engine: command " #name); \
    }
#define PAGE_COMMAND(name)                                           \
    STDMETHODIMP name(IHTMLDocument2* page) override {               \
        return Step(L"engine: command " #name " on " + UrlOf(page)); \
    }

namespace {

class CCommands : public CEngineObject, public IDispatchImpl<ITarnwickCommands2>, public IOleCommandTarget {
public:
    // clang-format off
    PAGE_COMMAND(FillIdent)     PLAIN_COMMAND(EditIdent)      PAGE_COMMAND(SavePass)    PAGE_COMMAND(FillPass)
    PLAIN_COMMAND(Reserved6)    PAGE_COMMAND(ShowToolbar)     PLAIN_COMMAND(Reserved8)  PAGE_COMMAND(CustomizeIEMenu)
    PAGE_COMMAND(GoFill)        PAGE_COMMAND(GoFillSubmit)    PAGE_COMMAND(Options)     PLAIN_COMMAND(PasswordGenerator)
    PLAIN_COMMAND(Reserved14)   PLAIN_COMMAND(TaskBarIcon)    PAGE_COMMAND(SetFields)   PAGE_COMMAND(FillWithoutAsking)
    PAGE_COMMAND(ResetFields)   PAGE_COMMAND(ClearFields)     PLAIN_COMMAND(Logoff)     PAGE_COMMAND(FillSubmit)
    PLAIN_COMMAND(Sync)
        // clang-format on

        STDMETHODIMP CheckForms(IHTMLDocument2* page) override {
        return VisitForms(page, false);
    }
    STDMETHODIMP FillForms(IHTMLDocument2* page) override { return VisitForms(page, true); }

    COM_NOT_IMPLEMENTED(QueryStatus, const GUID*, ULONG, OLECMD*, OLECMDTEXT*)

    STDMETHODIMP Exec(const GUID* group, DWORD command, DWORD, VARIANT* input, VARIANT*) override {
        const bool options =
            group && *group == CLSID_TarnwickCommands && command == 0 && input && input->vt == VT_EMPTY;
        return options ? Step(L"engine: show the options") : E_INVALIDARG;
    }

protected:
    IUnknown* FindInterface(REFIID id) {
        if (id == IID_ITarnwickCommands2 && FAILED(Step(L"engine: offer ITarnwickCommands2")))
            return nullptr;
        return ComFindInterface(id, {ComPart<ITarnwickCommands>(this), ComPart<ITarnwickCommands2>(this),
                                     ComPart<IOleCommandTarget>(this)});
    }
};

}  // namespace

IUnknown* NewCommands() {
    return static_cast<ITarnwickCommands*>(CComObject<CCommands>::Create());
}
