// What the auto-config functions answer: host names, addresses, patterns and days.
#include "portable/http/proxy/kel-pac-functions.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <string_view>

#include "platform/com-holders.h"
#include "portable/base/kel-base.h"
#include "portable/http/proxy/kel-pac-pattern.h"
#include "portable/net/kel-socket.h"
#include "portable/text/kel-char.h"
#include "portable/text/kel-string-util.h"

namespace {

using Arguments = std::span<const wchar_t* const>;
using AddressList = CKelHolder<addrinfo*, freeaddrinfo>;
using DottedAddress = char[16];

constexpr std::wstring_view kDayNames[] = {L"SUN", L"MON", L"TUE", L"WED", L"THU", L"FRI", L"SAT"};
constexpr int kDaysInWeek = std::size(kDayNames);

// A text in the ANSI code page. Only a long one takes heap memory.
class AnsiText {
public:
    explicit AnsiText(const wchar_t* text) {
        if (WideCharToMultiByte(CP_ACP, 0, text, -1, m_short, sizeof(m_short), nullptr, nullptr) == 0) {
            m_short[0] = 0;
            m_long = KelToMultiByte(text, CP_ACP);
        }
    }

    const char* Get() const { return m_long.IsEmpty() ? m_short : m_long.GetString(); }

private:
    char m_short[120];
    CKelStringA m_long;
};

template <class Value>
HRESULT Answer(VARIANT& result, Value value) {
    return CComVariant(value).MoveTo(result);
}

bool StartSockets() {
    KelResult code = KelResult::Ok;
    CKelString text;
    return KelSocketStartup(code, text);
}

int LookUp(const char* host, int flags, AddressList& list) {
    addrinfo hints = {};
    hints.ai_flags = flags;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    return getaddrinfo(host, nullptr, &hints, list.Put());
}

bool Resolve(const char* host, DottedAddress& address) {
    if (!StartSockets())
        return false;
    AddressList list;
    const int numeric = LookUp(host, AI_NUMERICHOST, list);
    if (numeric == 0 && strlen(host) < sizeof(address)) {
        memcpy(address, host, strlen(host) + 1);
        return true;
    }
    if (numeric != WSAHOST_NOT_FOUND || LookUp(host, 0, list) != 0)
        return false;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) {
            return getnameinfo(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), address, sizeof(address),
                               nullptr, 0, NI_NUMERICHOST) == 0;
        }
    }
    return false;
}

HRESULT AnswerAddressOf(const char* host, VARIANT& result) {
    DottedAddress address;
    return Resolve(host, address) ? Answer(result, CKelString(address).GetString()) : Answer(result, false);
}

int CountDots(std::wstring_view host) {
    return static_cast<int>(std::ranges::count(host, L'.'));
}

// kDaysInWeek for what is not a day's name.
int DayIndex(std::wstring_view name) {
    return static_cast<int>(std::ranges::find(kDayNames, name) - kDayNames);
}

HRESULT IsPlainHostName(Arguments arguments, VARIANT& result) {
    return Answer(result, CountDots(arguments[0]) == 0);
}

// Anywhere in the host, not only at its end: scripts rely on that.
HRESULT DnsDomainIs(Arguments arguments, VARIANT& result) {
    return Answer(result, std::wstring_view(arguments[0]).find(arguments[1]) != std::wstring_view::npos);
}

HRESULT LocalHostOrDomainIs(Arguments arguments, VARIANT& result) {
    return Answer(result, CountDots(arguments[0]) == 0 || KelStrICmp(arguments[0], arguments[1]) == 0);
}

HRESULT IsResolvable(Arguments arguments, VARIANT& result) {
    DottedAddress address;
    return Answer(result, Resolve(AnsiText(arguments[0]).Get(), address));
}

HRESULT IsInNet(Arguments arguments, VARIANT& result) {
    DottedAddress dotted;
    if (!Resolve(AnsiText(arguments[0]).Get(), dotted))
        return Answer(result, false);
    const u_long address = inet_addr(dotted);
    const u_long pattern = inet_addr(AnsiText(arguments[1]).Get());
    const u_long mask = inet_addr(AnsiText(arguments[2]).Get());
    return Answer(result, address != INADDR_NONE && pattern != INADDR_NONE && (address & mask) == pattern);
}

HRESULT DnsResolve(Arguments arguments, VARIANT& result) {
    return AnswerAddressOf(AnsiText(arguments[0]).Get(), result);
}

HRESULT MyIpAddress(Arguments, VARIANT& result) {
    char name[255] = "";
    if (!StartSockets() || gethostname(name, sizeof(name) - 1) != 0)
        return Answer(result, false);
    return AnswerAddressOf(name, result);
}

HRESULT DnsDomainLevels(Arguments arguments, VARIANT& result) {
    return Answer(result, CountDots(arguments[0]));
}

HRESULT ShExpMatch(Arguments arguments, VARIANT& result) {
    return Answer(result, KelShellExpressionMatches(AnsiText(arguments[0]).Get(), AnsiText(arguments[1]).Get()));
}

HRESULT WeekdayRange(Arguments arguments, VARIANT& result) {
    const bool utc = arguments.size() == 3 || (arguments.size() == 2 && KelCharUpper(arguments[1][0]) == L'G');
    const Arguments days = arguments.first(arguments.size() - (utc ? 1 : 0));
    SYSTEMTIME now;
    (utc ? GetSystemTime : GetLocalTime)(&now);
    const int today = now.wDayOfWeek;
    const int first = DayIndex(days.front());
    const int last = DayIndex(days.back());
    if (days.size() == 2 && (first == kDaysInWeek || last == kDaysInWeek))
        return E_INVALIDARG;
    return Answer(result, first <= last ? first <= today && today <= last : first <= today || today <= last);
}

HRESULT AnswerNothing(Arguments, VARIANT&) {
    return S_OK;
}

HRESULT Alert(Arguments arguments, VARIANT& result) {
    MessageBoxW(nullptr, arguments[0], L"Brevalon", MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST);
    return Answer(result, true);
}

constexpr KelPacFunction kFunctions[] = {
    {L"isPlainHostName", IsPlainHostName, 1, 1},
    {L"dnsDomainIs", DnsDomainIs, 2, 2},
    {L"localHostOrDomainIs", LocalHostOrDomainIs, 2, 2},
    {L"isResolvable", IsResolvable, 1, 1},
    {L"isInNet", IsInNet, 3, 3},
    {L"dnsResolve", DnsResolve, 1, 1},
    {L"myIpAddress", MyIpAddress, 0, 0},
    {L"dnsDomainLevels", DnsDomainLevels, 1, 1},
    {L"shExpMatch", ShExpMatch, 2, 2},
    {L"weekdayRange", WeekdayRange, 1, 3},
    {L"dateRange", AnswerNothing, 0, 0},
    {L"timeRange", AnswerNothing, 0, 0},
    {L"alert", Alert, 1, 1},
};

}  // namespace

std::span<const KelPacFunction> KelPacFunctions() {
    return kFunctions;
}
