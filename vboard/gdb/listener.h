// The GDB server's listening socket: on the loopback address only, so that nothing but
// this machine can reach the debugged board.
#pragma once

#include <cstdint>

namespace vboard::gdb {

struct Listener {
    int fd;
    uint16_t port; // the one asked for, or the one the system chose for port 0
};

// Listens on 127.0.0.1:`port` (0: any free port). Throws std::runtime_error saying why
// it cannot (a port in use, ...).
Listener listen_on_loopback(uint16_t port);

} // namespace vboard::gdb
