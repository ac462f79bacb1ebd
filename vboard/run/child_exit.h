// The end of a forked child process (a run, a test body): _exit, so that nothing of the
// parent's (atexit handlers, stdio buffers it inherited) runs twice.
#pragma once

#include <string>

namespace vboard {

// Flushes standard output and error, writes the coverage counters when the program is
// built for coverage (`make coverage`; they are written at exit, which _exit skips), and
// ends the process with `code`.
[[noreturn]] void exit_child(int code);

// Writes all of `text` to `fd` (the pipe back to the parent), then exit_child(0); exit
// status 2 when the parent stopped reading.
[[noreturn]] void exit_child_after_writing(int fd, const std::string &text);

} // namespace vboard
