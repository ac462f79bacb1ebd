// The progress line of a long run.
#include "progress_line.h"

#include "board.h"

#include <chrono>
#include <cstdio>

namespace vboard {

namespace {
constexpr auto kFirstAfter = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
} // namespace

ProgressLine::ProgressLine(Board &board, bool console_on_terminal)
    : board_(board), console_on_terminal_(console_on_terminal)
{
    // Set before the thread starts, so its first request already finds the hook.
    board_.pacer().set_due_hook([this] { draw(); });
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        auto next = std::chrono::steady_clock::now() + kFirstAfter;
        // wait_until gives false when the deadline passes, which asks for a redraw, and true once
        // ending_ is set, which ends the thread.
        while (!wake_.wait_until(lock, next, [this] { return ending_; })) {
            board_.pacer().make_due();
            // Stepping from the last deadline and not from now keeps the pace even: 1.00, 1.25,
            // 1.50 s.
            next += kRedrawEvery;
        }
    });
}

ProgressLine::~ProgressLine()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the thread cannot miss the wake-up between testing ending_ and
        // going to sleep.
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
    // After the join nothing here asks for a redraw; the hook is replaced because it holds `this`.
    board_.pacer().set_due_hook([] {});
    erase();
}

void ProgressLine::before_console_byte(unsigned char byte)
{
    erase();
    at_line_start_ = byte == '\n' || byte == '\r';
}

void ProgressLine::draw()
{
    if (console_on_terminal_ && !at_line_start_)
        return; // a prompt the operator reads stays whole
    const TestRecord *test = board_.sc().running_test();
    const std::string what = test ? test->name + " test running, " : std::string("no test running, ");
    char line[256];
    std::snprintf(line, sizeof line, "\rtqb710-sim: %s%.3f s virtual%s, %zu console lines\033[K", what.c_str(),
                  test ? board_.sc().running_test_s() : board_.clock().seconds(), test ? "" : " since power-on",
                  board_.console_lines().lines_fed());
    std::fputs(line, stderr);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::erase()
{
    // Without this test each console byte would wipe the line the console itself is writing.
    if (!shown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

} // namespace vboard
