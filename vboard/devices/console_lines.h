// Splits the console's byte stream into lines for the parties that read it (the system
// controller, the operator). A line ends at a line feed; carriage returns are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vboard {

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
