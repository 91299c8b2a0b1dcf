// WinSock's start-up, name resolution and the private address ranges.
#include <algorithm>
#include <array>
#include <cstring>

#include "portable/net/kel-socket.h"

namespace {

std::atomic<bool> g_bSocketsStarted = false;

// Plain decimal only: to the resolver, a leading zero means octal.
bool TakeOctet(std::string_view& text, int& value) {
    const size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    if (digits == 0 || digits > 3 || (digits > 1 && text[0] == '0'))
        return false;
    value = 0;
    for (const char digit : text.substr(0, digits))
        value = value * 10 + (digit - '0');
    text.remove_prefix(digits);
    return value <= UINT8_MAX;
}

bool ParseDottedAddress(std::string_view text, std::array<int, 4>& octets) {
    for (size_t i = 0; i < octets.size(); ++i) {
        if (i > 0 && !text.starts_with('.'))
            return false;
        text.remove_prefix(i > 0 ? 1 : 0);
        if (!TakeOctet(text, octets[i]))
            return false;
    }
    return text.empty();
}

}  // namespace

bool KelSocketStartup(KelResult& code, CKelString& text) {
    if (g_bSocketsStarted)
        return true;
    int error = 0;
    for (const WORD version : {MAKEWORD(2, 2), MAKEWORD(2, 0), MAKEWORD(1, 1)}) {
        WSADATA data;
        error = WSAStartup(version, &data);
        if (error == 0)
            break;
    }
    // Only now, or a second thread could overtake the start-up. Starting twice does no harm.
    g_bSocketsStarted = true;
    return error == 0 ||
           KelFail(code, text, KelResult::BadInput, KelFormat(L"cannot startup sockets: error %x", error));
}

bool KelSocketResolve(const CKelStringA& host, sockaddr_in& peer, CKelStringA& addressText, KelResult& code,
                      CKelString& text) {
    if (host.IsEmpty())
        return KelFail(code, text, KelResult::BadInput, L"empty IP name");
    in_addr address;
    address.s_addr = inet_addr(host);
    if (address.s_addr == INADDR_NONE) {
        const hostent* entry = gethostbyname(host);
        if (!entry || !entry->h_addr_list[0]) {
            const int error = entry ? WSANO_DATA : WSAGetLastError();
            const CKelString peerText = KelFormat(L"%S:%d", host.GetString(), ntohs(peer.sin_port));
            return KelSocketErrorText(error, "resolving IP name", peerText, code, text);
        }
        memcpy(&address, entry->h_addr_list[0], sizeof(address));
    }
    peer.sin_addr = address;
    addressText = inet_ntoa(address);
    return true;
}

bool KelIsPrivateAddress(const CKelStringA& address) {
    std::array<int, 4> octets;
    if (!ParseDottedAddress(address.GetView(), octets))
        return false;
    return octets[0] == 10 || (octets[0] == 172 && octets[1] >= 16 && octets[1] <= 31) ||
           (octets[0] == 192 && octets[1] == 168);
}
