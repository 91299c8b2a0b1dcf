// The library's two string types: reference-counted, copy-on-write texts of UTF-16 units and of bytes.
#pragma once

#include <concepts>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

// Lies immediately before the text, in the same heap block.
struct CKelStringData {
    int32_t nLength;    // without the terminator
    int32_t nCapacity;  // without the terminator; 8k - 1, or 0 in the shared empty header
    int32_t nRefs;
    int32_t nFlag;  // 1 once a length has been set

    int32_t Refs() const { return __atomic_load_n(&nRefs, __ATOMIC_ACQUIRE); }
    CKelStringData* AddRef() {
        __atomic_add_fetch(&nRefs, 1, __ATOMIC_RELAXED);
        return this;
    }
    void Release() noexcept;
};

struct CKelNilStringData : CKelStringData {
    wchar_t terminator;
};

// The header that all empty strings share. It is static data, usable before any constructor has run.
extern CKelNilStringData g_nilStringData;

// Checks the shared empty header and returns it with one more reference.
CKelStringData* KelGetNilString();

// Indexes and counts are in characters. Misuse and failed allocations are reported through KelReportAtlThrow; the
// string then keeps its text (a constructor leaves it empty). Operations that take a count keep zero characters;
// searches and comparisons end at the first one. Any source may point into the string's own text.
// Strings that share a text may be used on different threads; a single object is not synchronised.
template <class Char>
class CKelStringT {
    static constexpr bool kWide = std::is_same_v<Char, wchar_t>;

public:
    using OtherChar = std::conditional_t<kWide, char, wchar_t>;
    using View = std::basic_string_view<Char>;

    CKelStringT() : m_text(TextOf(KelGetNilString())) {}
    CKelStringT(const Char* text);  // null is empty
    CKelStringT(const Char* text, int count);
    explicit CKelStringT(View text) : CKelStringT(text.data(), static_cast<int>(text.size())) {}
    CKelStringT(Char c, int count);
    // Across widths no code page applies: a byte becomes the unit of the same value, a unit above 255 becomes '?'.
    explicit CKelStringT(const OtherChar* text);
    CKelStringT(const OtherChar* text, int count);
    explicit CKelStringT(const CKelStringT<OtherChar>& other) : CKelStringT(other.GetString(), other.GetLength()) {}
    CKelStringT(const CKelStringT& other) noexcept : m_text(TextOf(other.Data()->AddRef())) {}
    CKelStringT(CKelStringT&& other) noexcept : m_text(std::exchange(other.m_text, TextOf(g_nilStringData.AddRef()))) {}
    ~CKelStringT() { Data()->Release(); }

    CKelStringT& operator=(const CKelStringT& other) noexcept {
        if (m_text != other.m_text)
            Attach(other.Data()->AddRef());
        return *this;
    }
    // Leaves `other` with this string's former text.
    CKelStringT& operator=(CKelStringT&& other) noexcept {
        std::swap(m_text, other.m_text);
        return *this;
    }
    CKelStringT& operator=(const Char* text) {
        SetString(text, LengthOf(text));
        return *this;
    }
    template <std::same_as<OtherChar> Other>  // deduced, so that `= {}` and `= nullptr` are not ambiguous
    CKelStringT& operator=(const Other* text) {
        return *this = CKelStringT(text);
    }
    void SetString(const Char* text, int count);
    void Empty();

    int GetLength() const { return Data()->nLength; }
    int GetCapacity() const { return Data()->nCapacity; }
    bool IsEmpty() const { return GetLength() == 0; }
    const Char* GetString() const { return m_text; }
    View GetView() const { return View(m_text, GetLength()); }
    operator const Char*() const { return m_text; }

    // The terminator can be read; any other index outside the text is misuse and gives 0.
    Char GetAt(int index) const { return CanRead(index) ? m_text[index] : ReportBadGetAt(); }
    Char operator[](int index) const { return CanRead(index) ? m_text[index] : ReportBadSubscript(); }
    void SetAt(int index, Char c);

    // Private room for `count` characters and a terminator, or null when it cannot be had. The text is kept.
    Char* GetBuffer(int count) { return PrepareWrite(count) ? m_text : nullptr; }
    Char* GetBufferSetLength(int count);
    // Sets the length after direct writing; -1 means up to the first zero character.
    void ReleaseBuffer(int length = -1);
    void Preallocate(int count) { PrepareWrite(count); }
    void Truncate(int length);

    void AppendChar(Char c) {
        const int length = GetLength();
        if (PrepareWrite(length + 1)) {
            m_text[length] = c;
            StoreLength(length + 1);
        }
    }
    void Append(const Char* text, int count);
    void Append(const Char* text) { Append(text, LengthOf(text)); }
    void Append(const CKelStringT& other) { Append(other.m_text, other.GetLength()); }
    CKelStringT& operator+=(Char c) {
        AppendChar(c);
        return *this;
    }
    CKelStringT& operator+=(const Char* text) {
        Append(text);
        return *this;
    }
    CKelStringT& operator+=(const CKelStringT& other) {
        Append(other);
        return *this;
    }

    // These clamp their index and count, and return the new length.
    int Insert(int index, const Char* text);
    int Delete(int index, int count = 1);
    // These return the number of occurrences.
    int Replace(Char from, Char to);
    int Replace(const Char* from, const Char* to);
    int Remove(Char c);

    // White space is that of KelIsSpace. Bytes above 0x7F are neither white space nor letters.
    CKelStringT& MakeLower();
    CKelStringT& MakeUpper();
    CKelStringT& TrimLeft();
    CKelStringT& TrimRight();
    CKelStringT& Trim() { return TrimRight().TrimLeft(); }
    CKelStringT& TrimLeft(Char c);
    CKelStringT& TrimRight(Char c);

    // These return an index, or -1.
    int Find(Char c, int start = 0) const;
    int Find(const Char* pattern, int start = 0) const;
    int ReverseFind(Char c) const;
    int FindOneOf(const Char* set, int start = 0) const;

    // These clamp their arguments to the text.
    CKelStringT Left(int count) const { return Mid(0, count); }
    CKelStringT Mid(int first) const { return Mid(first, GetLength()); }
    CKelStringT Mid(int first, int count) const;

    // Ordinal, by unsigned values: the difference of the first differing units; for bytes, its sign.
    int Compare(const Char* text) const;
    int CompareNoCase(const Char* text) const;

    // The directives are those of KelVFormat. A bad format or an EMPTY RESULT leaves the string as it was.
    CKelStringT& Format(const Char* format, ...);
    CKelStringT& AppendFormat(const Char* format, ...);
    void FormatV(const Char* format, va_list args) { FormatAt(0, format, args); }
    void AppendFormatV(const Char* format, va_list args) { FormatAt(GetLength(), format, args); }

    friend bool operator==(const CKelStringT& a, const CKelStringT& b) { return a.Compare(b.m_text) == 0; }
    friend bool operator==(const CKelStringT& a, const Char* b) { return a.Compare(b) == 0; }
    friend bool operator==(const CKelStringT& a, const OtherChar* b) requires kWide { return a == CKelStringT(b); }
    // Without this, `a < b` would compare the two addresses.
    friend int operator<=>(const CKelStringT& a, const CKelStringT& b) { return a.Compare(b.m_text); }
    friend int operator<=>(const CKelStringT& a, const Char* b) { return a.Compare(b); }

    friend CKelStringT operator+(const CKelStringT& a, const CKelStringT& b) { return Join(a.GetView(), b.GetView()); }
    friend CKelStringT operator+(const CKelStringT& a, const Char* b) { return Join(a.GetView(), ViewOf(b)); }
    friend CKelStringT operator+(const Char* a, const CKelStringT& b) { return Join(ViewOf(a), b.GetView()); }
    friend CKelStringT operator+(const CKelStringT& a, Char b) { return Join(a.GetView(), View(&b, 1)); }
    friend CKelStringT operator+(Char a, const CKelStringT& b) { return Join(View(&a, 1), b.GetView()); }

private:
    // A private text of that length with its characters still to be written; empty when it cannot be allocated.
    struct Unfilled {
        int64_t length;
    };
    explicit CKelStringT(Unfilled text);

    static Char* TextOf(CKelStringData* data) { return reinterpret_cast<Char*>(data + 1); }
    static View ViewOf(const Char* text) { return text ? View(text) : View(); }
    static int LengthOf(const Char* text) { return static_cast<int>(ViewOf(text).size()); }
    static CKelStringT Join(View a, View b);
    static Char ReportBadGetAt();
    static Char ReportBadSubscript();

    CKelStringData* Data() const { return reinterpret_cast<CKelStringData*>(m_text) - 1; }
    bool CanRead(int index) const { return static_cast<unsigned>(index) <= static_cast<unsigned>(GetLength()); }
    bool Holds(const Char* text) const;
    void Attach(CKelStringData* data) {
        CKelStringData* old = Data();
        m_text = TextOf(data);
        old->Release();
    }
    // Makes the text private with room for `count` characters. False, after a report, when that fails.
    bool PrepareWrite(int64_t count) { return (Data()->Refs() <= 1 && count <= GetCapacity()) || MakeRoom(count); }
    bool MakeRoom(int64_t count);
    bool Fork(int64_t count);
    bool Reallocate(int64_t count);
    void SetLength(int length);
    void StoreLength(int length) {
        Data()->nLength = length;
        Data()->nFlag = 1;
        m_text[length] = 0;
    }
    void WriteAt(int offset, const Char* text, int count);
    void MapCharacters(Char (*map)(Char));
    void FormatAt(int offset, const Char* format, va_list args);
    void FormatLongAt(int offset, const Char* format, va_list args);

    Char* m_text;
};

extern template class CKelStringT<wchar_t>;
extern template class CKelStringT<char>;

using CKelString = CKelStringT<wchar_t>;
using CKelStringA = CKelStringT<char>;

inline CKelStringA KelConcatStringsA(const CKelStringA& a, const CKelStringA& b) {
    return a + b;
}

// A new string holding the formatted text; empty after a bad format.
CKelString KelFormat(const wchar_t* format, ...);
CKelStringA KelFormat(const char* format, ...);

// h = h * 33 + character, up to the terminator; bytes count as signed values. Null is misuse and gives 0.
uint32_t KelHashString(const wchar_t* text);
uint32_t KelHashStringA(const char* text);
