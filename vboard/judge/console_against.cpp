// Comparing a board's console with an approved transcript.
#include "judge/console_against.h"

#include "input/usage_error.h"
#include "report/transcript.h"

#include <fstream>

namespace vboard::cli {

namespace {

// An escaped line without its carriage returns ("\r" tokens; "\\r" is a backslash and an r).
std::string without_returns(const std::string &escaped)
{
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        // Escapes are taken two characters at a time, so the second backslash of "\\r" is never
        // read as the start of "\r": `a\\r\r\n` becomes `a\\r\n`. A lone backslash at the end of
        // the line is copied as it is.
        if (escaped[i] == '\\' && i + 1 < escaped.size()) {
            if (escaped[i + 1] != 'r')
                out += escaped.substr(i, 2);
            ++i;
            continue;
        }
        out.push_back(escaped[i]);
    }
    return out;
}

bool blank(const std::string &line) { return line.empty() || line == "\\n"; }

// Returns go first, so that a last line holding only "\r\n" has become "\n" and counts as blank.
// Blank lines elsewhere stay and are compared.
std::vector<std::string> compared(const std::vector<std::string> &escaped)
{
    std::vector<std::string> lines;
    for (const std::string &line : escaped)
        lines.push_back(without_returns(line));
    while (!lines.empty() && blank(lines.back()))
        lines.pop_back();
    return lines;
}

} // namespace

ApprovedConsole approved_console_of(const std::string &scenario_path)
{
    // Only an ending ".json" is replaced: "a.json" gives "a.transcript", but "a.json.bak" gives
    // "a.json.bak.transcript".
    const size_t dot = scenario_path.rfind(".json");
    const std::string path =
        (dot != std::string::npos && dot + 5 == scenario_path.size() ? scenario_path.substr(0, dot) : scenario_path) +
        ".transcript";
    std::ifstream in(path);
    if (!in)
        throw UsageError("--against " + scenario_path + ": no approved transcript " + path);
    ApprovedConsole approved{path, {}};
    std::string line;
    bool in_console = false;
    // Lines before "console:" are skipped, and the first later line without the "| " prefix ends
    // the block. An empty console line therefore needs its prefix, space included.
    while (std::getline(in, line)) {
        if (line == "console:")
            in_console = true;
        else if (in_console && line.rfind("| ", 0) == 0)
            approved.lines.push_back(line.substr(2));
        else if (in_console)
            break;
    }
    if (!in_console)
        throw UsageError("--against " + scenario_path + ": " + path + " holds no console");
    return approved;
}

std::optional<std::string> first_console_difference(const std::string &console, const ApprovedConsole &approved)
{
    std::vector<std::string> want = compared(approved.lines);
    const std::vector<std::string> got = compared(escaped_console_lines(console));
    // `w` and `g` stay indexes into the whole lists, so the line numbers reported below count the
    // skipped lines too.
    size_t w = 0;
    while (w < want.size() && blank(want[w]))
        ++w;
    // The first board line equal to the approved one is the anchor, even if the same text comes
    // again later. With no approved text left, this runs to the end and `g` returns to 0, so any
    // board line left is a difference.
    size_t g = 0;
    while (g < got.size() && (w == want.size() || got[g] != want[w]))
        ++g;
    if (g == got.size())
        g = 0; // the first line never came: the difference shows at the start
    // Both sides advance together and never realign: after one missing line, the next pair already
    // differs. Going on until both have ended also catches a board that stops early or prints more
    // than was approved.
    for (; w < want.size() || g < got.size(); ++w, ++g) {
        const bool have_want = w < want.size();
        const bool have_got = g < got.size();
        if (have_want && have_got && want[w] == got[g])
            continue;
        std::string text = "the console differs from " + approved.transcript_path + " at its console line " +
                           std::to_string(w + 1) + " (the board's line " + std::to_string(g + 1) + "):\n";
        text += "  approved: " + (have_want ? want[w] : std::string("(nothing: the approved console has ended)")) + "\n";
        text += "  board:    " + (have_got ? got[g] : std::string("(nothing: the board's console has ended)")) + "\n";
        return text;
    }
    return std::nullopt;
}

} // namespace vboard::cli
