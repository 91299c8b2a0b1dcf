// The JSON values' members and elements, and what a value answers when it is of the wrong kind.
#include "portable/json/kel-json.h"

#include "portable/json/kel-json-syntax.h"
#include "portable/trace/kel-assert.h"

namespace {

// Holds the plain accessors of the JSON values and the answers of the base class for calls that
// only some kinds support. Those base versions raise an assertion under a site number of their own
// and return an empty result; arrays, objects and constructors override the ones that suit them.
// Getters report success as a bool and fill their destination only then. Items and members live in
// linked lists that are walked from the head, so the cost of a lookup grows with the position.
enum Site {
    kSetMemberOfOther = 1098,
    kFindMemberOfOther = 1102,
    kTypeOfOther = 1111,
    kConstructedValueOfOther = 1120,
    kGetItemOfOther = 1137,
    kCountOfOther = 1142,
    kSetItemOfOther = 1148,
    kIntUnread = 1652,
    kInt64Unread = 1661,
    kDoubleUnread = 1674,
    kNegativeIndex = 2120,
};

// Where the assertion returns, the caller gets false, null or 0, according to the result type.
template <class Result>
Result Misused(Site site) {
    KelRequire(false, detail::kJsonStem, site);
    return Result{};
}

// Stands last in a chain of && so that the destination is touched only after the checks have
// passed. Both parameters must have the same type, hence the cast in GetInt.
template <class T>
bool Answer(T value, T& destination) {
    destination = std::move(value);
    return true;
}

}  // namespace

// The holder is taken by value, so the rejected value is deleted along with it.
bool CKelJsonValue::SetMember(const CKelString&, CKelJsonPtr) {
    return Misused<bool>(kSetMemberOfOther);
}

CKelJsonPair* CKelJsonValue::FindMember(const wchar_t*) const {
    return Misused<CKelJsonPair*>(kFindMemberOfOther);
}

CKelJsonValue* CKelJsonValue::GetTypeValue() const {
    return Misused<CKelJsonValue*>(kTypeOfOther);
}

CKelJsonValue* CKelJsonValue::GetConstructedValue() const {
    return Misused<CKelJsonValue*>(kConstructedValueOfOther);
}

CKelJsonValue* CKelJsonValue::GetItem(int32_t) const {
    return Misused<CKelJsonValue*>(kGetItemOfOther);
}

int32_t CKelJsonValue::GetCount() const {
    return Misused<int32_t>(kCountOfOther);
}

bool CKelJsonValue::SetItem(int32_t, CKelJsonPtr) {
    return Misused<bool>(kSetItemOfOther);
}

// Answers for identifiers and keywords too: the bare word null gives the text "null" and true.
// IsQuoted and IsKeyword tell them apart.
bool CKelJsonString::GetString(CKelString& value) const {
    value = m_text;
    return true;
}

bool CKelJsonNumber::GetInt64(int64_t& value) const {
    return KelRequire(!IsNull(), detail::kJsonStem, kInt64Unread) && !m_isDouble && Answer(m_integer, value);
}

// A number held as a double is refused, not rounded. An integer beyond 32 bits is cut without
// notice: 4294967297 gives 1.
bool CKelJsonNumber::GetInt(int32_t& value) const {
    return KelRequire(!IsNull(), detail::kJsonStem, kIntUnread) && !m_isDouble &&
           Answer(static_cast<int32_t>(m_integer), value);
}

bool CKelJsonNumber::GetDouble(double& value) const {
    return KelRequire(!IsNull(), detail::kJsonStem, kDoubleUnread) && m_isDouble && Answer(m_double, value);
}

// Hands out the array's own list, not a copy, so changes made through it change the array.
bool CKelJsonArray::GetItems(CKelJsonItems*& items) {
    return Answer(&m_items, items);
}

bool CKelJsonArray::GetItems(const CKelJsonItems*& items) const {
    return Answer(&m_items, items);
}

CKelJsonValue* CKelJsonArray::GetItem(int32_t index) const {
    const CKelJsonItems::CNode* entry = FindEntry(index);
    return entry ? entry->element.Get() : nullptr;
}

bool CKelJsonArray::SetItem(int32_t index, CKelJsonPtr value) {
    // Must come before the search: for a negative index FindEntry gives null and the loop below
    // adds nothing, which would leave no entry to store into.
    if (!KelRequire(index >= 0, detail::kJsonStem, kNegativeIndex))
        return false;
    CKelJsonItems::CNode* entry = FindEntry(index);
    // An index past the end makes this run at least once, so `entry` ends up as the last holder
    // added. With 2 items and index 4 it adds three: 2 and 3 stay gaps, 4 takes the value. If
    // adding fails, the gaps made so far remain.
    while (m_items.GetCount() <= index) {
        entry = m_items.AddTail(CKelJsonPtr());
        if (!entry)
            return false;
    }
    // An empty holder makes a gap here, whereas in an object it becomes a null value.
    entry->element = std::move(value);
    return true;
}

CKelJsonItems::CNode* CKelJsonArray::FindEntry(int32_t index) const {
    // Keeps the walk below inside the list, as `next` is followed without a test.
    if (index < 0 || index >= m_items.GetCount())
        return nullptr;
    CKelJsonItems::CNode* entry = m_items.GetHeadPosition();
    for (; index > 0; --index)
        entry = entry->next;
    return entry;
}

bool CKelJsonObject::GetMembers(CKelJsonMembers*& members) {
    return Answer(&m_members, members);
}

bool CKelJsonObject::GetMembers(const CKelJsonMembers*& members) const {
    return Answer(&m_members, members);
}

// A known name keeps its place in the order and only its value changes; a new one goes to the end
// and is written with quotes.
bool CKelJsonObject::SetMember(const CKelString& name, CKelJsonPtr value) {
    CKelJsonPair* member = FindMember(name);
    if (!member)
        return m_members.AddTail(CKelAutoPtr<CKelJsonPair>(new CKelJsonPair(name, std::move(value)))) != nullptr;
    member->SetValue(std::move(value));
    return true;
}

// Stops at the first match, so a later member of the same name is reached only through the list
// from GetMembers.
CKelJsonPair* CKelJsonObject::FindMember(const wchar_t* name) const {
    for (const auto& member : m_members) {
        if (member->GetName().GetText() == name)
            return member;
    }
    return nullptr;
}
