// Filling, clearing and reading value records.
#include "bridge/tw-value.h"

#include <algorithm>
#include <cwchar>

#include "bridge/tw-js-callback.h"
#include "bridge/tw-proxy-sites.h"
#include "platform/host-allocator.h"
#include "portable/trace/kel-assert.h"

void TwValuesInit(Value* records, int count) {
    std::fill_n(records, count, Value{});
}

void TwValueClear(Value& record) {
    if (record.nType == ValueType::String && record.szValue && record.bOwned)
        moz_free(const_cast<wchar_t*>(record.szValue));
    if (record.nType == ValueType::Function && record.pValue)
        CJSCallback::Withdraw(reinterpret_cast<TwJsFunction>(record.pValue));
    TwValuesInit(&record, 1);
}

void TwValueSetBool(Value& record, bool flag) {
    TwValueClear(record);
    record = TwFlagArgument(flag);
}

void TwValueSetInt(Value& record, int32_t number) {
    TwValueClear(record);
    record.nType = ValueType::Integer;
    record.nValue = number;
}

void TwValueSetString(Value& record, const wchar_t* text) {
    const size_t units = wcslen(text) + 1;
    auto* copy = static_cast<wchar_t*>(moz_xmalloc(units * sizeof(wchar_t)));
    std::copy_n(text, units, copy);
    TwValueClear(record);
    record = TwTextArgument(copy);
    record.bOwned = true;
}

bool TwValueHasTruth(const Value& record) {
    return record.nType >= ValueType::Empty && record.nType <= ValueType::Pointer;
}

bool TwValueToBool(const Value& record) {
    switch (record.nType) {
    case ValueType::Integer:
        return record.nValue != 0;
    case ValueType::Boolean:
        return record.bValue != 0;
    case ValueType::String:
        return record.szValue && record.szValue[0] != 0;
    case ValueType::Pointer:
        return record.pValue != nullptr;
    default:
        KelRequire(TwValueHasTruth(record), kProxyStem, kValueWithoutTruth);
        return false;
    }
}
