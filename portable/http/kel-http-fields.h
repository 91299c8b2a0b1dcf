// Header fields and other pairs of 8-bit texts, and the small text functions that HTTP needs.
#pragma once

#include <algorithm>
#include <cstdint>

#include "portable/base/kel-result.h"
#include "portable/collections/kel-map.h"

using CKelHttpFields = CKelMap<CKelStringA, CKelStringA>;

// Joins the values of the Set-Cookie lines of one response, each of which is one cookie with its own attributes. No
// value holds it: it ends the line.
constexpr char kKelHttpSetCookieSeparator = '\n';

// A repeated name's values are joined with "; ", and those of "set-cookie" with kKelHttpSetCookieSeparator. The stored
// value loses its trailing blanks and semicolons.
void KelHttpAddResponseHeader(const CKelStringA& name, const CKelStringA& value, CKelHttpFields& headers);

// Appends "a=1; b=2", in the map's order, after a "; " when `text` is not empty.
void KelHttpCookieHeaderText(const CKelHttpFields& cookies, CKelStringA& text);

// `rest` is set only when the text starts with the prefix.
bool KelStripPrefixNoCaseA(const CKelStringA& text, const char* prefix, CKelStringA& rest);
bool KelStripPrefixNoCase(const CKelString& text, const wchar_t* prefix, CKelString& rest);

// Takes the digits of `base` off the front of `text`. False when there is none, or the number would pass `limit`.
[[nodiscard]] bool KelHttpTakeNumber(std::string_view& text, int base, uint64_t limit, uint64_t& number);

// Digits up to the end or a blank. A failure leaves `number` as it was.
[[nodiscard]] bool KelHttpParseDecimal(const CKelStringA& digits, int32_t& number, KelResult& code, CKelString& text);

// Calls `visit` with each line of a block of header lines, with its line end where it has one.
void KelHttpForEachLine(const CKelStringA& lines, const auto& visit) {
    for (std::string_view rest = lines.GetView(); !rest.empty();) {
        const size_t length = std::min(rest.find('\n'), rest.size() - 1) + 1;
        visit(CKelStringA(rest.substr(0, length)));
        rest.remove_prefix(length);
    }
}

// A name or a value as the head's reader takes it: without the blanks and tabs around it.
std::string_view KelHttpWithoutBlanks(std::string_view text);

// The name of a header line as a server reads it: up to the first ':', without the blanks and tabs beside it, in lower
// case. Empty for a line without ':'.
CKelStringA KelHttpLineName(const CKelStringA& line);

// The lines whose names `keep` accepts, with their line ends.
CKelStringA KelHttpLinesWhere(const CKelStringA& lines, const auto& keep) {
    CKelStringA kept;
    KelHttpForEachLine(lines, [&](const CKelStringA& line) {
        if (keep(KelHttpLineName(line)))
            kept += line;
    });
    return kept;
}

// Whether a line of this name is for the proxy alone, which no server may read.
inline bool KelHttpIsProxyLine(const CKelStringA& name) {
    return name == "proxy-authorization";
}
