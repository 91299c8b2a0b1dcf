// A TCP listener on a free loopback port. Connections to it succeed before they are accepted, so it needs no thread.
#pragma once

#include <winsock2.h>

#include "portable/base/kel-base.h"
#include "portable/net/kel-socket.h"
#include "tests/support/test.h"

using SocketHolder = CKelHolder<SOCKET, closesocket>;

class LoopbackListener {
public:
    // A port that refuses is held too, so that nobody else takes it. A full one has its queue taken up by connections
    // of its own, and its system drops the first packet of any other, which then waits in vain.
    enum class Mode { Listening, Refusing, Full };

    explicit LoopbackListener(Mode mode = Mode::Listening) {
        KelResult code = KelResult::Ok;
        CKelString text;
        REQUIRE(KelSocketStartup(code, text));
        m_socket.Attach(socket(AF_INET, SOCK_STREAM, 0));
        m_address.sin_family = AF_INET;
        m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof(m_address);
        REQUIRE(bind(m_socket, reinterpret_cast<sockaddr*>(&m_address), size) == 0);
        REQUIRE(getsockname(m_socket, reinterpret_cast<sockaddr*>(&m_address), &size) == 0);
        if (mode != Mode::Refusing)
            REQUIRE(listen(m_socket, mode == Mode::Full ? 1 : SOMAXCONN) == 0);
        for (SocketHolder& queued : m_queue) {
            if (mode != Mode::Full)
                break;
            queued.Attach(socket(AF_INET, SOCK_STREAM, 0));
            REQUIRE(connect(queued, reinterpret_cast<sockaddr*>(&m_address), size) == 0);
        }
    }

    int Port() const { return ntohs(m_address.sin_port); }
    SocketHolder Accept() const { return SocketHolder(accept(m_socket, nullptr, nullptr)); }
    // Whether a connection is there to be accepted.
    bool HasWaiting() const {
        fd_set sockets = {1, {m_socket}};
        timeval now = {};
        return select(0, &sockets, nullptr, nullptr, &now) == 1;
    }

private:
    SocketHolder m_socket;
    sockaddr_in m_address = {};
    SocketHolder m_queue[2];  // a backlog of one, and the one more that the system keeps
};
