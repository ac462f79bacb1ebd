// The commands of GDB's remote protocol that a bare-metal core needs: registers, memory,
// breakpoints, continue and step, detach and kill, and the queries GDB makes on
// connecting. One packet in, at most one reply out; what the core then does is the
// caller's business (vboard/gdb/session.*).
#pragma once

#include "iss/debugger.h"

#include <optional>
#include <string>
#include <string_view>

namespace vboard::gdb {

// Error replies: E01 a packet the server cannot parse, E02 a packet longer than
// kMaxPacketSize, E0E (EFAULT) memory the debugger may not reach: a device region or
// an address outside the board's memory.
inline constexpr std::string_view kErrorMalformed = "E01";
inline constexpr std::string_view kErrorOversized = "E02";
inline constexpr std::string_view kErrorNoAccess = "E0E";

class CommandHandler {
public:
    enum class Action { Reply, Continue, Step, Detach, Kill };
    struct Outcome {
        Action action = Action::Reply;
        std::optional<std::string> reply; // sent at once; a resumed core answers when it stops
    };

    explicit CommandHandler(iss::DebugAccess &core) : core_(core) {}

    Outcome handle(std::string_view packet);

    // The stop reply for `cause`, which '?' repeats until the next stop.
    std::string stopped(iss::Debugger::StopCause cause);

private:
    std::string read_registers() const;
    std::string write_registers(std::string_view hex);
    std::string read_register(std::string_view args) const;
    std::string write_register(std::string_view args);
    std::string read_memory(std::string_view args) const;
    std::string write_memory(std::string_view args);
    std::string breakpoint(std::string_view args, bool insert);
    Outcome resume(std::string_view args, Action action, bool with_signal);
    std::string query(std::string_view packet) const;

    iss::DebugAccess &core_;
    std::string last_stop_ = "S05";
};

} // namespace vboard::gdb
