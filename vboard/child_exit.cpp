// End of a forked child.
#include "child_exit.h"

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

} // namespace vboard
