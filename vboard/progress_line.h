// A sign of life for long runs: one line on standard error, redrawn in place four times a
// second once a run has taken a second of wall time, saying which test runs, its virtual
// seconds and how many console lines have come; erased at the end, before the summary.
//
// A thread of its own asks for each redraw; the drawing happens on the firmware's thread at
// its next access (Pacer::make_due), where the models may be read and where the console is
// echoed too, so the two never interleave. While the console's echo shares the terminal,
// the line is drawn only where the console stands at a line's start, and erased before the
// console's next byte.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vboard {

class Board;

class ProgressLine {
public:
    // `console_on_terminal`: the console is echoed to the terminal standard error shows.
    ProgressLine(Board &board, bool console_on_terminal);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // On the firmware's thread, before a console byte is echoed.
    void before_console_byte(unsigned char byte);

private:
    void draw();
    void erase();

    Board &board_;
    bool console_on_terminal_;
    bool at_line_start_ = true;
    bool shown_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace vboard
