// The handlers of SIGINT and SIGTERM, set and put back.
#include "interrupt_signals.h"

namespace vboard {

namespace {

void set_handler(void (*handler)(int), struct sigaction *old_int, struct sigaction *old_term)
{
    // The braces zero sa_flags, so SA_RESTART stays unset.
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, old_int);
    ::sigaction(SIGTERM, &action, old_term);
}

} // namespace

sigset_t interrupt_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void handle_interrupts(void (*handler)(int)) { set_handler(handler, nullptr, nullptr); }

// The whole former actions are kept, flags and masks included, for the destructor to put back.
// Nested objects must therefore end in reverse order, or a handler whose object is gone comes
// back.
InterruptHandler::InterruptHandler(void (*handler)(int)) { set_handler(handler, &old_int_, &old_term_); }

InterruptHandler::~InterruptHandler()
{
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGTERM, &old_term_, nullptr);
}

} // namespace vboard
