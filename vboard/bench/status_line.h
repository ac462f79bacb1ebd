// The one line on standard error that says how far a long job has come: a run's progress
// (progress_line.h) and a campaign's. On a terminal it is redrawn in place. Off one (a CI
// log) every showing is a plain line of its own, at most one per kPlainEvery: a log keeps
// every line, and carriage returns and erase codes there would make one endless line.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vboard {

class StatusLine {
public:
    static constexpr std::chrono::seconds kPlainEvery{10};

    StatusLine(); // in place when standard error is a terminal, plain lines otherwise

    bool on_terminal() const { return on_terminal_; }
    // `text`, one line without its line feed: drawn over the last on a terminal; off one,
    // printed unless the last line was printed less than kPlainEvery ago.
    void show(const std::string &text);
    // Takes a line drawn in place off the terminal, before other output goes there. Off a
    // terminal there is nothing to take: each line is finished.
    void erase();

private:
    bool on_terminal_;
    bool drawn_ = false;
    std::optional<std::chrono::steady_clock::time_point> last_plain_;
};

} // namespace vboard
