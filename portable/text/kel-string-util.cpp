// Free functions over strings: encodings, error texts, printable forms, numbers, searches and splitting.
#include "portable/text/kel-string-util.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cwchar>

#include "portable/text/kel-char.h"
#include "portable/text/kel-utf.h"
#include "portable/trace/kel-assert.h"

namespace {

constexpr char kStem[] = "kel-string-util";
enum Site {
    kNoFractionDigits = 766,
    kBadFractionDigits = 768,
    kNoDecimalSeparator = 773,
    kCannotGroup = 792,
    kNoGuid = 1210,
    kTooLongForHex = 1597,
};

constexpr int kMostHexBytes = 0x3FFFFFFE;
constexpr int kMessageRoom = 1024;
constexpr int kLocaleValueRoom = 8;
constexpr int kPrintableLimit = 4096;
constexpr int kGuidLength = 38;

template <class To, class From>
CKelStringT<To> MakePrintable(const CKelStringT<From>& text, int limit) {
    constexpr To kReference[] = {'&', '#', '%', 'd', ';', 0};
    CKelStringT<To> out;
    out.Preallocate(kPrintableLimit);
    for (const std::make_unsigned_t<From> c : text.GetView().substr(0, limit)) {
        if (c == '\r' || c == '\t') {
            out += '\\';
            out += c == '\r' ? 'r' : 't';
        } else if (c == '\n' || (c >= 0x20 && c <= 0x7F)) {
            out += static_cast<To>(c);
        } else {
            out.AppendFormat(kReference, c);
        }
    }
    if (text.GetLength() > limit)
        out += CKelStringT<To>('.', 3);
    return out;
}

// Empty when the system cannot format the number.
CKelString FormatInUserLocale(const CKelString& digits) {
    const int room = GetNumberFormatW(LOCALE_USER_DEFAULT, 0, digits, nullptr, nullptr, 0);
    CKelString text;
    wchar_t* buffer = room > 0 ? text.GetBuffer(room) : nullptr;
    if (!buffer || !GetNumberFormatW(LOCALE_USER_DEFAULT, 0, digits, nullptr, buffer, room + 1))
        return {};
    text.ReleaseBuffer();
    return text;
}

// Returns the number of digits read.
template <class UnitAt>
int ParseDigits(UnitAt unitAt, int count, int base, int& value) {
    uint32_t sum = 0;
    int read = 0;
    for (int digit; read != count && (digit = KelDigitValue(unitAt(read))) < base; ++read)
        sum = sum * base + digit;
    value = static_cast<int>(sum);
    return read;
}

}  // namespace

CKelStringA KelToUtf8(const CKelString& text) {
    const int length = KelUtf16ToUtf8(text, text.GetLength(), nullptr, 0);
    CKelStringA bytes;
    if (char* buffer = length != 0 ? bytes.GetBufferSetLength(length) : nullptr)
        KelUtf16ToUtf8(text, text.GetLength(), buffer, length + 1);
    return bytes;
}

CKelStringA KelToMultiByte(const CKelString& text, unsigned codePage) {
    if (codePage == CP_UTF8)
        return KelToUtf8(text);
    const int room = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    CKelStringA bytes;
    char* buffer = room > 0 ? bytes.GetBuffer(room) : nullptr;
    if (!buffer || !WideCharToMultiByte(codePage, 0, text, -1, buffer, room, nullptr, nullptr))
        return {};
    bytes.ReleaseBuffer();
    return bytes;
}

bool KelFromUtf8(const char* bytes, int count, CKelString& out, CKelString& error) {
    if (!bytes)
        count = 0;
    else if (count < 0)
        count = static_cast<int>(strlen(bytes));
    CKelString text;
    wchar_t* buffer = text.GetBuffer(count);
    if (!buffer)
        return KelFailForMemory(error);
    int position = -1;
    text.ReleaseBuffer(KelUtf8ToUtf16(bytes, count, buffer, count + 1, nullptr, &position));
    if (position >= 0) {
        return KelFail(error, KelFormat(L"bad UTF-8 sequence at pos %d in string %s", position,
                                        KelPrintableAW(CKelStringA(bytes, count)).GetString()));
    }
    out = std::move(text);
    return true;
}

bool KelFromUtf8(const CKelStringA& bytes, CKelString& out, CKelString& error) {
    return KelFromUtf8(bytes, bytes.GetLength(), out, error);
}

bool KelMultiByteToWide(const char* bytes, int count, unsigned codePage, bool lenient, CKelString& out,
                        CKelString& error) {
    if (count == 0 || !bytes || !*bytes) {
        out.Empty();
        return true;
    }
    if (codePage == CP_UTF8)
        return KelFromUtf8(bytes, count, out, error);

    if (count < 0)
        count = static_cast<int>(strlen(bytes));
    out.Empty();
    wchar_t* buffer = out.GetBuffer(count);
    if (!buffer)
        return KelFailForMemory(error);
    const int length = MultiByteToWideChar(codePage, lenient ? 0 : MB_ERR_INVALID_CHARS, bytes, count, buffer, count);
    const DWORD code = GetLastError();
    out.ReleaseBuffer(length);
    return length > 0 || KelFail(error, KelGetErrorText(static_cast<int32_t>(code)));
}

int KelToWcharBuffer(const CKelString& text, wchar_t* buffer, int room) {
    return KelUtf16ToWchar(text, text.GetLength(), buffer, room);
}

CKelString& KelStringFromChars(CKelString& out, const wchar_t* units, int count) {
    int length = 0;
    while (units && length != count && units[length])
        ++length;
    out.SetString(units, length);
    return out;
}

void KelHexEncode(const void* bytes, int count, CKelStringA& out) {
    constexpr char kDigits[] = "0123456789abcdef";
    CKelStringA text;
    const bool fits = KelRequire(count >= 0 && count <= kMostHexBytes, kStem, kTooLongForHex);
    if (char* next = fits ? text.GetBufferSetLength(2 * count) : nullptr) {
        for (const uint8_t byte : std::string_view(static_cast<const char*>(bytes), count)) {
            *next++ = kDigits[byte >> 4];
            *next++ = kDigits[byte & 0xF];
        }
    }
    out = std::move(text);
}

CKelString& KelMakeLower(CKelString& text) {
    return text.MakeLower();
}

CKelString KelGetErrorText(int32_t code) {
    constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    wchar_t message[kMessageRoom];
    const bool known = FormatMessageW(kFlags, nullptr, code, 0, message, kMessageRoom, nullptr) != 0;
    return KelFormat(code < 0 ? L"%s(error 0x%0X)" : L"%s(error %d)", known ? message : L"Error", code);
}

CKelString KelGetLastErrorText() {
    return KelGetErrorText(static_cast<int32_t>(GetLastError()));
}

CKelString KelGetFileErrorText(int32_t code, KelResult& kind) {
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_OWNER:
    case ERROR_PRIVILEGE_NOT_HELD:
        kind = KelResult::AccessDenied;
        break;
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_SEM_TIMEOUT:
    case ERROR_NETWORK_UNREACHABLE:
        kind = KelResult::Io;
        break;
    case ERROR_DISK_FULL:
        kind = KelResult::DiskFull;
        break;
    default:
        kind = KelResult::BadInput;
    }
    return KelGetErrorText(code);
}

bool KelFailForMemory(CKelString& text) {
    return KelFail(text, KelGetErrorText(ERROR_NOT_ENOUGH_MEMORY));
}

CKelString KelPrintableW(const CKelString& text) {
    return MakePrintable<wchar_t>(text, text.GetLength());
}

CKelStringA KelPrintableA(const CKelStringA& text) {
    return MakePrintable<char>(text, kPrintableLimit);
}

CKelString KelPrintableAW(const CKelStringA& text) {
    return MakePrintable<wchar_t>(text, kPrintableLimit);
}

CKelString KelFormatNumberGrouped(uint64_t value) {
    const CKelString digits = KelFormat(L"%llu", value);
    const CKelString grouped = FormatInUserLocale(digits);
    if (!KelExpect(!grouped.IsEmpty(), kStem, kCannotGroup))
        return digits;
    return grouped.Left(grouped.GetLength() - KelLocaleFractionLength());
}

int KelLocaleFractionLength() {
    wchar_t value[kLocaleValueRoom];
    if (!KelRequire(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDIGITS, value, kLocaleValueRoom), kStem,
                    kNoFractionDigits))
        return 0;
    const int digits = KelStrToL(value, nullptr, 10);
    if (!KelRequire(digits >= 0 && digits <= 9, kStem, kBadFractionDigits) || digits == 0)
        return 0;
    if (!KelRequire(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, value, kLocaleValueRoom), kStem,
                    kNoDecimalSeparator))
        return 0;
    return digits + static_cast<int>(wcslen(value));
}

CKelString KelFormatDouble(double value, int maxFractionDigits) {
    const CKelString text = KelFormat(L"%#.16g", value);
    const int point = text.ReverseFind(L'.');
    const int exponent = text.FindOneOf(L"eE", point + 1);
    if (point < 0)
        return exponent < 0 ? text + L".0" : text;

    const int fractionEnd = exponent < 0 ? text.GetLength() : exponent;
    CKelString fraction = text.Mid(point + 1, std::min(fractionEnd - point - 1, maxFractionDigits));
    if (fraction.TrimRight(L'0').IsEmpty())
        fraction = L"0";
    return text.Left(point + 1) + fraction + text.Mid(fractionEnd);
}

CKelStringA KelNewGuidString() {
    GUID guid;
    wchar_t text[kGuidLength + 1];
    const bool made = SUCCEEDED(CoCreateGuid(&guid)) && StringFromGUID2(guid, text, kGuidLength + 1) != 0;
    return KelExpect(made, kStem, kNoGuid) ? CKelStringA(text) : CKelStringA();
}

bool KelParseDecimal(const wchar_t* units, int count, int& value, const wchar_t** end) {
    const int read = ParseDigits([units](int i) { return units[i]; }, count, 10, value);
    if (end)
        *end = units + read;
    return read > 0;
}

bool KelParseHex(const CKelString& text, int start, int count, int& value, int* end) {
    const int read = ParseDigits([&](int i) { return text.GetAt(start + i); }, count, 16, value);
    if (end)
        *end = start + read;
    return read > 0;
}

bool KelIsHexDigits(const wchar_t* units, int count) {
    return std::all_of(units, units + std::max(count, 0), [](wchar_t unit) { return KelDigitValue(unit) < 16; });
}

bool KelParseUInt64(const CKelStringA& text, uint64_t& value, CKelString& error) {
    uint64_t sum = 0;
    for (const char* next = text; *next && *next != ' '; ++next) {
        if (*next < '0' || *next > '9')
            return KelFail(error, L"bad number: " + CKelString(text));
        sum = sum * 10 + (*next - '0');
    }
    value = sum;
    return true;
}

bool KelStartsWith(const CKelString& text, const wchar_t* prefix) {
    return text.GetView().starts_with(prefix);
}

bool KelStartsWithN(const CKelString& text, int count, const wchar_t* prefix) {
    return static_cast<int>(wcslen(prefix)) == count && KelStartsWith(text, prefix);
}

bool KelStartsWithNoCase(const CKelString& text, const wchar_t* prefix) {
    return _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

int KelFindOneOf(const CKelString& text, const wchar_t* set, int start, bool backward) {
    if (!set || start < 0)
        return -1;
    const size_t index = backward ? text.GetView().find_last_of(set, start) : text.GetView().find_first_of(set, start);
    return index == CKelString::View::npos ? -1 : static_cast<int>(index);
}

void KelSplitPath(const CKelString& path, CKelString& folder, CKelString& name) {
    const CKelString whole = path;
    const int separator = whole.ReverseFind(L'\\');
    folder = whole.Left(separator);
    name = whole.Mid(separator + 1);
}

void KelSplitCommandLine(const CKelString& line, CKelString& program, CKelString& arguments) {
    CKelString whole = line;
    const bool quoted = whole.TrimLeft()[0] == L'"';
    const int end = quoted ? whole.Find(L'"', 1) : whole.FindOneOf(L"/ ");
    if (end < 0) {
        program = whole;
        arguments.Empty();
        return;
    }
    program = quoted ? whole.Mid(1, end - 1) : whole.Left(end);
    arguments = whole.Mid(quoted ? end + 1 : end);
}
