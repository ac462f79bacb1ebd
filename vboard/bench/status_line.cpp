// A progress line on standard error, in place on a terminal, throttled plain lines off one.
#include "bench/status_line.h"

#include <cstdio>
#include <unistd.h>

namespace vboard {

StatusLine::StatusLine() : on_terminal_(::isatty(STDERR_FILENO) != 0) {}

void StatusLine::show(const std::string &text)
{
    if (on_terminal_) {
        std::fprintf(stderr, "\r%s\033[K", text.c_str());
        drawn_ = true;
    } else {
        const auto now = std::chrono::steady_clock::now();
        if (last_plain_ && now - *last_plain_ < kPlainEvery)
            return;
        last_plain_ = now;
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::fflush(stderr);
}

void StatusLine::erase()
{
    if (!drawn_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

} // namespace vboard
