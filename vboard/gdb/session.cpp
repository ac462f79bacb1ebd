// GDB session over a socket: packets while the core stands still, the interrupt byte
// while it runs.
#include "gdb/session.h"

#include "gdb/rsp_hex.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vboard::gdb {

namespace {

// While an interrupt is pending, it is repeated this often (ms) until the core stops:
// one that arrives between two runs of the emulator would otherwise be lost.
constexpr int kInterruptRepeatMs = 10;

// The run is over: normally, or with the core stopped for good, which GDB shows as the
// program ending on SIGABRT.
constexpr std::string_view kExitNormally = "W00";
constexpr std::string_view kTerminatedByAbort = "X06";

} // namespace

Session::Session(int listener) : listener_(listener) {}

Session::~Session()
{
    stop_watching();
    disconnect();
    if (listener_ >= 0)
        ::close(listener_);
}

void Session::accept_client()
{
    int fd;
    do {
        fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // One debugger at a time: with the listening socket closed, the system refuses others.
    ::close(listener_);
    listener_ = -1;
    if (fd < 0)
        return;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    client_ = fd;
    ever_attached_ = true;
}

void Session::disconnect()
{
    if (client_ >= 0)
        ::close(client_);
    client_ = -1;
    unhandled_.clear();
}

void Session::send_raw(std::string_view bytes)
{
    while (attached() && !bytes.empty()) {
        const ssize_t n = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            connection_lost_ = true;
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void Session::send_packet(std::string_view payload)
{
    last_packet_ = frame_packet(payload);
    send_raw(last_packet_);
}

bool Session::receive()
{
    char chunk[4096];
    ssize_t n;
    do {
        n = ::recv(client_, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    for (FrameEvent &event : reader_.feed(std::string_view(chunk, static_cast<size_t>(n))))
        unhandled_.push_back(std::move(event));
    return true;
}

iss::Debugger::Resume Session::stopped(StopCause cause, iss::DebugAccess &core)
{
    stop_watching();
    if (connection_lost_)
        disconnect();
    if (!attached()) {
        if (ever_attached_ || listener_ < 0)
            return Resume::Continue;
        accept_client();
        if (!attached())
            return Resume::Continue;
    }
    if (!handler_)
        handler_.emplace(core);
    return serve(cause);
}

iss::Debugger::Resume Session::serve(StopCause cause)
{
    const std::string stop_reply = handler_->stopped(cause);
    if (cause != StopCause::Reset)
        send_packet(stop_reply);

    for (;;) {
        if (connection_lost_) {
            disconnect();
            return Resume::Continue;
        }
        if (unhandled_.empty() && !receive()) {
            disconnect(); // the debugger went away: the core runs on as after a detach
            return Resume::Continue;
        }
        while (!unhandled_.empty()) {
            FrameEvent event = std::move(unhandled_.front());
            unhandled_.pop_front();
            switch (event.kind) {
            case FrameEvent::Kind::Packet: {
                send_raw("+");
                const CommandHandler::Outcome outcome = handler_->handle(event.payload);
                if (outcome.reply)
                    send_packet(*outcome.reply);
                switch (outcome.action) {
                case CommandHandler::Action::Reply:
                    break;
                case CommandHandler::Action::Continue:
                    return Resume::Continue;
                case CommandHandler::Action::Step:
                    return Resume::Step;
                case CommandHandler::Action::Detach:
                    disconnect();
                    return Resume::Continue;
                case CommandHandler::Action::Kill:
                    disconnect();
                    return Resume::Kill;
                }
                break;
            }
            case FrameEvent::Kind::BadChecksum:
                send_raw("-");
                break;
            case FrameEvent::Kind::Oversized:
                send_raw("+");
                send_packet(kErrorOversized);
                break;
            case FrameEvent::Kind::Nack:
                send_raw(last_packet_);
                break;
            case FrameEvent::Kind::Interrupt: // the core stands still already
            case FrameEvent::Kind::Ack:
                break;
            }
        }
    }
}

void Session::running(const std::function<void()> &interrupt)
{
    if (!attached())
        return;
    if (::pipe2(wake_, O_CLOEXEC) != 0)
        return; // no watcher: the debugger cannot interrupt, everything else works
    watcher_ = std::thread([this, interrupt] { watch_for_interrupt(interrupt); });
}

void Session::watch_for_interrupt(std::function<void()> interrupt)
{
    // The interrupt byte may have come with the packet that resumed the core.
    const auto sent_already = std::find_if(unhandled_.begin(), unhandled_.end(), [](const FrameEvent &event) {
        return event.kind == FrameEvent::Kind::Interrupt;
    });
    bool interrupting = sent_already != unhandled_.end();
    if (interrupting)
        unhandled_.erase(sent_already);
    for (;;) {
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {client_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, interrupting ? kInterruptRepeatMs : -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents != 0) {
            char chunk[4096];
            const ssize_t n = ::recv(client_, chunk, sizeof chunk, 0);
            if (n <= 0) {
                connection_lost_ = true; // the core runs on to the end of the run
                return;
            }
            for (FrameEvent &event : reader_.feed(std::string_view(chunk, static_cast<size_t>(n)))) {
                if (event.kind == FrameEvent::Kind::Interrupt)
                    interrupting = true;
                else
                    unhandled_.push_back(std::move(event));
            }
        }
        if (interrupting)
            interrupt();
    }
}

void Session::stop_watching()
{
    if (!watcher_.joinable())
        return;
    const char wake = 1;
    (void)!::write(wake_[1], &wake, 1);
    watcher_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
    wake_[0] = wake_[1] = -1;
}

void Session::ended(const std::optional<std::string> &stop_reason)
{
    stop_watching();
    if (attached() && !connection_lost_) {
        if (stop_reason) {
            send_packet("O" + hex_bytes("tqb710-sim: " + *stop_reason + "\n"));
            // The registers at the fault are worth a look before the program is gone.
            if (handler_)
                serve(StopCause::Halted);
            if (attached() && !connection_lost_)
                send_packet(kTerminatedByAbort);
        } else {
            send_packet(kExitNormally);
        }
    }
    disconnect();
}

} // namespace vboard::gdb
