// The GDB server's listening socket: loopback only, a free port for port 0, and a clear
// error for a port that is taken.
#include "gdb/listener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace listener_test {

using vboard::gdb::listen_on_loopback;

TEST(Listener, ListensOnTheLoopbackAddressOnlyOnAFreePort)
{
    const vboard::gdb::Listener listener = listen_on_loopback(0);
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener.fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_NE(listener.port, 0);
    EXPECT_EQ(ntohs(address.sin_port), listener.port);
    ::close(listener.fd);
}

TEST(Listener, APortInUseIsAnErrorThatNamesIt)
{
    const vboard::gdb::Listener taken = listen_on_loopback(0);
    try {
        listen_on_loopback(taken.port);
        ADD_FAILURE() << "a second listener on port " << taken.port;
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot listen on 127.0.0.1:" + std::to_string(taken.port) + ": Address already in use");
    }
    ::close(taken.fd);
}

} // namespace listener_test
