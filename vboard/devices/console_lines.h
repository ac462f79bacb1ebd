// Splits the console's byte stream into lines for the parties that read it (the system
// controller, the operator). A line ends at a line feed; carriage returns are dropped.
// Also the one rule for when a console line happened, kept by everyone who times lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vboard {

// A console line's time is that of its first byte other than a carriage return: the
// firmware opens many lines with one, sometimes long before their text (a failure line after
// a wait), and the time a reader wants is the text's. An empty line's time is its line
// feed's. Fed every byte, says which one a line takes its time from.
class LineTimer {
public:
    static bool timed(uint8_t byte) { return byte != '\r'; }

    bool opens_line(uint8_t byte)
    {
        const bool opens = waiting_ && timed(byte);
        if (opens)
            waiting_ = false;
        if (byte == '\n')
            waiting_ = true;
        return opens;
    }

private:
    bool waiting_ = true; // for the byte the current line takes its time from
};

class ConsoleLines {
public:
    using Reader = std::function<void(std::string_view line)>;

    void subscribe(Reader reader) { readers_.push_back(std::move(reader)); }
    void feed(uint8_t byte);
    // The line being written, not yet ended (a prompt waiting for an answer).
    const std::string &partial() const { return line_; }
    // Bytes fed so far, carriage returns included: where the console stands.
    size_t bytes_fed() const { return bytes_fed_; }
    // Lines ended so far.
    size_t lines_fed() const { return lines_fed_; }

private:
    size_t bytes_fed_ = 0;
    size_t lines_fed_ = 0;
    std::string line_;
    std::vector<Reader> readers_;
};

} // namespace vboard
