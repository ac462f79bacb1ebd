// The console lines of a board with the virtual time at which each was ended, for tests
// that check when the firmware said something.
#pragma once

#include "board/board.h"

#include <string>
#include <string_view>
#include <vector>

struct TimedConsole {
    struct Line {
        double virtual_s;
        std::string text;
    };

    explicit TimedConsole(vboard::Board &board)
    {
        board.console_lines().subscribe(
            [this, &board](std::string_view text) { lines.push_back(Line{board.clock().seconds(), std::string(text)}); });
    }

    // Times of the lines that read exactly `text`, in order.
    std::vector<double> times_of(const std::string &text) const
    {
        std::vector<double> times;
        for (const Line &line : lines) {
            if (line.text == text)
                times.push_back(line.virtual_s);
        }
        return times;
    }

    std::vector<Line> lines;
};
