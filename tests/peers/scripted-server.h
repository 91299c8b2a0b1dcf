// An HTTP server on loopback, inside the test's own process, for the answers that no real server gives.
#pragma once

#include <winsock2.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "portable/base/kel-base.h"

struct ScriptedRequest {
    std::string Line() const { return head.substr(0, head.find("\r\n")); }

    // The first value of the header, whose name is in any case. Empty when there is none.
    std::string Header(const std::string& name) const {
        const std::string start = "\r\n" + name + ": ";
        const auto found = std::ranges::search(head, start, [](char a, char b) { return tolower(a) == tolower(b); });
        return {found.end(), std::find(found.end(), head.end(), '\r')};
    }

    std::string head;  // with its empty line
    std::string body;  // no more than ScriptedServer::kKeptBodySize bytes of it
    int64_t bodySize = 0;
    int connection = 0;  // counted from 0
};

// `bytes`, then `block` as many times as `repeats`, then `tail`. An answer that is incomplete and stays open stalls.
// AwaitHangUp stays open too, but only for the client to end the connection, and for at most kHangUpPatience.
struct ScriptedReply {
    enum class Then { StayOpen, Close, Reset, AwaitHangUp };
    static constexpr int kForever = INT32_MAX;

    std::string bytes = {};
    Then then = Then::StayOpen;
    std::string block = {};
    int repeats = 0;
    std::string tail = {};
};

// A whole answer. `status` is like "200 OK"; each of `lines` ends in CR LF.
inline ScriptedReply Answer(const std::string& status, const std::string& lines = "", const std::string& body = "") {
    return {"HTTP/1.1 " + status + "\r\n" + lines + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
            body};
}

// A request with "Expect" is given to the script without its body. When the reply is "100 Continue", the body is read
// and the request is given to the script once more, unless the final answer followed the 100 in the same reply: an
// interim answer alone does not end it.
class ScriptedServer {
public:
    // Runs on the server's threads, one call at a time.
    using Script = std::function<ScriptedReply(const ScriptedRequest&)>;
    static constexpr size_t kKeptBodySize = 512 << 10;

    // Each request takes the next reply; the last one serves all that follow. Another loopback address, such as
    // "127.0.0.2", is another host to the client.
    explicit ScriptedServer(std::vector<ScriptedReply> replies, const char* address = "127.0.0.1")
        : ScriptedServer(Script([replies = std::move(replies), next = size_t{0}](const ScriptedRequest&) mutable {
                             return replies[std::min(next++, replies.size() - 1)];
                         }),
                         Mode::Ordinary, address) {}
    ScriptedServer(std::initializer_list<ScriptedReply> replies) : ScriptedServer(std::vector(replies)) {}

    // A sink serves one connection at a time and keeps no body, so that serving adds nothing to the process's memory.
    enum class Mode { Ordinary, Sink };

    explicit ScriptedServer(Script script, Mode mode = Mode::Ordinary, const char* address = "127.0.0.1")
        : m_script(std::move(script)), m_mode(mode), m_host(address) {
        WSADATA ignored;
        WSAStartup(MAKEWORD(2, 2), &ignored);
        m_listener.Attach(socket(AF_INET, SOCK_STREAM, 0));
        m_address.sin_family = AF_INET;
        m_address.sin_addr.s_addr = inet_addr(address);
        auto* const bound = reinterpret_cast<sockaddr*>(&m_address);
        int size = sizeof(m_address);
        if (bind(m_listener, bound, size) != 0 || getsockname(m_listener, bound, &size) != 0 ||
            listen(m_listener, SOMAXCONN) != 0)
            throw std::runtime_error("the scripted server cannot listen");
        m_acceptor.emplace([this] { AcceptAll(); });
    }

    ~ScriptedServer() { SetEvent(m_stop); }

    int Port() const { return ntohs(m_address.sin_port); }
    std::string Url(const std::string& target = "/") const {
        return "http://" + m_host + ":" + std::to_string(Port()) + target;
    }

    // Each is recorded before it is answered.
    std::vector<ScriptedRequest> Requests() const {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // Far longer than a client that hangs up at once takes, and far shorter than the I/O time-out of HttpCall.
    static constexpr DWORD kHangUpPatience = 10000;

    // How many connections that awaited a hang-up the client ended, before the server's patience ran out. Waits until
    // each of them has ended.
    int HangUps() const {
        const std::lock_guard lock(m_mutex);
        while (m_awaitingHangUps > 0)
            SleepConditionVariableSRW(&m_hungUp, &m_mutex.state, INFINITE, 0);
        return m_hangUps;
    }

private:
    using Socket = CKelHolder<SOCKET, closesocket>;

    struct Mutex {
        void lock() { AcquireSRWLockExclusive(&state); }
        void unlock() { ReleaseSRWLockExclusive(&state); }
        SRWLOCK state = SRWLOCK_INIT;
    };

    class Thread {
    public:
        explicit Thread(std::function<void()> work)
            : m_work(std::move(work)), m_handle(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}
        ~Thread() { WaitForSingleObject(m_handle, INFINITE); }

    private:
        static DWORD WINAPI Run(void* self) {
            static_cast<Thread*>(self)->m_work();
            return 0;
        }

        std::function<void()> m_work;
        CKelHandle m_handle;
    };

    // A socket whose every wait ends when the server stops.
    class Link {
    public:
        Link(SOCKET socket, HANDLE stop) : m_socket(socket), m_stop(stop) {
            u_long on = 1;
            ioctlsocket(socket, FIONBIO, &on);
        }

        // After a call that failed: whether it is worth making again. Wine sometimes loses a socket's event, so
        // this looks at the stop event between short selects.
        bool Wait(bool toWrite = false) const {
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                return false;
            fd_set sockets = {1, {m_socket}};
            timeval slice = {0, 20000};
            select(0, toWrite ? nullptr : &sockets, toWrite ? &sockets : nullptr, nullptr, &slice);
            return WaitForSingleObject(m_stop, 0) == WAIT_TIMEOUT;
        }

        bool ReadHead(ScriptedRequest& request) {
            size_t end = 0;
            while ((end = m_unread.find("\r\n\r\n")) == std::string::npos) {
                if (!Fill())
                    return false;
            }
            request.head = m_unread.substr(0, end + 4);
            m_unread.erase(0, end + 4);
            return true;
        }

        bool ReadBody(ScriptedRequest& request, size_t kept) {
            const int64_t length = atoll(request.Header("Content-Length").c_str());
            while (request.bodySize < length) {
                if (m_unread.empty() && !Fill())
                    return false;
                const auto count = static_cast<size_t>(std::min<int64_t>(m_unread.size(), length - request.bodySize));
                request.body.append(m_unread, 0, std::min(count, kept - request.body.size()));
                request.bodySize += count;
                m_unread.erase(0, count);
            }
            return true;
        }

        // Whether the client ends the connection within `patience`, sending nothing more.
        bool HangsUpWithin(DWORD patience) const {
            const DWORD start = GetTickCount();
            for (;;) {
                char byte = 0;
                const int count = recv(m_socket, &byte, 1, 0);
                if (count >= 0 || WSAGetLastError() != WSAEWOULDBLOCK)
                    return count <= 0;
                if (!Wait() || GetTickCount() - start > patience)
                    return false;
            }
        }

        // False when the client took no more.
        bool Send(const ScriptedReply& reply) const {
            bool sent = Write(reply.bytes);
            for (int i = 0; sent && i < reply.repeats; ++i)
                sent = Write(reply.block);
            sent = sent && Write(reply.tail);
            const linger abort = {1, 0};
            if (reply.then == ScriptedReply::Then::Reset)
                setsockopt(m_socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof(abort));
            return sent;
        }

    private:
        bool Fill() {
            char block[65536];
            int count = 0;
            while ((count = recv(m_socket, block, sizeof(block), 0)) < 0 && Wait()) {
            }
            m_unread.append(block, std::max(count, 0));
            return count > 0;
        }

        bool Write(std::string_view bytes) const {
            while (!bytes.empty()) {
                const int count = send(m_socket, bytes.data(), static_cast<int>(bytes.size()), 0);
                if (count < 0 && !Wait(true))
                    return false;
                bytes.remove_prefix(std::max(count, 0));
            }
            return true;
        }

        SOCKET m_socket;
        HANDLE m_stop;
        std::string m_unread;
    };

    void AcceptAll() {
        const Link link(m_listener, m_stop);
        std::list<Thread> connections;
        for (int count = 0;;) {
            const SOCKET accepted = accept(m_listener, nullptr, nullptr);
            if (accepted == INVALID_SOCKET) {
                if (!link.Wait())
                    return;
            } else if (m_mode == Mode::Sink) {
                Serve(accepted, count++);
            } else {
                connections.emplace_back(std::bind_front(&ScriptedServer::Serve, this, accepted, count++));
            }
        }
    }

    void Serve(SOCKET accepted, int connection) {
        const Socket owner(accepted);
        Link link(accepted, m_stop);
        while (ServeRequest(link, connection)) {
        }
    }

    bool ServeRequest(Link& link, int connection) {
        ScriptedRequest request;
        request.connection = connection;
        if (!link.ReadHead(request))
            return false;
        if (!request.Header("Expect").empty()) {
            const ScriptedReply early = ReplyTo(request);
            if (!Give(link, early))
                return false;
            if (!early.bytes.starts_with("HTTP/1.1 100"))
                return true;
            if (HoldsFinalAnswer(early.bytes))
                return link.ReadBody(request, 0);
        }
        if (!link.ReadBody(request, m_mode == Mode::Sink ? 0 : kKeptBodySize))
            return false;
        return Give(link, ReplyTo(request));
    }

    // Whether a head that is no "HTTP/1.1 1xx" follows the first head of `bytes`.
    static bool HoldsFinalAnswer(const std::string& bytes) {
        for (size_t end = bytes.find("\r\n\r\n"); end != bytes.npos && end + 4 < bytes.size();
             end = bytes.find("\r\n\r\n", end + 4)) {
            if (bytes.compare(end + 4, 10, "HTTP/1.1 1") != 0)
                return true;
        }
        return false;
    }

    // False when the connection is to end.
    bool Give(Link& link, const ScriptedReply& reply) {
        if (reply.then != ScriptedReply::Then::AwaitHangUp)
            return link.Send(reply) && reply.then == ScriptedReply::Then::StayOpen;
        const bool hungUp = link.Send(reply) && link.HangsUpWithin(kHangUpPatience);
        const std::lock_guard lock(m_mutex);
        m_hangUps += hungUp ? 1 : 0;
        --m_awaitingHangUps;
        WakeAllConditionVariable(&m_hungUp);
        return false;
    }

    // A reply that awaits a hang-up is counted before the client can have it.
    ScriptedReply ReplyTo(const ScriptedRequest& request) {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        ScriptedReply reply = m_script(request);
        m_awaitingHangUps += reply.then == ScriptedReply::Then::AwaitHangUp ? 1 : 0;
        return reply;
    }

    Script m_script;
    Mode m_mode;
    std::string m_host;
    Socket m_listener;
    sockaddr_in m_address = {};
    CKelHandle m_stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    mutable Mutex m_mutex;
    std::vector<ScriptedRequest> m_requests;
    mutable CONDITION_VARIABLE m_hungUp = CONDITION_VARIABLE_INIT;
    int m_awaitingHangUps = 0;
    int m_hangUps = 0;
    std::optional<Thread> m_acceptor;  // last, so that it has ended before the rest goes
};
