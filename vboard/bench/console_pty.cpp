// The console on a pseudo-terminal.
#include "bench/console_pty.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace vboard {

namespace {

// The master side reports a hang-up while no program has the other side open.
bool client_attached(int master)
{
    pollfd p{master, POLLOUT, 0};
    return ::poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
}

} // namespace

ConsolePty open_console_pty()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
    ConsolePty pty{master, ::ptsname(master)};
    // Opened and closed once, so the master sees "nobody attached" until a program comes,
    // and left raw, so even a plain `cat` gets the bytes as the board sent them.
    const int slave = ::open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        throw std::runtime_error(pty.path + ": " + std::strerror(errno));
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::close(slave);
    return pty;
}

void wait_for_console_client(const ConsolePty &pty)
{
    while (!client_attached(pty.master))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void send_to_console_pty(int master, uint8_t byte)
{
    if (!client_attached(master))
        return;
    while (::write(master, &byte, 1) < 0 && errno == EINTR) {
    }
}

} // namespace vboard
