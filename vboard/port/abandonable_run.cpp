// Abandoning the native firmware run with a signal and a jump.
#include "abandonable_run.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <stdexcept>

namespace vboard::port {

namespace {

constexpr int kAbandonSignal = SIGUSR2;

sigjmp_buf g_return_point;
std::atomic<bool> g_armed = false; // a run is under way and may be abandoned
pthread_t g_runner;

void on_abandon_signal(int)
{
    // Only the lock-free flag and the jump: both safe in a signal handler.
    if (g_armed.exchange(false))
        siglongjmp(g_return_point, 1);
}

void install_handler()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = on_abandon_signal;
        sigemptyset(&action.sa_mask);
        if (sigaction(kAbandonSignal, &action, nullptr) != 0)
            throw std::runtime_error("cannot install the handler that abandons a stalled run");
        return true;
    }();
    (void)installed;
}

} // namespace

bool run_abandonable(const std::function<void()> &body)
{
    install_handler();
    g_runner = pthread_self();
    if (sigsetjmp(g_return_point, 1) != 0)
        return false;
    g_armed = true;
    try {
        body();
    } catch (...) {
        g_armed = false;
        throw;
    }
    g_armed = false;
    return true;
}

void abandon_run()
{
    if (g_armed)
        pthread_kill(g_runner, kAbandonSignal);
}

} // namespace vboard::port
