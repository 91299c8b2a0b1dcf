// The tagged record of the js-ctypes calls, in both directions. The add-on declares the same layout.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ValueType : int32_t { Empty = 0, Integer = 1, Boolean = 2, String = 3, Pointer = 4, Function = 5 };

struct Value {
    ValueType nType;
    int32_t nValue;
    uint8_t bValue;
    uint8_t padding1[3];
    const wchar_t* szValue;
    void* pValue;    // a pointer, or a TwJsFunction
    uint8_t bOwned;  // szValue is the DLL's, from the host's allocator
    uint8_t padding2[3];
};

static_assert(sizeof(Value) == 24 && offsetof(Value, nValue) == 4 && offsetof(Value, bValue) == 8 &&
              offsetof(Value, szValue) == 12 && offsetof(Value, pValue) == 16 && offsetof(Value, bOwned) == 20);

using TwJsFunction = bool(__cdecl*)(int argc, Value* argv, Value* result);

// An argument that points at the caller's text. Null gives an empty record.
inline Value TwTextArgument(const wchar_t* text) {
    Value value = {};
    value.nType = text ? ValueType::String : ValueType::Empty;
    value.szValue = text;
    return value;
}

inline Value TwFlagArgument(bool flag) {
    Value value = {};
    value.nType = ValueType::Boolean;
    value.bValue = flag;
    return value;
}

void TwValuesInit(Value* records, int count);
// Frees an owned text, and withdraws a function from the live callbacks.
void TwValueClear(Value& record);

// These clear the record first.
void TwValueSetBool(Value& record, bool flag);
void TwValueSetInt(Value& record, int32_t number);
void TwValueSetString(Value& record, const wchar_t* text);

// A function, or a record of no known type, has no truth: asking for it is a fatal assertion and gives false.
bool TwValueHasTruth(const Value& record);
bool TwValueToBool(const Value& record);
