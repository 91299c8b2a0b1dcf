// The reference-counted strings: sharing, growth, editing and misuse.
#include "portable/text/kel-string.h"

#include <climits>

#include "portable/base/kel-base.h"
#include "tests/support/assert-recorder.h"
#include "tests/support/test.h"

namespace {

// Compares the addresses of the characters, not the texts: equal texts in separate buffers do not
// count as shared.
bool Shares(const CKelString& a, const CKelString& b) {
    return a.GetString() == b.GetString();
}

// Each round makes a copy and drops it at the end of the loop body, so the reference count goes up
// and down 200,000 times per thread.
DWORD WINAPI CopyManyTimes(void* text) {
    for (int i = 0; i < 200'000; ++i)
        const CKelString copy = *static_cast<const CKelString*>(text);
    return 0;
}

}  // namespace

TEST_CASE("a write changes its own string and none that shared the text") {
    // Positions outside the text are clamped. Insert at -4 goes to the front and at 99 to the end,
    // giving "< aBa >", and the insert at 3 then lands after the first 'a'. Delete(-1, 2) removes
    // the first two units, Delete(1, INT_MAX) everything after the 'B', and Delete(9, 1) nothing.
    // Replacing "a" with "aa" counts two matches, since what was inserted is not searched again.
    const struct {
        void (*write)(CKelString&);
        const wchar_t* expected;
    } cases[] = {
        {[](CKelString& s) { s += L'!'; }, L" aBa !"},
        {[](CKelString& s) { s = L"x"; }, L"x"},
        {[](CKelString& s) { s.SetAt(0, L'x'); }, L"xaBa "},
        {[](CKelString& s) { s.GetBuffer(0)[1] = 0, s.ReleaseBuffer(); }, L" "},
        {[](CKelString& s) { s.ReleaseBuffer(2); }, L" a"},
        {[](CKelString& s) { s.Truncate(3); }, L" aB"},
        {[](CKelString& s) { s.Insert(-4, L"<"), s.Insert(99, L">"), s.Insert(3, L"12345"); }, L"< a12345Ba >"},
        {[](CKelString& s) { s.Delete(-1, 2), s.Delete(1, INT_MAX), s.Delete(9, 1); }, L"B"},
        {[](CKelString& s) { CHECK(s.Replace(L'a', L'c') == 2); }, L" cBc "},
        {[](CKelString& s) { CHECK(s.Replace(L"a", L"aa") == 2); }, L" aaBaa "},
        {[](CKelString& s) { CHECK(s.Remove(L'a') == 2); }, L" B "},
        {[](CKelString& s) { s.MakeLower(); }, L" aba "},
        {[](CKelString& s) { s.MakeUpper(); }, L" ABA "},
        {[](CKelString& s) { s.TrimLeft(); }, L"aBa "},
        {[](CKelString& s) { s.TrimRight().TrimRight(L'a'); }, L" aB"},
        {[](CKelString& s) { s.AppendFormat(L"%d", 7); }, L" aBa 7"},
    };
    const CKelString original = L" aBa ";
    for (const auto& c : cases) {
        CKelString copy = original;
        // Without a shared buffer at the start, the check that the original is unchanged would
        // prove nothing.
        REQUIRE(Shares(copy, original));
        c.write(copy);
        CHECK(std::wstring(copy.GetView()) == c.expected);
        CHECK(copy == c.expected);
        CHECK(original == L" aBa ");
    }
}

TEST_CASE("what changes nothing keeps the text shared") {
    const CKelString original = L"abc";
    CKelString copy = original;
    // A replacement by the same unit, one without a match and a trim without blanks must all avoid
    // making a private copy.
    copy.Replace(L'a', L'a');
    copy.Replace(L'x', L'y');
    copy.Trim();
    // Left(9) is longer than the text and Mid(-1) starts before it. Both are clamped to the whole
    // text, and then hand out the same buffer instead of a copy.
    CHECK(Shares(copy.Left(9).Mid(-1), original));
}

TEST_CASE("every reference to the empty header is given back") {
    // Other strings in the process may hold references too, so only the difference counts.
    const int before = g_nilStringData.nRefs;
    {
        CKelString a, b = L"", c = L"text";
        // Empty strings of both widths use the one header: a, b and this one make the three
        // references, while c has a buffer of its own.
        CKelStringA narrow(a.GetString());
        CHECK(g_nilStringData.nRefs == before + 3);
        // The moves pass the buffer of c on to a and then to b. The strings moved from must stay
        // usable, which the append to c below relies on.
        a = std::move(c);
        b = CKelString(std::move(a));
        b.Empty();
        c += L"x";
    }
    // All four strings are gone here. A higher count would be a leaked reference, a lower one a
    // reference given back twice.
    CHECK(g_nilStringData.nRefs == before);
}

TEST_CASE("the capacity doubles up to 1024 and then grows by 1024") {
    CKelString text;
    std::vector<int> capacities;
    while (text.GetLength() < 4000) {
        text += L'x';
        // Records a capacity only when it changes, so the list shows each growth step once.
        if (capacities.empty() || capacities.back() != text.GetCapacity())
            capacities.push_back(text.GetCapacity());
    }
    // The capacity leaves out the terminator: 7 is a buffer of 8 units, 1023 one of 1024, and
    // after that each step adds 1024.
    CHECK(capacities == std::vector{7, 15, 31, 63, 127, 255, 511, 1023, 2047, 3071, 4095});
    // A %d is measured as 65 units; with the terminator that is 66, and rounded up to a multiple
    // of 8 it is 72, which leaves 71.
    CHECK(KelFormat(L"%d", 5).GetCapacity() == 71);
}

TEST_CASE("a source may lie in the string's own text, also when the buffer moves") {
    CKelString text = L"abcdefg";
    std::wstring model = L"abcdefg";
    // A round turns n units into 4n - 2, so the text grows from 7 to 26, 102, 406 and 1622 units
    // and outgrows its buffer again and again.
    for (int round = 0; round < 4; ++round) {
        text += text;
        model += model;
        // The source starts at index 1 and the gap opens at index 2, so all of the source but its
        // first unit moves while it is being inserted. The model takes a copy first.
        text.Insert(2, text.GetString() + 1);
        model.insert(2, model.substr(1));
        // The argument is the very text that Format replaces, so the old buffer must stay readable
        // until the new text is complete.
        text.Format(L"<%s>", text.GetString());
        model = L"<" + model + L">";
        // Source and target overlap in the same buffer, three units apart.
        text = text.GetString() + 3;
        model.erase(0, 3);
        REQUIRE(std::wstring(text.GetView()) == model);
    }
}

TEST_CASE("searches and parts respect their bounds") {
    // The explicit length keeps the zero at index 5 and the "cd" after it in the string.
    const CKelString text(L"abcab\0cd", 8);
    CHECK(text.Find(L'a', 1) == 3);
    // A search for a unit ends at the first zero, so the 'd' at index 7 is not found, and
    // ReverseFind below gives the 'c' at 2 rather than the one at 6.
    CHECK(text.Find(L'd') == -1);
    CHECK(text.Find(L'\0') == 5);
    CHECK(text.Find(L'\0', 8) == -1);
    CHECK(text.Find(L"ab", 1) == 3);
    // An empty text is found at any start up to the length, 8, and not beyond it.
    CHECK(text.Find(L"", 8) == 8);
    CHECK(text.Find(L"", 9) == -1);
    CHECK(text.ReverseFind(L'c') == 2);
    CHECK(text.FindOneOf(L"xcb", 2) == 2);
    CHECK(text.FindOneOf(L"") == -1);
    CHECK(text.Mid(-3, 2) == L"ab");
    // Start plus count would overflow an int, so the count must be clamped to what is left. Parts
    // go by the length and reach past the zero.
    CHECK(text.Mid(6, INT_MAX) == L"cd");
    CHECK(text.Mid(INT_MAX, INT_MAX).IsEmpty());
    CHECK(text.Left(-1).IsEmpty());
    CHECK((text + text).GetLength() == 16);
}

TEST_CASE("the two widths meet without a code page") {
    // Bytes and units up to 0xFF map one to one. Narrowing a larger unit gives a question mark,
    // unlike %S in the formatter, which keeps its low byte.
    CHECK(CKelString("\xE9") == L"\u00E9");
    CHECK(CKelStringA(L"\u00E9\u20AC") == "\xE9?");
    CHECK(CKelStringA(CKelString(L"a\0b", 3)).GetLength() == 3);
    // The wide trim knows the ideographic space. The narrow one leaves 0xA0 alone, and narrow
    // lower-casing changes only ASCII letters, so 0xC9 stays.
    CHECK(CKelString(L"a\u3000").TrimRight() == "a");
    CHECK(CKelStringA("\xC9Z\xA0 ").TrimRight().MakeLower() == "\xC9z\xA0");
    // The wide comparison returns the difference of the units, the narrow one just a sign. Both
    // take them as unsigned, or 0xE9 would sort before 'a'.
    CHECK(CKelString(L"\uFFFF").Compare(L"a") == 0xFFFF - 'a');
    CHECK(CKelStringA("\xE9").Compare("a") == 1);
    // Each step multiplies by 33 and adds the unit. The narrow hash adds a signed char, -23 for
    // 0xE9, so the two widths give different hashes for such a text.
    CHECK(KelHashString(L"a\u00E9") == 97 * 33 + 233);
    CHECK(KelHashStringA("a\xE9") == 97 * 33 - 23);
}

TEST_CASE("misuse and sizes that overflow are reported, and the string keeps its text") {
    // The type selects the overload for wide characters, which a bare nullptr would leave open.
    constexpr const wchar_t* kNull = nullptr;
    // Each report names the check that fired, and different kinds of misuse can end in the same
    // one. GetBuffer appears twice because a copy that still shares its buffer is stopped by
    // another check than a string that owns its buffer alone. The last case would need 65536 *
    // 65536 = 2^32 characters, which wraps to 0 in 32 bits.
    const struct {
        void (*misuse)(CKelString&);
        const char* report;
    } cases[] = {
        {[](CKelString&) { CHECK(CKelString(kNull, 1).IsEmpty()); }, "kel-string:526"},
        {[](CKelString&) { CHECK(CKelStringA(kNull, 1).IsEmpty()); }, "kel-string:2005"},
        {[](CKelString& s) { CHECK(s.GetAt(4) == 0); }, "kel-string:621"},
        {[](CKelString& s) { CHECK(s[-1] == 0); }, "kel-string:741"},
        {[](CKelString& s) { s.SetAt(3, L'x'); }, "kel-string:848"},
        {[](CKelString& s) { s.SetString(kNull, 1); }, "kel-string:889"},
        {[](CKelString& s) { s.Truncate(8); }, "kel-string:1151"},
        {[](CKelString& s) { s.Append(L"x", -1); }, "kel-string:1151"},
        {[](CKelString& s) { CHECK(s.Compare(kNull) != 0); }, "kel-string:2168"},
        {[](CKelString& s) { s.Format(kNull); }, "kel-string:2990"},
        {[](CKelString&) { KelHashString(kNull); }, "kel-string:3392"},
        {[](CKelString&) { CHECK(CKelString(L'x', INT_MAX).IsEmpty()); }, "kel-string:530"},
        {[](CKelString& s) { CHECK(!CKelString(s).GetBuffer(INT_MAX)); }, "kel-string:1038"},
        {[](CKelString& s) { CHECK(!s.GetBuffer(INT_MAX - 3)); }, "kel-string:1118"},
        {[](CKelString& s) { s.Append(L"x", INT_MAX); }, "kel-string:1118"},
        {[](CKelString&) { CKelStringA('a', 65536).Replace("a", CKelStringA('b', 65536)); }, "kel-string:530"},
    };
    AssertRecorder recorder;
    for (const auto& c : cases) {
        CKelString text = L"abc";
        c.misuse(text);
        CHECK(recorder.Take() == c.report);
        CHECK(std::wstring(text.GetView()) == L"abc");
    }
}

TEST_CASE("threads may copy and drop one shared text at the same time") {
    CKelString shared = L"shared";
    const CKelHandle other(CreateThread(nullptr, 0, CopyManyTimes, &shared, 0, nullptr));
    CopyManyTimes(&shared);
    // The other thread works on a local variable of this function, so it must have ended before
    // the function returns.
    REQUIRE(WaitForSingleObject(other.Get(), INFINITE) == WAIT_OBJECT_0);
    // The header lies directly before the characters, hence the index -1. A count of 1 shows that
    // no increment or decrement was lost between the threads.
    CHECK(reinterpret_cast<const CKelStringData*>(shared.GetString())[-1].nRefs == 1);
}
