// A GDB session on the core model: the debugger that connects to the listening socket
// drives the core through the remote protocol. It is the only client: the listening
// socket closes once it is there, so the system refuses any other. A lost connection is
// a detach: the core runs on to the end of the run.
#pragma once

#include "gdb/rsp_commands.h"
#include "gdb/rsp_framing.h"
#include "iss/debugger.h"

#include <atomic>
#include <deque>
#include <optional>
#include <string_view>
#include <thread>

namespace vboard::gdb {

class Session : public iss::Debugger {
public:
    // Takes over `listener` (a listening socket) and closes it once a debugger connects.
    explicit Session(int listener);
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    Resume stopped(StopCause cause, iss::DebugAccess &core) override;
    void running(const std::function<void()> &interrupt) override;
    void ended(const std::optional<std::string> &stop_reason) override;

private:
    // Answers the debugger's packets while the core stands still, until it resumes it.
    Resume serve(StopCause cause);
    bool attached() const { return client_ >= 0; }
    void accept_client();
    void disconnect();
    void send_packet(std::string_view payload);
    void send_raw(std::string_view bytes);
    // Reads what the debugger sends into unhandled_; false once the connection is gone.
    bool receive();
    void watch_for_interrupt(std::function<void()> interrupt);
    void stop_watching();

    int listener_;
    int client_ = -1;
    bool ever_attached_ = false;
    PacketReader reader_;
    std::deque<FrameEvent> unhandled_; // read, not yet acted on
    std::optional<CommandHandler> handler_;
    std::string last_packet_; // for a '-' from the debugger
    std::thread watcher_;
    int wake_[2] = {-1, -1}; // wakes the watcher when the core stops
    std::atomic<bool> connection_lost_ = false;
};

} // namespace vboard::gdb
