// Hands texts out to the engine.
#include "bridge/dom/dom-support.h"

#include "portable/trace/kel-assert.h"

namespace {

constexpr char kStem[] = "ie-dom-impl";
enum Site { kNoRoomForText = 40 };

}  // namespace

HRESULT TwHandOutText(const CKelString& text, BSTR& result) {
    result = CComBSTR(text.GetString(), text.GetLength()).Detach();
    if (result)
        return S_OK;
    KelReportAtlThrow(E_OUTOFMEMORY, kStem, kNoRoomForText);
    return E_OUTOFMEMORY;
}

HRESULT TwHandOutText(const CKelString& text, VARIANT& result) {
    CComVariant value;
    value.vt = VT_BSTR;
    const HRESULT copied = TwHandOutText(text, value.bstrVal);
    return FAILED(copied) ? copied : value.MoveTo(result);
}
