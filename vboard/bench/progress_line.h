// A sign of life for long runs, once a run has taken a second of wall time: which test
// runs, its virtual seconds and how many console lines have come. On a terminal one line on
// standard error, redrawn in place four times a second and erased at the end, before the
// summary; off one (a CI log) a plain line at most every 10 s (status_line.h).
//
// A thread of its own asks for each redraw; the drawing happens on the firmware's thread at
// its next access (Pacer::make_due), where the models may be read and where the console is
// echoed too, so the two never interleave. While the console's echo may show beside it, the
// line is drawn only where the console stands at a line's start (on a terminal erased
// before the console's next byte), so no console line is ever cut in two.
#pragma once

#include "bench/status_line.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vboard {

class Board;

class ProgressLine {
public:
    // `console_echoed`: the console goes to standard output as the firmware writes it.
    ProgressLine(Board &board, bool console_echoed);
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // On the firmware's thread, before a console byte is echoed.
    void before_console_byte(unsigned char byte);

private:
    void draw();

    Board &board_;
    StatusLine status_;
    bool console_beside_;
    bool at_line_start_ = true;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace vboard
