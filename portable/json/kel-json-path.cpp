// Reaches into a JSON tree by a path such as a.b[3].c.
#include <cstdint>
#include <string_view>

#include "portable/json/kel-json-syntax.h"
#include "portable/json/kel-json.h"
#include "portable/trace/kel-assert.h"

namespace {

using Path = std::wstring_view;

constexpr Path kSeparators = L"./[";

enum Site { kFindInPlainValue = 786, kSetInPlainValue = 935 };

// Finding and setting report the same mistakes under their own numbers.
struct SyntaxSites {
    int32_t noBracket;
    int32_t noDigits;
    int32_t strayAfterIndex;
    int32_t slash;
};
constexpr SyntaxSites kFindSites = {840, 842, 871, 897};
constexpr SyntaxSites kSetSites = {981, 983, 1011, 1047};

struct Step {
    enum class Next { Nothing, Name, Index };

    bool isIndex = false;
    int32_t index = 0;
    CKelString name;
    Next next = Next::Nothing;
};

bool Require(bool condition, int32_t site) {
    return KelRequire(condition, detail::kJsonStem, site);
}

bool ParseIndex(Path digits, int32_t& index) {
    index = 0;
    for (const wchar_t unit : digits) {
        const int64_t larger = int64_t{index} * 10 + (unit - L'0');
        if (unit < L'0' || unit > L'9' || larger > INT32_MAX)
            return false;
        index = static_cast<int32_t>(larger);
    }
    return !digits.empty();
}

// Drops the `length` units of a step and a '.' after them. False when something else than a step follows.
bool MovePast(size_t length, Path& path, Step& step) {
    path.remove_prefix(length);
    if (path.starts_with(L'.')) {
        path.remove_prefix(1);
        step.next = Step::Next::Name;
    } else if (path.starts_with(L'[')) {
        step.next = Step::Next::Index;
    }
    return step.next != Step::Next::Nothing || path.empty();
}

// Takes the first step off `path`. A name would end at `separator`.
bool TakeStep(Path& path, size_t separator, const SyntaxSites& sites, Step& step) {
    step.isIndex = path.starts_with(L'[');
    if (!step.isIndex) {
        const Path name = path.substr(0, separator);
        step.name = CKelString(name);
        return Require(MovePast(name.size(), path, step), sites.slash);
    }
    const size_t bracket = path.find(L']');
    return Require(bracket != Path::npos, sites.noBracket) &&
           Require(ParseIndex(path.substr(1, bracket - 1), step.index), sites.noDigits) &&
           Require(MovePast(bracket + 1, path, step), sites.strayAfterIndex);
}

size_t FindUnprotectedSeparator(Path path) {
    size_t separator = path.find_first_of(kSeparators);
    while (separator != Path::npos && separator > 0 && path[separator - 1] == L'\\')
        separator = path.find_first_of(kSeparators, separator + 1);
    return separator;
}

bool SuitsNextStep(const CKelJsonValue& value, const Step& step) {
    return step.next == Step::Next::Name ? value.IsObject() : value.IsArray();
}

CKelJsonValue* FindNamed(const CKelJsonValue& container, const CKelString& name) {
    if (container.IsConstructor())
        return name == L"type" ? container.GetTypeValue() : nullptr;
    const CKelJsonPair* member = container.FindMember(name);
    return member ? member->GetValue() : nullptr;
}

CKelJsonValue* Find(const CKelJsonValue& container, Path path) {
    Step step;
    if (!Require(container.IsObject() || container.IsArray() || container.IsConstructor(), kFindInPlainValue) ||
        !TakeStep(path, FindUnprotectedSeparator(path), kFindSites, step))
        return nullptr;
    const bool last = step.next == Step::Next::Nothing;
    if (!last)
        step.name.Remove(L'\\');

    CKelJsonValue* value = step.isIndex ? container.GetItem(step.index) : FindNamed(container, step.name);
    if (!value)
        return nullptr;
    if (last)
        return value->IsConstructor() ? value->GetConstructedValue() : value;
    return step.isIndex || value->IsConstructor() || SuitsNextStep(*value, step) ? Find(*value, path) : nullptr;
}

bool Store(CKelJsonValue& container, const Step& step, CKelJsonPtr value) {
    return step.isIndex ? container.SetItem(step.index, std::move(value))
                        : container.SetMember(step.name, std::move(value));
}

// The container in which the path goes on after `step`; null after a report.
CKelJsonValue* EnterOrCreate(CKelJsonValue& container, const Step& step) {
    CKelJsonValue* inner = step.isIndex ? nullptr : FindNamed(container, step.name);
    if (inner && SuitsNextStep(*inner, step))
        return inner;
    if (step.next == Step::Next::Name)
        inner = new CKelJsonObject;
    else
        inner = new CKelJsonArray;
    return Store(container, step, CKelJsonPtr(inner)) ? inner : nullptr;
}

bool Set(CKelJsonValue& container, Path path, CKelJsonPtr value) {
    Step step;
    if (!TakeStep(path, path.find_first_of(kSeparators), kSetSites, step))
        return false;
    if (step.next == Step::Next::Nothing)
        return Store(container, step, std::move(value));
    CKelJsonValue* inner = EnterOrCreate(container, step);
    return inner && Set(*inner, path, std::move(value));
}

}  // namespace

CKelJsonValue* CKelJsonValue::FindPath(const CKelString& path) const {
    return Find(*this, path.GetView());
}

bool CKelJsonValue::GetStringAt(const CKelString& path, CKelString& value) const {
    const CKelJsonValue* found = FindPath(path);
    return found && found->GetString(value);
}

bool CKelJsonValue::GetBoolAt(const CKelString& path, bool& value) const {
    const CKelJsonValue* found = FindPath(path);
    if (!found || !(found->IsKeyword(L"true") || found->IsKeyword(L"false")))
        return false;
    value = found->IsKeyword(L"true");
    return true;
}

bool CKelJsonValue::GetOrCreateArrayAt(const CKelString& path, CKelJsonArray*& array, bool create) {
    CKelJsonValue* found = FindPath(path);
    if (!found || !found->IsArray()) {
        if (!create)
            return false;
        found = new CKelJsonArray;
        if (!SetPath(path, CKelJsonPtr(found)))
            return false;
    }
    array = static_cast<CKelJsonArray*>(found);
    return true;
}

bool CKelJsonValue::GetArrayAt(const CKelString& path, CKelJsonItems*& items, bool create) {
    CKelJsonArray* array = nullptr;
    return GetOrCreateArrayAt(path, array, create) && array->GetItems(items);
}

bool CKelJsonValue::SetPath(const CKelString& path, CKelJsonPtr value) {
    return Require(IsObject() || IsArray(), kSetInPlainValue) && Set(*this, path.GetView(), std::move(value));
}

CKelString KelJsonPathTail(const CKelString& name) {
    const int dot = name.ReverseFind(L'.');
    return name.Mid((dot >= 0 ? dot : name.ReverseFind(L'>')) + 1);
}
