// Remote-protocol client for tests.
#include "rsp_client.h"

#include "gdb/rsp_framing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A failed connection leaves fd_ at -1, which the other methods test: sending does nothing, reads
// give nullopt and closed_by_server gives true.
RspClient::RspClient(uint16_t port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RspClient::~RspClient()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// One send may take only part of the bytes, so the rest is retried. MSG_NOSIGNAL turns a closed
// peer into an error instead of a SIGPIPE that would end the test program.
void RspClient::send_raw(std::string_view bytes)
{
    while (fd_ >= 0 && !bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

std::optional<char> RspClient::next_byte(int timeout_ms)
{
    // The socket is polled only once earlier bytes are used up, so a buffered byte comes back
    // without waiting.
    if (pending_.empty()) {
        pollfd fd{fd_, POLLIN, 0};
        if (fd_ < 0 || ::poll(&fd, 1, timeout_ms) <= 0)
            return std::nullopt;
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return std::nullopt;
        pending_.assign(chunk, static_cast<size_t>(n));
    }
    const char c = pending_.front();
    pending_.erase(0, 1);
    return c;
}

// Feeds the reader one byte at a time, so bytes after a complete packet stay in pending_ for the
// next call. The timeout applies to each wait for bytes, not to the whole reply; events other than
// packets are skipped.
std::optional<std::string> RspClient::reply(int timeout_ms)
{
    vboard::gdb::PacketReader reader;
    for (;;) {
        const auto c = next_byte(timeout_ms);
        if (!c)
            return std::nullopt;
        for (const vboard::gdb::FrameEvent &event : reader.feed(std::string_view(&*c, 1))) {
            if (event.kind == vboard::gdb::FrameEvent::Kind::Packet) {
                send_raw("+");
                return event.payload;
            }
        }
    }
}

std::optional<std::string> RspClient::request(std::string_view payload, int timeout_ms)
{
    send_raw(vboard::gdb::frame_packet(payload));
    return reply(timeout_ms);
}

bool RspClient::closed_by_server(int timeout_ms)
{
    pollfd fd{fd_, POLLIN, 0};
    if (fd_ < 0)
        return true;
    if (::poll(&fd, 1, timeout_ms) <= 0)
        return false;
    char c;
    // Peeking leaves a waiting byte for next_byte. Zero means the peer closed the connection;
    // unread data gives false, even if a close follows it.
    return ::recv(fd_, &c, 1, MSG_PEEK) == 0;
}
