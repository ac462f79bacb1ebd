// --console-pty: the console offered on a pseudo-terminal, as a board's USB-UART offers it,
// so that picocom, minicom, screen or a test rack's own scripts attach to its path. The run
// starts once a program has opened it; a byte goes to the program attached, or nowhere when
// none is (a serial line nobody listens on). Its pace is the UART's in virtual time, so on
// the wall clock in an --interactive run.
#pragma once

#include <cstdint>
#include <string>

namespace vboard {

struct ConsolePty {
    int master = -1;
    std::string path; // "/dev/pts/7"
};

// Opens a pseudo-terminal whose other side passes bytes as they are (raw). Throws
// std::runtime_error when the system gives none.
ConsolePty open_console_pty();

// Returns once a program has the other side open.
void wait_for_console_client(const ConsolePty &pty);

// The console byte to the attached program; dropped when none is attached.
void send_to_console_pty(int master, uint8_t byte);

} // namespace vboard
