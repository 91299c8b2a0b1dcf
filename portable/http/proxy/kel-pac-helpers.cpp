// From a script's call to the auto-config function.
#include "portable/http/proxy/kel-pac-helpers.h"

#include <cwchar>

#include "platform/com-holders.h"
#include "portable/http/proxy/kel-pac-functions.h"

namespace {

DISPID FindFunction(const wchar_t* name) {
    const auto functions = KelPacFunctions();
    for (size_t i = 0; i < functions.size(); ++i) {
        if (wcscmp(functions[i].name, name) == 0)
            return static_cast<DISPID>(i) + 1;
    }
    return DISPID_UNKNOWN;
}

HRESULT CallWithTexts(const KelPacFunction& function, const DISPPARAMS& arguments, VARIANT& result) {
    if (function.maxArguments == 0)
        return function.call({}, result);
    const UINT count = arguments.cArgs;
    if (count < function.minArguments || count > function.maxArguments)
        return DISP_E_BADPARAMCOUNT;
    if (arguments.cNamedArgs > 0)
        return DISP_E_NONAMEDARGS;

    CComVariant converted[KelPacFunction::kMostArguments];
    const wchar_t* texts[KelPacFunction::kMostArguments];
    for (UINT i = 0; i < count; ++i) {
        if (FAILED(VariantChangeType(&converted[i], &arguments.rgvarg[count - 1 - i], 0, VT_BSTR)))
            return DISP_E_TYPEMISMATCH;
        texts[i] = converted[i].bstrVal ? converted[i].bstrVal : L"";
    }
    return function.call({texts, count}, result);
}

}  // namespace

STDMETHODIMP CKelPacHelpers::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CKelPacHelpers::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info)
        *info = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
}

STDMETHODIMP CKelPacHelpers::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids || !names[0])
        return E_POINTER;
    if (count == 0)
        return E_INVALIDARG;
    HRESULT result = S_OK;
    for (UINT i = 0; i < count && names[i]; ++i) {
        ids[i] = FindFunction(names[i]);
        if (ids[i] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

STDMETHODIMP CKelPacHelpers::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                                    EXCEPINFO*, UINT*) {
    const auto functions = KelPacFunctions();
    if (member < 1 || static_cast<size_t>(member) > functions.size() ||
        !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
        return DISP_E_MEMBERNOTFOUND;
    if (!arguments)
        return E_POINTER;
    return ComGuard([&] {
        CComVariant unwanted;
        VARIANT& answer = result ? *result : unwanted;
        VariantInit(&answer);
        return CallWithTexts(functions[member - 1], *arguments, answer);
    });
}
