// End of a forked child.
#include "run/child_exit.h"

#include <cstdio>
#include <unistd.h>

// The coverage runtime's dump of its counters; linked only into a coverage build.
extern "C" void __gcov_dump(void) __attribute__((weak));

namespace vboard {

void exit_child(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (__gcov_dump != nullptr)
        __gcov_dump();
    _exit(code);
}

void exit_child_after_writing(int fd, const std::string &text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            exit_child(2);
        done += static_cast<size_t>(n);
    }
    exit_child(0);
}

} // namespace vboard
