// Header maps, prefixes and numbers.
#include "portable/http/kel-http-fields.h"

#include "portable/text/kel-char.h"

namespace {

template <class Char>
bool StripPrefix(const CKelStringT<Char>& text, const Char* prefix, CKelStringT<Char>& rest) {
    const int length = static_cast<int>(std::char_traits<Char>::length(prefix));
    if (text.Left(length).CompareNoCase(prefix) != 0)
        return false;
    rest = text.Mid(length);
    return true;
}

}  // namespace

void KelHttpAddResponseHeader(const CKelStringA& name, const CKelStringA& value, CKelHttpFields& headers) {
    const bool repeated = headers.Lookup(name) != nullptr;
    CKelStringA& stored = headers[name];
    if (repeated && name == "set-cookie")
        stored += kKelHttpSetCookieSeparator;
    else if (repeated)
        stored += "; ";
    stored += value;
    stored.Truncate(static_cast<int>(stored.GetView().find_last_not_of(" ;") + 1));
}

void KelHttpCookieHeaderText(const CKelHttpFields& cookies, CKelStringA& text) {
    const char* separator = text.IsEmpty() ? "" : "; ";
    for (const auto& cookie : cookies)
        text.AppendFormat("%s%s=%s", std::exchange(separator, "; "), cookie.key.GetString(), cookie.value.GetString());
}

std::string_view KelHttpWithoutBlanks(std::string_view text) {
    constexpr char kBlanks[] = " \t";
    text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
    return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

CKelStringA KelHttpLineName(const CKelStringA& line) {
    const std::string_view text = line.GetView();
    const size_t colon = text.find(':');
    return colon == text.npos ? CKelStringA() : CKelStringA(KelHttpWithoutBlanks(text.substr(0, colon))).MakeLower();
}

bool KelStripPrefixNoCaseA(const CKelStringA& text, const char* prefix, CKelStringA& rest) {
    return StripPrefix(text, prefix, rest);
}

bool KelStripPrefixNoCase(const CKelString& text, const wchar_t* prefix, CKelString& rest) {
    return StripPrefix(text, prefix, rest);
}

bool KelHttpTakeNumber(std::string_view& text, int base, uint64_t limit, uint64_t& number) {
    const size_t length = text.size();
    for (number = 0; !text.empty(); text.remove_prefix(1)) {
        const int digit = KelDigitValue(static_cast<unsigned char>(text.front()));
        if (digit >= base)
            break;
        if (__builtin_mul_overflow(number, base, &number) || __builtin_add_overflow(number, digit, &number) ||
            number > limit)
            return false;
    }
    // No digit is no number: a length or a chunk size taken for 0 would end its body early.
    return text.size() < length;
}

bool KelHttpParseDecimal(const CKelStringA& digits, int32_t& number, KelResult& code, CKelString& text) {
    std::string_view rest = digits.GetView();
    uint64_t value = 0;
    if (!KelHttpTakeNumber(rest, 10, INT32_MAX, value) || !(rest.empty() || rest.front() == ' '))
        return KelFail(code, text, KelResult::BadInput, L"bad number: " + CKelString(digits));
    number = static_cast<int32_t>(value);
    return true;
}
