// A function of the add-on that the bridge keeps and calls back.
#pragma once

#include <span>

#include "bridge/tw-unknown.h"
#include "bridge/tw-value.h"
#include "portable/text/kel-string.h"

// Liveness belongs to the function, not to the object: it ends for every callback over that function when one of them
// is destroyed or the function is withdrawn, and returns with a new one. A dead callback fails without calling.
// The script may send any command from inside a call, so hold the callback across it. Any text may be null.
class CJSCallback : public CIUnknownSimpleImpl<CJSCallback> {
public:
    // Null for a null function.
    [[nodiscard]] static CJSCallback* Create(TwJsFunction function);

    static void Withdraw(TwJsFunction function);
    static void WithdrawAll();
    // When `successor` wraps the function of `callback`, the end of `callback` leaves it live. Either may be null.
    static void HandOver(CJSCallback* callback, CJSCallback* successor);

    bool CallString(const wchar_t* name);
    bool CallStringBool(const wchar_t* name, bool flag);
    bool CallNavigate(const wchar_t* url, const wchar_t* target);
    void CallAccept();
    void CallPutField(const wchar_t* name, const wchar_t* value);
    // A failure leaves `value` as it was.
    [[nodiscard]] bool CallGetField(const wchar_t* name, CKelString& value);
    // These two give the empty text when the call fails.
    CKelString CallGetString(const wchar_t* name);
    CKelString CallFunction(const wchar_t* name, const wchar_t* text1, const wchar_t* text2, const wchar_t* text3,
                            const wchar_t* text4, const wchar_t* text5);

private:
    explicit CJSCallback(TwJsFunction function);
    ~CJSCallback() override;

    bool Call(std::span<Value> arguments, Value* answer);
    bool CallWithTexts(Value* answer, auto... texts);

    const TwJsFunction m_function;
    bool m_renewed = false;
};
