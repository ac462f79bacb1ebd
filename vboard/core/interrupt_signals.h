// SIGINT and SIGTERM: a Ctrl-C, or a CI job stopping, interrupts a run, a campaign or the
// reading of a board's console.
#pragma once

#include <csignal>

namespace vboard {

// Both, as a set to block.
sigset_t interrupt_signals();

// Both go to `handler` from now on, without SA_RESTART: a read they interrupt returns
// with EINTR.
void handle_interrupts(void (*handler)(int));

// While one lives, both go to `handler`; then whatever handled them before does again.
class InterruptHandler {
public:
    explicit InterruptHandler(void (*handler)(int));
    ~InterruptHandler();
    InterruptHandler(const InterruptHandler &) = delete;
    InterruptHandler &operator=(const InterruptHandler &) = delete;

private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

} // namespace vboard
