// The end of a forked child process (a run, a test body): _exit, so that nothing of the
// parent's (atexit handlers, stdio buffers it inherited) runs twice.
#pragma once

namespace vboard {

// Flushes standard output and error, writes the coverage counters when the program is
// built for coverage (`make coverage`; they are written at exit, which _exit skips), and
// ends the process with `code`.
[[noreturn]] void exit_child(int code);

} // namespace vboard
