// The reference-counted strings, instantiated for both character widths.
#include "portable/text/kel-string.h"

#include <algorithm>
#include <cstdlib>

#include "portable/text/kel-char.h"
#include "portable/text/kel-format.h"
#include "portable/trace/kel-assert.h"

namespace {

// Implements one copy-on-write string template for both character widths: an object holds just a
// pointer to its characters, and the header with length, capacity and reference count lies right
// before them. Default-constructed strings share one static header whose count stays above one, so
// the first write to them forks. Changes in place first go through PrepareWrite, which forks a
// shared block or reallocates a private one that is too small, and a new length is then stored
// together with its terminator. Because PrepareWrite can move the block, pointers into the text
// must be taken again after it. Pattern replacement and long formats build a second string and
// swap it in.
constexpr char kStem[] = "kel-string";
// Passed with kStem to the reporting functions to tell which check failed. kBadLength is shared by
// several checks: negative counts and lengths beyond the capacity.
enum Site {
    kNilLength = 31,
    kNilCapacity = 32,
    kNilRefs = 33,
    kNilFlag = 34,
    kConstructFromNull = 526,
    kConstructOutOfMemory = 530,
    kBadGetAt = 621,
    kBadSubscript = 741,
    kBadSetAt = 848,
    kNullSource = 889,
    kForkOutOfMemory = 1038,
    kGrowOutOfMemory = 1118,
    kBadLength = 1151,
    kConvertFromNull = 2005,
    kCompareWithNull = 2168,
    kNullFormat = 2990,
    kHashOfNull = 3392,
};

// ORed into a count, this rounds the capacity up to 8k - 1, so that with the terminator a block
// holds a multiple of eight characters: 5 gives 7, and 8 gives 15.
constexpr int kCapacityMask = 7;
constexpr int kLinearGrowthStep = 1024;
constexpr int kShortFormatRoom = 512;

// Reports unless `condition` holds, and returns the condition.
bool Check(bool condition, HRESULT error, Site site) {
    // Reporting does not replace error handling: callers still test the returned value and leave
    // by their own failure path.
    if (!condition)
        KelReportAtlThrow(error, kStem, site);
    return condition;
}

// Checks a caller's pointer and count, and returns how many characters may be read.
int ReadableCount(const void* text, int count, Site nullSite) {
    // A null pointer is accepted together with a count of 0. Misuse yields 0, so callers go on as
    // if there were nothing to read.
    const bool usable =
        Check(text || count == 0, E_INVALIDARG, nullSite) && Check(count >= 0, E_INVALIDARG, kBadLength);
    return usable ? count : 0;
}

// Resizes `data`, or allocates when it is null. Null, with `data` untouched, when the block cannot be had.
template <class Char>
CKelStringData* ResizeBlock(CKelStringData* data, int64_t count) {
    // Computed in 64 bits so that a huge count cannot wrap before the limit below is applied. The
    // limit also keeps capacity and length within the header's 32-bit fields.
    const int64_t capacity = count | kCapacityMask;
    const int64_t bytes = int64_t{sizeof(CKelStringData)} + (capacity + 1) * int64_t{sizeof(Char)};
    if (bytes > INT32_MAX)
        return nullptr;
    const auto size = static_cast<size_t>(bytes);
    auto* block = static_cast<CKelStringData*>(data ? realloc(data, size) : malloc(size));
    // Only a new block gets a fresh header, with one reference for the caller; a resized one keeps
    // its length and count. The terminator is not written here.
    if (block && !data)
        *block = {.nLength = 0, .nCapacity = 0, .nRefs = 1, .nFlag = 0};
    if (block)
        block->nCapacity = static_cast<int32_t>(capacity);
    return block;
}

// What differs between the two widths.

wchar_t ToOtherWidth(char c) {
    return static_cast<uint8_t>(c);
}

char ToOtherWidth(wchar_t c) {
    return c <= UINT8_MAX ? static_cast<char>(c) : '?';
}

// A byte counts as a signed value, which no class or case table covers above 0x7F.
template <class Char>
bool IsInTables(Char c) {
    return std::is_same_v<Char, wchar_t> || c > 0;
}

template <class Char>
bool IsSpace(Char c) {
    return IsInTables(c) && KelIsSpace(c);
}

template <class Char>
Char Lower(Char c) {
    return IsInTables(c) ? static_cast<Char>(KelCharLower(c)) : c;
}

template <class Char>
Char Upper(Char c) {
    return IsInTables(c) ? static_cast<Char>(KelCharUpper(c)) : c;
}

int Order(wchar_t a, wchar_t b) {
    return a - b;
}

// The casts make bytes compare as unsigned although the class and case tables see them as signed:
// 'a' against 0xE9 is 97 - 233 = -136, clamped to -1.
int Order(char a, char b) {
    return std::clamp(static_cast<uint8_t>(a) - static_cast<uint8_t>(b), -1, 1);
}

const wchar_t* Search(const wchar_t* text, const wchar_t* pattern) {
    return KelStrStr(text, pattern);
}

const char* Search(const char* text, const char* pattern) {
    return strstr(text, pattern);
}

// The index of the first character from `start` on that passes `test`, or of the zero that ends the search.
template <class Char, class Test>
int IndexWhere(const Char* text, int start, Test test) {
    // The zero test comes first, so the scan never passes the terminator. `start` must therefore
    // lie within the text or on its terminator.
    while (text[start] && !test(text[start]))
        ++start;
    return start;
}

template <class Char, class Test>
CKelStringT<Char>& TrimLeading(CKelStringT<Char>& text, Test trims) {
    // The test is inverted to find the first character to keep: for "  ab" the index is 2 and two
    // characters go. With nothing to trim, Delete gets a count of 0 and a shared text is not
    // forked.
    text.Delete(0, IndexWhere(text.GetString(), 0, [trims](Char c) { return !trims(c); }));
    return text;
}

template <class Char, class Test>
CKelStringT<Char>& TrimTrailing(CKelStringT<Char>& text, Test trims) {
    // Trimming works back from the first zero character, or from the end if there is none; npos is
    // the largest size_t, so min picks the size. When something is trimmed, whatever follows that
    // zero goes as well.
    const int end = static_cast<int>(std::min(text.GetView().find(Char{}), text.GetView().size()));
    int kept = end;
    while (kept > 0 && trims(text.GetString()[kept - 1]))
        --kept;
    if (kept < end)
        text.Truncate(kept);
    return text;
}

// "ab" gives 97 * 33 + 98 = 3299. Unsigned arithmetic wraps on long texts. An empty text gives 0,
// just as null does, but without a report.
template <class Char>
uint32_t Hash(const Char* text) {
    uint32_t hash = 0;
    if (Check(text, E_FAIL, kHashOfNull)) {
        for (; *text; ++text)
            hash = hash * 33 + *text;
    }
    return hash;
}

}  // namespace

// Its count starts above that of any private header, so it is never written in place and never freed.
constinit CKelNilStringData g_nilStringData = {{.nLength = 0, .nCapacity = 0, .nRefs = 2, .nFlag = 1}, 0};

// A failed check here means that something wrote through the shared header. The added reference
// belongs to the caller, whose string gives it back in its destructor or in Attach.
CKelStringData* KelGetNilString() {
    KelRequire(g_nilStringData.nLength == 0, kStem, kNilLength);
    KelRequire(g_nilStringData.nCapacity == 0, kStem, kNilCapacity);
    KelRequire(g_nilStringData.Refs() >= 1, kStem, kNilRefs);
    KelRequire(g_nilStringData.nFlag != 0, kStem, kNilFlag);
    return g_nilStringData.AddRef();
}

// Not inlined: the compiler cannot see that the empty header never gets as far as free.
[[gnu::noinline]] void CKelStringData::Release() noexcept {
    // Release ordering publishes this thread's use of the block, and acquire ordering lets the
    // last holder see the use by others before it frees the memory.
    if (__atomic_sub_fetch(&nRefs, 1, __ATOMIC_ACQ_REL) <= 0)
        free(this);
}

// On failure the string falls back to the shared empty header, which must not be written to.
// Constructors that fill the text afterwards therefore loop over GetLength(), then 0, and not over
// the count they asked for. A length of 0 still allocates a private block.
template <class Char>
CKelStringT<Char>::CKelStringT(Unfilled text) {
    CKelStringData* data = ResizeBlock<Char>(nullptr, text.length);
    if (!Check(data, E_OUTOFMEMORY, kConstructOutOfMemory)) {
        m_text = TextOf(KelGetNilString());
        return;
    }
    m_text = TextOf(data);
    StoreLength(static_cast<int>(text.length));
}

template <class Char>
CKelStringT<Char>::CKelStringT(const Char* text)
    : CKelStringT(text && *text ? CKelStringT(text, LengthOf(text)) : CKelStringT()) {}

template <class Char>
CKelStringT<Char>::CKelStringT(const Char* text, int count)
    : CKelStringT(Unfilled{ReadableCount(text, count, kConstructFromNull)}) {
    std::copy_n(text, GetLength(), m_text);
}

// A count of zero or less gives the shared empty text without a report.
template <class Char>
CKelStringT<Char>::CKelStringT(Char c, int count)
    : CKelStringT(count > 0 ? CKelStringT(Unfilled{count}) : CKelStringT()) {
    std::fill_n(m_text, GetLength(), c);
}

template <class Char>
CKelStringT<Char>::CKelStringT(const OtherChar* text)
    : CKelStringT(text && *text ? CKelStringT(text, static_cast<int>(std::char_traits<OtherChar>::length(text)))
                                : CKelStringT()) {}

template <class Char>
CKelStringT<Char>::CKelStringT(const OtherChar* text, int count)
    : CKelStringT(Unfilled{ReadableCount(text, count, kConvertFromNull)}) {
    std::transform(text, text + GetLength(), m_text, [](OtherChar c) { return ToOtherWidth(c); });
}

template <class Char>
CKelStringT<Char> CKelStringT<Char>::Join(View a, View b) {
    // The sum is taken in 64 bits, so two long texts cannot overflow into a small allocation.
    // After a failure the result is empty, and the check below keeps the copy out of the static
    // header.
    CKelStringT joined(Unfilled{int64_t{a.size()} + b.size()});
    if (!joined.IsEmpty())
        std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), joined.m_text));
    return joined;
}

// The slow path of PrepareWrite. Raising the count to the present length lets callers pass 0 to
// mean "make it private and keep the text", and guarantees that Fork has room for all of it.
template <class Char>
bool CKelStringT<Char>::MakeRoom(int64_t count) {
    count = std::max<int64_t>(count, GetLength());
    if (Data()->Refs() > 1)
        return Fork(count);
    // The last other holder may have let go since the caller looked.
    return count <= GetCapacity() || Reallocate(count);
}

// Gives this object its own copy and drops its reference to the old block, which the other holders
// keep unchanged. If allocation fails, the object goes on sharing the old text.
template <class Char>
bool CKelStringT<Char>::Fork(int64_t count) {
    CKelStringData* copy = ResizeBlock<Char>(nullptr, count);
    if (!Check(copy, E_OUTOFMEMORY, kForkOutOfMemory))
        return false;
    copy->nLength = GetLength();
    copy->nFlag = Data()->nFlag;
    *std::copy_n(m_text, GetLength(), TextOf(copy)) = 0;
    Attach(copy);
    return true;
}

// Grows a block that has a single holder; with others, their pointers would dangle once realloc
// moves it. Capacity about doubles up to 1024 and then rises by 1024, unless more is asked for: 15
// gives 30, rounded to 31, and 2047 gives 3071. This keeps repeated appends from reallocating each
// time.
template <class Char>
bool CKelStringT<Char>::Reallocate(int64_t count) {
    const int64_t grown = int64_t{GetCapacity()} + std::min(GetCapacity(), kLinearGrowthStep);
    CKelStringData* data = ResizeBlock<Char>(Data(), std::max(grown, count));
    if (!Check(data, E_OUTOFMEMORY, kGrowOutOfMemory))
        return false;
    m_text = TextOf(data);
    return true;
}

// Writes the header and the terminator directly, so the block must already be private.
template <class Char>
void CKelStringT<Char>::SetLength(int length) {
    if (Check(length >= 0 && length <= GetCapacity(), E_INVALIDARG, kBadLength))
        StoreLength(length);
}

// An address below the text wraps to a huge unsigned value and fails the single comparison. The
// terminator's address counts as inside.
template <class Char>
bool CKelStringT<Char>::Holds(const Char* text) const {
    return reinterpret_cast<uintptr_t>(text) - reinterpret_cast<uintptr_t>(m_text) <= GetLength() * sizeof(Char);
}

// Replaces everything from `offset` on by `count` characters, which may be the string's own.
template <class Char>
void CKelStringT<Char>::WriteAt(int offset, const Char* text, int count) {
    // The source is remembered as an index because PrepareWrite may move or fork the block and
    // leave `text` pointing at the old one. The index holds in the new block, since the text is
    // copied along.
    const ptrdiff_t ownIndex = Holds(text) ? text - m_text : -1;
    if (!PrepareWrite(int64_t{offset} + count))
        return;
    // Source and target can overlap: setting "abc" from its own index 1 with count 2 moves "bc" to
    // the front.
    memmove(m_text + offset, ownIndex < 0 ? text : m_text + ownIndex, count * sizeof(Char));
    StoreLength(offset + count);
}

// A count of 0 empties the string even if `text` is null; a negative count is reported and the old
// text stays.
template <class Char>
void CKelStringT<Char>::SetString(const Char* text, int count) {
    if (count == 0)
        Empty();
    else if (ReadableCount(text, count, kNullSource) > 0)
        WriteAt(0, text, count);
}

template <class Char>
void CKelStringT<Char>::Append(const Char* text, int count) {
    if (ReadableCount(text, count, kNullSource) > 0)
        WriteAt(GetLength(), text, count);
}

template <class Char>
void CKelStringT<Char>::Empty() {
    // A private block that already has length 0 is kept, along with its capacity.
    if (!IsEmpty())
        Attach(KelGetNilString());
}

template <class Char>
Char CKelStringT<Char>::ReportBadGetAt() {
    KelReportAtlThrow(E_INVALIDARG, kStem, kBadGetAt);
    return 0;
}

template <class Char>
Char CKelStringT<Char>::ReportBadSubscript() {
    KelReportAtlThrow(E_INVALIDARG, kStem, kBadSubscript);
    return 0;
}

template <class Char>
void CKelStringT<Char>::SetAt(int index, Char c) {
    // The terminator's index is refused here, though GetAt can read it. The index is checked
    // first, so misuse does not fork a shared text.
    if (Check(index >= 0 && index < GetLength(), E_INVALIDARG, kBadSetAt) && PrepareWrite(0))
        m_text[index] = c;
}

template <class Char>
Char* CKelStringT<Char>::GetBufferSetLength(int count) {
    if (!Check(count >= 0, E_INVALIDARG, kBadLength) || !PrepareWrite(count))
        return nullptr;
    // Characters beyond the former text are left unset, so the caller must fill them.
    StoreLength(count);
    return m_text;
}

template <class Char>
void CKelStringT<Char>::ReleaseBuffer(int length) {
    // The search covers the whole capacity, since the caller may have written past the old length.
    // If no zero is found, the length becomes the capacity, for which the block still has a
    // terminator slot.
    if (length == -1)
        length = std::find(m_text, m_text + GetCapacity(), Char{}) - m_text;
    // A failed GetBuffer leaves the header shared, and the other holders must not see a new length.
    if (Data()->Refs() <= 1 || length != GetLength())
        Truncate(length);
}

// Despite the name this can also lengthen the text, up to the capacity; ReleaseBuffer relies on
// that to take in characters written directly. A length outside that range is reported and changes
// nothing.
template <class Char>
void CKelStringT<Char>::Truncate(int length) {
    if (PrepareWrite(0))
        SetLength(length);
}

template <class Char>
int CKelStringT<Char>::Insert(int index, const Char* text) {
    if (!text || !*text)
        return GetLength();
    // Sharing the header keeps a source inside it alive and unmoved.
    const CKelStringT source = Holds(text) ? *this : CKelStringT();
    // With `source` sharing the header, the count is above one, so PrepareWrite forks instead of
    // reallocating, and `text` keeps pointing into the old block.
    const int length = GetLength();
    const int count = LengthOf(text);
    if (PrepareWrite(int64_t{length} + count)) {
        Char* gap = m_text + std::clamp(index, 0, length);
        // Copying from the end is needed because the tail moves up over itself: inserting "XY"
        // into "abcd" at 1 shifts "bcd" to index 3, and "XY" then fills 1 and 2.
        std::copy_backward(gap, m_text + length, m_text + length + count);
        std::copy_n(text, count, gap);
        StoreLength(length + count);
    }
    return GetLength();
}

template <class Char>
int CKelStringT<Char>::Delete(int index, int count) {
    const int length = GetLength();
    index = std::max(index, 0);
    // An index past the end makes the count negative, and nothing is deleted. For "abcdef", index
    // 4 and count 10 leave a count of 2.
    count = std::min(count, length - index);
    if (count > 0 && PrepareWrite(0)) {
        std::copy(m_text + index + count, m_text + length, m_text + index);
        StoreLength(length - count);
    }
    return GetLength();
}

template <class Char>
int CKelStringT<Char>::Replace(Char from, Char to) {
    // Hits are counted before writing, so a shared text without any is not forked. Zero characters
    // within the text do not stop the count.
    const int hits = from == to ? 0 : std::count(m_text, m_text + GetLength(), from);
    if (hits == 0 || !PrepareWrite(0))
        return 0;
    std::replace(m_text, m_text + GetLength(), from, to);
    return hits;
}

// Counts the hits first, so that one block of the exact size is enough. Matches run from left to
// right without overlapping: in "aaa", replacing "aa" by "b" is one hit, the length is 3 + (1 - 2)
// = 2 and the result is "ba".
template <class Char>
int CKelStringT<Char>::Replace(const Char* from, const Char* to) {
    const View pattern = ViewOf(from);
    const View replacement = ViewOf(to);
    if (pattern.empty())
        return 0;
    View rest = GetView();
    int hits = 0;
    for (size_t at = rest.find(pattern); at != View::npos; at = rest.find(pattern, at + pattern.size()))
        ++hits;
    if (hits == 0)
        return 0;

    const int64_t length = GetLength() + hits * (int64_t{replacement.size()} - pattern.size());
    CKelStringT result(Unfilled{length});
    // A failed allocation shows up as an empty result of the wrong length; the original text is
    // then kept and 0 returned.
    if (result.GetLength() != length)
        return 0;
    Char* next = result.m_text;
    // Each round copies the part before the match, then the replacement, and cuts both part and
    // match off `rest`. The views stay valid even when they point into this string, which is not
    // touched until the result is complete.
    for (size_t at; (at = rest.find(pattern)) != View::npos; rest.remove_prefix(at + pattern.size()))
        next = std::copy(replacement.begin(), replacement.end(), std::copy_n(rest.begin(), at, next));
    std::copy(rest.begin(), rest.end(), next);
    *this = std::move(result);
    return hits;
}

template <class Char>
int CKelStringT<Char>::Remove(Char c) {
    const int length = GetLength();
    // Forks a shared text even when `c` does not occur. If that fails, the length is unchanged and
    // the method returns 0.
    if (PrepareWrite(0))
        StoreLength(std::remove(m_text, m_text + length, c) - m_text);
    return length - GetLength();
}

template <class Char>
void CKelStringT<Char>::MapCharacters(Char (*map)(Char)) {
    if (PrepareWrite(0))
        std::transform(m_text, m_text + GetLength(), m_text, map);
}

template <class Char>
CKelStringT<Char>& CKelStringT<Char>::MakeLower() {
    MapCharacters(Lower<Char>);
    return *this;
}

template <class Char>
CKelStringT<Char>& CKelStringT<Char>::MakeUpper() {
    MapCharacters(Upper<Char>);
    return *this;
}

template <class Char>
CKelStringT<Char>& CKelStringT<Char>::TrimLeft() {
    return TrimLeading(*this, IsSpace<Char>);
}

template <class Char>
CKelStringT<Char>& CKelStringT<Char>::TrimRight() {
    return TrimTrailing(*this, IsSpace<Char>);
}

template <class Char>
CKelStringT<Char>& CKelStringT<Char>::TrimLeft(Char c) {
    return TrimLeading(*this, [c](Char other) { return other == c; });
}

template <class Char>
CKelStringT<Char>& CKelStringT<Char>::TrimRight(Char c) {
    return TrimTrailing(*this, [c](Char other) { return other == c; });
}

// Searching for the zero character finds the first one, which may be the terminator: in "abc" the
// result is 3. A start equal to the length gives -1, unlike in the pattern search, which accepts
// it.
template <class Char>
int CKelStringT<Char>::Find(Char c, int start) const {
    if (start < 0 || start >= GetLength())
        return -1;
    const int index = IndexWhere(m_text, start, [c](Char other) { return other == c; });
    return m_text[index] == c ? index : -1;
}

template <class Char>
int CKelStringT<Char>::Find(const Char* pattern, int start) const {
    const Char* hit = pattern && CanRead(start) ? Search(m_text + start, pattern) : nullptr;
    return hit ? hit - m_text : -1;
}

// The view is built from the pointer alone, so it ends at the first zero character; matches beyond
// it are not seen.
template <class Char>
int CKelStringT<Char>::ReverseFind(Char c) const {
    const size_t index = View(m_text).rfind(c);
    return index == View::npos ? -1 : static_cast<int>(index);
}

// A null or empty set matches nothing, so the scan reaches a zero and the result is -1.
template <class Char>
int CKelStringT<Char>::FindOneOf(const Char* set, int start) const {
    if (!CanRead(start))
        return -1;
    const int index = IndexWhere(m_text, start, [set = ViewOf(set)](Char c) { return set.find(c) != View::npos; });
    return m_text[index] ? index : -1;
}

template <class Char>
CKelStringT<Char> CKelStringT<Char>::Mid(int first, int count) const {
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    // Asking for the whole text shares the block instead of copying. For "abcdef", Mid(4, 10) is
    // clamped to a count of 2 and gives "ef".
    return count == GetLength() ? *this : CKelStringT(m_text + first, count);
}

// A null text is taken for one that comes before all others, so that it equals none.
template <class Char>
int CKelStringT<Char>::Compare(const Char* text) const {
    if (!Check(text, E_FAIL, kCompareWithNull))
        return 1;
    const Char* own = m_text;
    // If `text` ends first, its zero differs from the current character and stops the loop, so
    // neither text is read past its terminator.
    for (; *own && *own == *text; ++own, ++text) {
    }
    return Order(*own, *text);
}

template <class Char>
int CKelStringT<Char>::CompareNoCase(const Char* text) const {
    if (!Check(text, E_FAIL, kCompareWithNull))
        return 1;
    const Char* own = m_text;
    for (; *own && (*own == *text || Lower(*own) == Lower(*text)); ++own, ++text) {
    }
    // The order is that of the lower-case forms, which can differ from Compare: "A" comes before
    // "_" there (65 against 95) but after it here (97 against 95).
    return Order(Lower(*own), Lower(*text));
}

// The text is never formatted in place: the format or an argument may be the string's own text.
template <class Char>
void CKelStringT<Char>::FormatAt(int offset, const Char* format, va_list args) {
    if (!Check(format, E_INVALIDARG, kNullFormat))
        return;
    Char text[kShortFormatRoom];
    const auto [written, measured] = detail::KelFormatAndMeasure(text, kShortFormatRoom, format, args);
    // Up to 511 characters come straight from the stack buffer. A negative or full count goes to
    // the path that measures first and allocates to fit.
    if (written < 0 || written == kShortFormatRoom) {
        FormatLongAt(offset, format, args);
    } else if (measured > 0 && PrepareWrite(int64_t{offset} + std::max(measured, written))) {
        std::copy_n(text, written, m_text + offset);
        StoreLength(offset + written);
    }
}

// Runs the format once to measure and once to write into a block of that size, with one more
// character of room for the terminator. The string itself changes only after both passes, so
// arguments may point into it.
template <class Char>
void CKelStringT<Char>::FormatLongAt(int offset, const Char* format, va_list args) {
    const int measured = KelVFormat(nullptr, 0, kWide, format, args);
    if (measured <= 0)
        return;
    CKelStringT text(Unfilled{measured});
    if (text.IsEmpty())
        return;
    const int written = KelVFormat(text.m_text, measured + 1, kWide, format, args);
    // A count outside the measured range is stored as 0, so the terminator cannot land beyond the
    // block.
    text.StoreLength(written >= 0 && written <= measured ? written : 0);
    if (offset == 0)
        *this = std::move(text);
    else
        Append(text);
}

// The returned reference does not show whether formatting worked: after a bad format or an empty
// result the string still holds its former text.
template <class Char>
CKelStringT<Char>& CKelStringT<Char>::Format(const Char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

template <class Char>
CKelStringT<Char>& CKelStringT<Char>::AppendFormat(const Char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
    return *this;
}

// The header declares these two instantiations extern, and the longer member bodies exist only in
// this file. A third character type would not link without its own line here.
template class CKelStringT<wchar_t>;
template class CKelStringT<char>;

// Formats into a fresh string, so a failure cannot leave older text behind as the member Format
// does.
CKelString KelFormat(const wchar_t* format, ...) {
    CKelString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    return text;
}

CKelStringA KelFormat(const char* format, ...) {
    CKelStringA text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    return text;
}

uint32_t KelHashString(const wchar_t* text) {
    return Hash(text);
}

// Above 0x7F this differs from the hash of the same text widened: byte 0xE9 adds -23, while the
// unit 0xE9 adds 233. The two kinds of hash must not be mixed in one table.
uint32_t KelHashStringA(const char* text) {
    return Hash(text);
}
