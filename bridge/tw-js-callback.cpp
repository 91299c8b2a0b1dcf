// The set of live functions, and the forms of the calls.
#include "bridge/tw-js-callback.h"

#include "bridge/tw-engine-module.h"
#include "bridge/tw-proxy-sites.h"
#include "platform/startup-order.h"
#include "portable/collections/kel-map.h"

namespace {

// A proxy that is still there at exit releases its callbacks after this is destroyed, when it reads as empty.
CKelMap<uintptr_t, int> g_mapLiveJSCallbacks TW_STARTUP(LiveJsCallbacks);

uintptr_t KeyOf(TwJsFunction function) {
    return reinterpret_cast<uintptr_t>(function);
}

}  // namespace

CJSCallback* CJSCallback::Create(TwJsFunction function) {
    return function ? new CJSCallback(function) : nullptr;
}

CJSCallback::CJSCallback(TwJsFunction function) : m_function(function) {
    if (KelRequire(function != nullptr, kProxyStem, kCallbackWithoutFunction))
        g_mapLiveJSCallbacks.SetAt(KeyOf(function), 0);
}

CJSCallback::~CJSCallback() {
    if (!m_renewed)
        Withdraw(m_function);
}

void CJSCallback::Withdraw(TwJsFunction function) {
    g_mapLiveJSCallbacks.RemoveKey(KeyOf(function));
}

void CJSCallback::WithdrawAll() {
    g_mapLiveJSCallbacks.RemoveAll();
}

// The add-on renews a frame with the function that it had, and a callback made for the old page must not end it.
void CJSCallback::HandOver(CJSCallback* callback, CJSCallback* successor) {
    if (callback && successor && callback->m_function == successor->m_function)
        callback->m_renewed = true;
}

bool CJSCallback::Call(std::span<Value> arguments, Value* answer) {
    if (!g_mapLiveJSCallbacks.Lookup(KeyOf(m_function)))
        return false;
    return TwCallEngine([&] { return m_function(static_cast<int>(arguments.size()), arguments.data(), answer); });
}

bool CJSCallback::CallWithTexts(Value* answer, auto... texts) {
    Value arguments[] = {TwTextArgument(texts)...};
    return Call(arguments, answer);
}

bool CJSCallback::CallString(const wchar_t* name) {
    return CallWithTexts(nullptr, name);
}

bool CJSCallback::CallStringBool(const wchar_t* name, bool flag) {
    Value arguments[] = {TwTextArgument(name), TwFlagArgument(flag)};
    return Call(arguments, nullptr);
}

bool CJSCallback::CallNavigate(const wchar_t* url, const wchar_t* target) {
    return CallWithTexts(nullptr, L"Navigate", url, target, L"", L"", L"");
}

void CJSCallback::CallAccept() {
    CallString(L"Accept");
}

void CJSCallback::CallPutField(const wchar_t* name, const wchar_t* value) {
    Value unread = {};
    CallWithTexts(&unread, L"PutField", name, value);
}

bool CJSCallback::CallGetField(const wchar_t* name, CKelString& value) {
    Value answer = {};
    if (!CallWithTexts(&answer, L"GetField", name) || !answer.szValue)
        return false;
    value = answer.szValue;
    return true;
}

CKelString CJSCallback::CallGetString(const wchar_t* name) {
    Value answer = {};
    return CallWithTexts(&answer, name) ? answer.szValue : nullptr;
}

CKelString CJSCallback::CallFunction(const wchar_t* name, const wchar_t* text1, const wchar_t* text2,
                                     const wchar_t* text3, const wchar_t* text4, const wchar_t* text5) {
    Value answer = {};
    return CallWithTexts(&answer, name, text1, text2, text3, text4, text5) ? answer.szValue : nullptr;
}
