// The progress line of a long run.
#include "bench/progress_line.h"

#include "board/board.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace vboard {

namespace {
constexpr auto kFirstAfter = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
} // namespace

// On a terminal the console shows beside the line only when it goes to a terminal too. Off
// one it always may: a CI runner folds standard output and error into one log, whatever
// files they are here.
ProgressLine::ProgressLine(Board &board, bool console_echoed)
    : board_(board), console_beside_(console_echoed && (!status_.on_terminal() || ::isatty(STDOUT_FILENO)))
{
    board_.pacer().set_due_hook([this] { draw(); });
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        auto next = std::chrono::steady_clock::now() + kFirstAfter;
        while (!wake_.wait_until(lock, next, [this] { return ending_; })) {
            board_.pacer().make_due();
            next += kRedrawEvery;
        }
    });
}

ProgressLine::~ProgressLine()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
    board_.pacer().set_due_hook([] {});
    status_.erase();
}

void ProgressLine::before_console_byte(unsigned char byte)
{
    status_.erase();
    // Off a terminal only a line feed starts a line: standard output is flushed at it, and a
    // log viewer takes a line after a bare carriage return for one that overwrites it.
    at_line_start_ = byte == '\n' || (byte == '\r' && status_.on_terminal());
}

void ProgressLine::draw()
{
    if (console_beside_ && !at_line_start_)
        return; // a prompt the operator reads stays whole
    const TestRecord *test = board_.sc().running_test();
    const std::string what = test ? test->name + " test running, " : std::string("no test running, ");
    char line[256];
    std::snprintf(line, sizeof line, "tqb710-sim: %s%.3f s virtual%s, %zu console lines", what.c_str(),
                  test ? board_.sc().running_test_s() : board_.clock().seconds(), test ? "" : " since power-on",
                  board_.console_lines().lines_fed());
    status_.show(line);
}

} // namespace vboard
