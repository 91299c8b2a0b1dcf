// The tree of a JSON document. Beyond JSON it holds JavaScript's identifiers, single quotes, parentheses and `new`.
#pragma once

#include <cstdint>

#include "portable/base/kel-base.h"
#include "portable/collections/kel-list.h"
#include "portable/text/kel-string.h"

class CKelJsonArray;
class CKelJsonPair;
class CKelJsonValue;
class CKelTextReader;
class CKelTextWriter;

using CKelJsonPtr = CKelAutoPtr<CKelJsonValue>;
using CKelJsonItems = CKelList<CKelJsonPtr>;  // an empty holder is a gap
using CKelJsonMembers = CKelList<CKelAutoPtr<CKelJsonPair>>;

enum class KelJsonKind : int32_t { Null = 0, String = 1, Number = 2, Array = 3, Object = 4, Constructor = 5 };

// The base of all values and, by itself, the null value. A value owns its children; pointers that it hands out stay
// its.
class CKelJsonValue {
public:
    CKelJsonValue() = default;
    CKelJsonValue(const CKelJsonValue&) = delete;
    CKelJsonValue& operator=(const CKelJsonValue&) = delete;
    virtual ~CKelJsonValue() = default;

    // A string or number is of the null kind until it has been read. The word `null` is a string.
    KelJsonKind GetKind() const { return m_kind; }
    bool IsNull() const { return m_kind == KelJsonKind::Null; }
    bool IsObject() const { return m_kind == KelJsonKind::Object; }
    bool IsArray() const { return m_kind == KelJsonKind::Array; }
    bool IsConstructor() const { return m_kind == KelJsonKind::Constructor; }
    void SetParenthesized() { m_parenthesized = true; }

    // A value of another kind answers false. Where a comment names the only kinds, another is a fatal assertion too.
    // A setter that answers false has stored nothing and has deleted the value.
    [[nodiscard]] virtual bool GetInt64(int64_t&) const { return false; }
    [[nodiscard]] virtual bool GetInt(int32_t&) const { return false; }    // the low 32 bits
    [[nodiscard]] virtual bool GetDouble(double&) const { return false; }  // false for an integer
    [[nodiscard]] virtual bool GetItems(CKelJsonItems*&) { return false; }
    [[nodiscard]] virtual bool GetItems(const CKelJsonItems*&) const { return false; }
    [[nodiscard]] virtual bool GetString(CKelString&) const { return false; }
    virtual bool IsKeyword(const wchar_t*) const { return false; }  // true, false or null without quotes
    virtual bool IsQuoted() const { return false; }
    virtual bool IsDouble() const { return false; }
    [[nodiscard]] virtual bool GetMembers(CKelJsonMembers*&) { return false; }
    [[nodiscard]] virtual bool GetMembers(const CKelJsonMembers*&) const { return false; }
    // Objects only. Names may repeat, and both act on the first. An empty holder stores a null value.
    virtual bool SetMember(const CKelString& name, CKelJsonPtr value);
    virtual CKelJsonPair* FindMember(const wchar_t* name) const;
    // Constructors only. No constructor is ever run, so there is neither a type nor a result to give.
    virtual CKelJsonValue* GetTypeValue() const;
    virtual bool Reserved(void*) const { return false; }
    virtual CKelJsonValue* GetConstructedValue() const;
    [[nodiscard]] virtual bool GetArgs(CKelJsonItems*&) { return false; }
    [[nodiscard]] virtual bool GetArgs(const CKelJsonItems*&) const { return false; }
    // Arrays and constructors only. A gap or an index out of range gives null; setting past the end leaves gaps.
    virtual CKelJsonValue* GetItem(int32_t index) const;
    virtual int32_t GetCount() const;
    virtual bool SetItem(int32_t index, CKelJsonPtr value);

    // `depth` is 0 for a document. Parse starts at the value's first unit.
    [[nodiscard]] virtual bool Parse(CKelTextReader&, int32_t /*depth*/, CKelString& /*text*/) { return true; }
    [[nodiscard]] virtual bool Write(CKelTextWriter& writer, int32_t depth, CKelString& text) const;
    [[nodiscard]] virtual bool WriteBody(CKelTextWriter&, int32_t /*depth*/, CKelString& /*text*/) const {
        return true;
    }

    // A path reads like a.b[3].c; in front of the last step a backslash protects a separator. Null when nothing is
    // there, or a constructor. These are fatal assertions: a malformed path, a name asked of an array, an index asked
    // of an object, and any step from a plain value that the path starts at or reaches by index.
    CKelJsonValue* FindPath(const CKelString& path) const;
    CKelJsonValue* Get(const CKelString& path) const { return FindPath(path); }
    [[nodiscard]] bool GetStringAt(const CKelString& path, CKelString& value) const;
    [[nodiscard]] bool GetBoolAt(const CKelString& path, bool& value) const;
    // With `create`, a new array replaces whatever else is there.
    [[nodiscard]] bool GetOrCreateArrayAt(const CKelString& path, CKelJsonArray*& array, bool create);
    [[nodiscard]] bool GetArrayAt(const CKelString& path, CKelJsonItems*& items, bool create);
    // Makes the containers on the way. A member of the right kind is kept, an element is always replaced.
    // Backslashes protect nothing here.
    bool SetPath(const CKelString& path, CKelJsonPtr value);

protected:
    explicit CKelJsonValue(KelJsonKind kind) : m_kind(kind) {}

    KelJsonKind m_kind = KelJsonKind::Null;

private:
    bool m_parenthesized = false;
};

// A quoted text, an identifier or a keyword.
class CKelJsonString final : public CKelJsonValue {
public:
    CKelJsonString() = default;
    // As if read between double quotes.
    explicit CKelJsonString(const CKelString& value)
        : CKelJsonValue(KelJsonKind::String), m_text(value), m_quoted(true) {}

    const CKelString& GetText() const { return m_text; }

    [[nodiscard]] bool GetString(CKelString& value) const override;
    bool IsKeyword(const wchar_t* word) const override { return m_keyword && m_text == word; }
    bool IsQuoted() const override { return m_quoted; }
    [[nodiscard]] bool Parse(CKelTextReader& reader, int32_t depth, CKelString& text) override;
    [[nodiscard]] bool WriteBody(CKelTextWriter& writer, int32_t depth, CKelString& text) const override;

private:
    CKelString m_text;
    bool m_keyword = false;
    bool m_quoted = false;
    wchar_t m_quote = L'"';
};

class CKelJsonNumber final : public CKelJsonValue {
public:
    // Asking before the number has been read is a fatal assertion.
    [[nodiscard]] bool GetInt64(int64_t& value) const override;
    [[nodiscard]] bool GetInt(int32_t& value) const override;
    [[nodiscard]] bool GetDouble(double& value) const override;
    bool IsDouble() const override { return m_isDouble; }
    [[nodiscard]] bool Parse(CKelTextReader& reader, int32_t depth, CKelString& text) override;
    [[nodiscard]] bool WriteBody(CKelTextWriter& writer, int32_t depth, CKelString& text) const override;

private:
    bool m_isDouble = false;
    int64_t m_integer = 0;
    double m_double = 0;
};

class CKelJsonArray final : public CKelJsonValue {
public:
    // An argument list stands between parentheses.
    explicit CKelJsonArray(bool isArgumentList = false)
        : CKelJsonValue(KelJsonKind::Array), m_isArgumentList(isArgumentList) {}

    [[nodiscard]] bool GetItems(CKelJsonItems*& items) override;
    [[nodiscard]] bool GetItems(const CKelJsonItems*& items) const override;
    CKelJsonValue* GetItem(int32_t index) const override;
    int32_t GetCount() const override { return m_items.GetCount(); }
    bool SetItem(int32_t index, CKelJsonPtr value) override;
    [[nodiscard]] bool Parse(CKelTextReader& reader, int32_t depth, CKelString& text) override;
    [[nodiscard]] bool WriteBody(CKelTextWriter& writer, int32_t depth, CKelString& text) const override;

private:
    CKelJsonItems::CNode* FindEntry(int32_t index) const;

    CKelJsonItems m_items;
    bool m_isArgumentList;
};

// A member of an object.
class CKelJsonPair {
public:
    CKelJsonPair() = default;
    CKelJsonPair(const CKelString& name, CKelJsonPtr value) : m_name(name) { SetValue(std::move(value)); }
    virtual ~CKelJsonPair() = default;

    const CKelJsonString& GetName() const { return m_name; }
    // Null only in a pair that has yet to be read.
    CKelJsonValue* GetValue() const { return m_value; }
    // An empty holder stores a null value.
    void SetValue(CKelJsonPtr value) { m_value.Attach(value ? value.Detach() : new CKelJsonValue); }

    [[nodiscard]] virtual bool Parse(CKelTextReader& reader, int32_t depth, CKelString& text);
    [[nodiscard]] virtual bool Write(CKelTextWriter& writer, int32_t depth, CKelString& text) const;

private:
    CKelJsonString m_name;
    CKelJsonPtr m_value;
};

class CKelJsonObject final : public CKelJsonValue {
public:
    CKelJsonObject() : CKelJsonValue(KelJsonKind::Object) {}

    [[nodiscard]] bool GetMembers(CKelJsonMembers*& members) override;
    [[nodiscard]] bool GetMembers(const CKelJsonMembers*& members) const override;
    bool SetMember(const CKelString& name, CKelJsonPtr value) override;
    CKelJsonPair* FindMember(const wchar_t* name) const override;
    [[nodiscard]] bool Parse(CKelTextReader& reader, int32_t depth, CKelString& text) override;
    [[nodiscard]] bool WriteBody(CKelTextWriter& writer, int32_t depth, CKelString& text) const override;

private:
    CKelJsonMembers m_members;
};

// `new Name(arguments)`.
class CKelJsonConstructor final : public CKelJsonValue {
public:
    CKelJsonConstructor() : CKelJsonValue(KelJsonKind::Constructor) {}

    CKelJsonValue* GetTypeValue() const override { return nullptr; }
    CKelJsonValue* GetConstructedValue() const override { return nullptr; }
    [[nodiscard]] bool GetArgs(CKelJsonItems*& items) override { return m_arguments.GetItems(items); }
    [[nodiscard]] bool GetArgs(const CKelJsonItems*& items) const override { return m_arguments.GetItems(items); }
    CKelJsonValue* GetItem(int32_t index) const override { return m_arguments.GetItem(index); }
    int32_t GetCount() const override { return m_arguments.GetCount(); }
    bool SetItem(int32_t index, CKelJsonPtr value) override { return m_arguments.SetItem(index, std::move(value)); }
    // Starts at the name, after the word `new`.
    [[nodiscard]] bool Parse(CKelTextReader& reader, int32_t depth, CKelString& text) override;
    [[nodiscard]] bool WriteBody(CKelTextWriter& writer, int32_t depth, CKelString& text) const override;
    [[nodiscard]] virtual bool GetName(CKelString& name) const { return m_name.GetString(name); }

private:
    CKelJsonString m_name;
    CKelJsonArray m_arguments{true};
};

// The text after the last '.', or without one after the last '>', or else the whole name.
CKelString KelJsonPathTail(const CKelString& name);
