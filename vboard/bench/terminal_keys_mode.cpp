// The operator's terminal set up and put back.
#include "bench/terminal_keys_mode.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vboard::terminal {

namespace {

// Saved by the caller before the run is forked, so the run's process has its copy too.
termios g_saved{};
bool g_entered = false;

} // namespace

Size size()
{
    winsize w{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) != 0)
        return {};
    return {w.ws_row, w.ws_col};
}

bool enter_key_mode()
{
    if (::tcgetattr(STDIN_FILENO, &g_saved) != 0)
        return false;
    termios keys = g_saved;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO); // ISIG stays: Ctrl-C is SIGINT
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &keys);
    g_entered = true;
    return true;
}

void restore()
{
    if (!g_entered)
        return;
    // The line discipline first, then the screen, so that whoever sees the screen put back
    // finds the terminal's modes back too. Save the cursor, scroll region over the whole
    // screen (which homes the cursor), cursor back, cursor visible.
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    static constexpr char kReset[] = "\0337\033[r\0338\033[?25h";
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
}

} // namespace vboard::terminal
