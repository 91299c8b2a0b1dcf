// The texts and result codes of WinSock's errors.
#include "portable/net/kel-socket.h"

namespace {

struct SocketError {
    int32_t own;
    int32_t winSock;
    const wchar_t* text;
};

enum OwnCode { kBadDescriptor = -111, kInvalidArgument = -115, kOutOfDescriptors = -116 };

// Support knows these texts by their wording, misspellings included. WinSock code 0 stands for a short write.
constexpr SocketError g_socketErrors[] = {
    {-110, 10004, L"Interrupted"},
    {-111, 10009, L"Bad socket descriptor"},
    {-112, 10013, L"Permission to access socket is denied (need a proxy?)"},
    {-113, 10101, L"Disconnected"},
    {-114, 10014, L"Buffer is not in a valid part of user address space"},
    {-115, 10022, L"Invalid argument"},
    {-116, 10024, L"No more file descriptors are available"},
    {-117, 10035, L"Requested operation would block on non-blocking socket"},
    {-118, 10036, L"Connection on non-blocking socket in progress"},
    {-119, 10037, L"Already tried to connect on non-blocking socket"},
    {-120, 10038, L"The decriptor is not socket"},
    {-121, 10039, L"Destination address is required"},
    {-122, 10040, L"Message size is larger than maximum supporetd for datagram"},
    {-123, 10041, L"Wrong protocol for the socket"},
    {-124, 10042, L"Unknown or unsupported option"},
    {-125, 10043, L"The specified protocol is not supported"},
    {-126, 10044, L"The specified socket type is not supported"},
    {-127, 10045, L"Operation not supported"},
    {-128, 10046, L"PF not supported (?)"},
    {-129, 10047, L"Address family not supported"},
    {-130, 10048, L"Address is already in use"},
    {-131, 10049, L"Address is not available on remote machine"},
    {-109, 0, L"Broken pipe (upload/download dropped by server)"},
    {-132, 10050, L"Network subsystem has failed"},
    {-133, 10051, L"Network is unreachable"},
    {-134, 10052, L"Connection was dropped"},
    {-135, 10053, L"Connection was aborted due to timeout or other failure"},
    {-136, 10054, L"Connection was reset by remote machine"},
    {-137, 10055, L"No buffers left"},
    {-138, 10056, L"Socket is already connected"},
    {-139, 10057, L"Socket is not connected"},
    {-140, 10058, L"The socket has been already shutdown"},
    {-141, 10059, L"Too many refs"},
    {-142, 10060, L"Time out"},
    {-143, 10061, L"Connection refused"},
    {-144, 10062, L"Too many symbolic links while translating the name"},
    {-145, 10063, L"Name too long"},
    {-146, 10064, L"Host down"},
    {-147, 10065, L"Host unreachable"},
    {-148, 10091, L"Network subsystem not ready"},
    {-149, 10092, L"WinSock version not supported"},
    {-150, 10093, L"WinSock is not initialized"},
    {-151, 11001, L"Host not found (Server name incorrect or No connection to Internet)"},
    {-152, 11002, L"Name Server failed"},
    {-153, 11003, L"Non-recoverable nameserver error"},
    {-154, 11004, L"Cannot resolve IP name into IP address"},
};

KelResult ResultOf(const SocketError& error) {
    if (error.own == kOutOfDescriptors)
        return KelResult::DiskFull;
    return error.own == kInvalidArgument || error.own == kBadDescriptor ? KelResult::BadInput : KelResult::Io;
}

}  // namespace

CKelString KelSocketContext(const char* action, const CKelString& peer) {
    return KelFormat(L"[%S %s]: ", action, peer.GetString());
}

bool KelSocketErrorText(int32_t error, const char* action, const CKelString& peer, KelResult& code, CKelString& text) {
    const CKelString context = KelSocketContext(action, peer);
    for (const SocketError& row : g_socketErrors) {
        if (row.winSock == error)
            return KelFail(code, text, ResultOf(row), context + row.text);
    }
    return KelFail(code, text, KelResult::Io, context + KelFormat(L"Socket error %d", error));
}
