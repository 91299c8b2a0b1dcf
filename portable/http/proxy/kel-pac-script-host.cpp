// Sets up the script engine, and calls into the script.
#include "portable/http/proxy/kel-pac-script-host.h"

#include <objsafe.h>

#include <cwchar>

#include "platform/com-holders.h"
#include "portable/http/proxy/kel-pac-helpers.h"
#include "portable/text/kel-string-util.h"
#include "windows/SafeRegKey.h"

namespace {

constexpr wchar_t kFunctionsItem[] = L"JSProxy";

HRESULT FindEngineClass(CLSID& id) {
    CSafeRegKey key;
    CKelString text;
    CKelString error;
    if (!key.Open(HKEY_CLASSES_ROOT, L"JavaScript\\OLEScript", error) ||
        !key.Open(HKEY_CLASSES_ROOT, L"JavaScript\\CLSID", error) || !key.ReadString(text, L"", error))
        return E_FAIL;
    return CLSIDFromString(text, &id);
}

CKelString FromAnsi(const CKelStringA& bytes) {
    CKelString text;
    CKelString error;
    const bool converted = KelMultiByteToWide(bytes, bytes.GetLength(), CP_ACP, true, text, error);
    return converted ? text : CKelString();
}

}  // namespace

HRESULT CKelPacScriptHost::Init(const CKelStringA& script) {
    if (m_engine)
        return S_OK;
    HRESULT result = CreateEngine();
    if (SUCCEEDED(result))
        result = ForbidObjects();
    if (SUCCEEDED(result))
        result = AttachEngine();
    if (SUCCEEDED(result))
        result = AddFunctions();
    if (SUCCEEDED(result))
        result = RunScript(script);
    if (SUCCEEDED(result))
        result = FindEntryPoint();
    if (FAILED(result))
        Close();
    return result;
}

HRESULT CKelPacScriptHost::CreateEngine() {
    CLSID id;
    HRESULT result = FindEngineClass(id);
    if (SUCCEEDED(result))
        result = CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IActiveScript), m_engine.PutVoid());
    return FAILED(result) ? result : m_engine.QueryInterface(m_parser);
}

// The engine then asks its site's security manager before it creates an object, and this site has none.
HRESULT CKelPacScriptHost::ForbidObjects() {
    constexpr DWORD kOptions = INTERFACESAFE_FOR_UNTRUSTED_DATA | INTERFACE_USES_SECURITY_MANAGER;
    CKelComPtr<IObjectSafety> safety;
    const HRESULT result = m_engine.QueryInterface(IID_IObjectSafety, safety);
    return FAILED(result) ? result
                          : safety->SetInterfaceSafetyOptions(__uuidof(IActiveScriptParse), kOptions, kOptions);
}

HRESULT CKelPacScriptHost::AttachEngine() {
    HRESULT result = m_parser->InitNew();
    if (SUCCEEDED(result))
        result = m_engine->SetScriptSite(this);
    return FAILED(result) ? result : m_engine->SetScriptState(SCRIPTSTATE_INITIALIZED);
}

HRESULT CKelPacScriptHost::AddFunctions() {
    m_functions = CComObject<CKelPacHelpers>::Create();
    if (!m_functions)
        return E_OUTOFMEMORY;
    return m_engine->AddNamedItem(kFunctionsItem, SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS);
}

HRESULT CKelPacScriptHost::RunScript(const CKelStringA& script) {
    const CComBSTR code(FromAnsi(script));
    if (!code)
        return E_OUTOFMEMORY;
    const HRESULT result = m_parser->ParseScriptText(code, nullptr, nullptr, nullptr, 0, 0,
                                                     SCRIPTTEXT_ISVISIBLE | SCRIPTTEXT_ISEXPRESSION, nullptr, nullptr);
    return FAILED(result) ? result : m_engine->SetScriptState(SCRIPTSTATE_STARTED);
}

HRESULT CKelPacScriptHost::FindEntryPoint() {
    wchar_t name[] = L"FindProxyForURL";
    wchar_t* names[] = {name};
    const HRESULT result = m_engine->GetScriptDispatch(nullptr, m_globals.Put());
    return FAILED(result) ? result : m_globals->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &m_findProxy);
}

HRESULT CKelPacScriptHost::FindProxyForUrl(const CKelStringA& url, const CKelStringA& host, CKelStringA& answer) {
    if (!m_globals)
        return E_UNEXPECTED;
    CComVariant lastFirst[] = {CComVariant(FromAnsi(host).GetString()), CComVariant(FromAnsi(url).GetString())};
    DISPPARAMS arguments = {lastFirst, nullptr, std::size(lastFirst), 0};
    CComVariant value;
    const HRESULT result = m_globals->Invoke(m_findProxy, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &arguments,
                                             &value, nullptr, nullptr);
    if (SUCCEEDED(result))
        answer = SUCCEEDED(VariantChangeType(&value, &value, 0, VT_BSTR)) ? CKelStringA(value.bstrVal) : CKelStringA();
    return result;
}

void CKelPacScriptHost::Close() {
    if (m_engine)
        m_engine->Close();
    m_globals.Release();
    m_parser.Release();
    m_engine.Release();
    m_functions.Release();
    m_findProxy = DISPID_UNKNOWN;
}

STDMETHODIMP CKelPacScriptHost::GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** typeInfo) {
    if (!name || !item)
        return E_POINTER;
    *item = nullptr;
    if (typeInfo)
        *typeInfo = nullptr;
    if (wcscmp(name, kFunctionsItem) != 0 || mask != SCRIPTINFO_IUNKNOWN || !m_functions)
        return TYPE_E_ELEMENTNOTFOUND;
    return m_functions.CopyTo(item);
}
