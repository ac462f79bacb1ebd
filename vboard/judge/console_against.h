// --against: a board's console held against the approved transcript of the scenario it
// should match (scenarios/NAME.transcript beside scenarios/NAME.json), line by line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vboard::cli {

// The approved console lines of the scenario file `scenario_path`, escaped as the
// transcript keeps them. UsageError naming the file when it has no transcript.
struct ApprovedConsole {
    std::string transcript_path;
    std::vector<std::string> lines;
};
ApprovedConsole approved_console_of(const std::string &scenario_path);

// The first difference between the board's `console` and the approved lines, as a few lines
// of text, or none when they agree. Carriage returns are not compared (a capture adds them),
// nor blank lines at the end; the comparison starts at the approved console's first line
// with text, so what a boot loader printed before the firmware does not count.
std::optional<std::string> first_console_difference(const std::string &console, const ApprovedConsole &approved);

} // namespace vboard::cli
