// The stamps serial capture programs put before each line of a console (terminal programs,
// `ts`, grabserial, the kernel log's form, ISO date-times, or a form given as a regular
// expression), recognised line by line and taken off before the console is judged, with the
// time each gives.
#pragma once

#include "judge/console_judge.h"

#include <optional>
#include <regex>
#include <string>
#include <string_view>

namespace vboard {

// A stamp at a line's start: how many bytes it takes, and the time it gives in seconds on
// its own clock (a stamp without a time gives none).
struct LineStamp {
    size_t length = 0;
    std::optional<double> time_s;
};

class LineStamps {
public:
    // The known forms only.
    LineStamps() = default;
    // `extra`, tried before the known forms: an ECMAScript regular expression matched at the
    // line's start, whose capture group 1, when it took part, is a time in seconds.
    // UsageError naming --line-prefix when it is not a regular expression.
    explicit LineStamps(const std::string &extra);

    // The stamp `line` starts with, or none.
    std::optional<LineStamp> at_start(std::string_view line) const;

private:
    std::optional<std::regex> extra_;
};

// `console` without the stamps at its lines' starts. When it came without arrival times (a
// log) and its stamps give times, each byte gets its line's stamp time in seconds from the
// first stamp (an unstamped line: the stamp before it), and `stamp_times` is set.
struct Unstamped {
    CapturedConsole console;
    bool stamp_times = false;
};
Unstamped without_stamps(const CapturedConsole &console, const LineStamps &stamps);

} // namespace vboard
