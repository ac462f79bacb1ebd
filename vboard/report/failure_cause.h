// The cause of a failed test: the lines in which the firmware reported the step that
// failed, found by the firmware's own table of failure lines (src/failure_lines.h), which
// the PC build compiles from the same sources. Never guessed from words like "fail": an
// information line such as "Button press timeout = 60 secs" holds them too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vboard {

struct FailureCause {
    static constexpr size_t kShown = 3;
    std::vector<std::string> lines; // the first kShown failure lines, tidied
    size_t more = 0;                // failure lines past those

    bool empty() const { return lines.empty(); }
    // "line; line; line; +N more", or "" when there is none.
    std::string text() const;
};

// The failure lines that `test_name`'s part of the console holds, in order.
FailureCause failure_cause(std::string_view console, std::string_view test_name);

// Whether a tidied console line is one of the lines in which `test_name` reports a failed
// step.
bool is_failure_line(std::string_view line, std::string_view test_name);

// What a failure line reports, whatever values it carries: the tidied line with the text of
// each numeric conversion of the firmware's format shown as "…" (names, from %s, stay), so
// that the lines of one step group together in a campaign's table ("TEST1 - ERROR #…:
// Address = 0x…, ..."; "CLK95211_OUT0_SYSCLK2 = ….… failed"). A line that is none of
// `test_name`'s failure lines comes back tidied.
std::string failure_step(std::string_view line, std::string_view test_name);

// A console line as one line of a table: carriage returns gone, tabs and runs of spaces
// one space, no space at either end.
std::string tidy_line(std::string_view line);

} // namespace vboard
