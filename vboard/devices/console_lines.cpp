// Console line splitter.
#include "console_lines.h"

namespace vboard {

void ConsoleLines::feed(uint8_t byte)
{
    ++bytes_fed_;
    if (byte == '\r')
        return;
    if (byte != '\n') {
        line_.push_back(static_cast<char>(byte));
        return;
    }
    ++lines_fed_;
    const std::string line = std::move(line_);
    // A moved-from string holds unspecified content, so it is emptied explicitly before any reader
    // can look at partial().
    line_.clear();
    for (auto &reader : readers_)
        reader(line);
}

} // namespace vboard
