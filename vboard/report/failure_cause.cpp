// Failure lines by the firmware's own formats.
#include "report/failure_cause.h"

#include "failure_lines.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vboard {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A failure line's format as a pattern of one console line: the first line of the format
// that says something (a format may start with "\r\n\t\t" or run over several lines), with
// its white space left out, as it is left out of the line it is held against.
std::string line_pattern(std::string_view format)
{
    size_t start = 0;
    while (start < format.size()) {
        size_t end = format.find('\n', start);
        if (end == std::string_view::npos)
            end = format.size();
        std::string pattern;
        for (size_t i = start; i < end; ++i) {
            if (!is_space(format[i]))
                pattern.push_back(format[i]);
        }
        if (!pattern.empty())
            return pattern;
        start = end + 1;
    }
    return {};
}

// Length of the printf conversion at `p` ("%-24s", "%09d", "%08lx"), or 0 when `p` holds
// no conversion.
size_t conversion_length(std::string_view p)
{
    if (p.size() < 2 || p[0] != '%')
        return 0;
    size_t i = 1;
    while (i < p.size() && (std::strchr("-+ #0", p[i]) || std::isdigit(static_cast<unsigned char>(p[i])) || p[i] == '.'))
        ++i;
    while (i < p.size() && (p[i] == 'l' || p[i] == 'h' || p[i] == 'z'))
        ++i;
    return i < p.size() && std::strchr("diuxXcsp", p[i]) ? i + 1 : 0;
}

// Whether `text` (without white space) is what the pattern prints: literal characters
// match themselves, a conversion one or more characters.
bool matches(std::string_view pattern, std::string_view text)
{
    if (pattern.empty())
        return text.empty();
    if (const size_t n = conversion_length(pattern)) {
        for (size_t taken = 1; taken <= text.size(); ++taken) {
            if (matches(pattern.substr(n), text.substr(taken)))
                return true;
        }
        return false;
    }
    if (pattern.size() >= 2 && pattern[0] == '%' && pattern[1] == '%')
        pattern.remove_prefix(1);
    return !text.empty() && text[0] == pattern[0] && matches(pattern.substr(1), text.substr(1));
}

// A conversion's text in a matched line: [begin, end) of the line without white space.
struct Capture {
    size_t begin, end;
    bool numeric; // d, i, u, x, X, p: a value; s, c: a name
};

// matches(), noting where each conversion's text lies; `at` is the offset of `text` in the
// whole line.
bool matches_capturing(std::string_view pattern, std::string_view text, size_t at, std::vector<Capture> &captures)
{
    if (pattern.empty())
        return text.empty();
    if (const size_t n = conversion_length(pattern)) {
        const bool numeric = !std::strchr("sc", pattern[n - 1]);
        for (size_t taken = 1; taken <= text.size(); ++taken) {
            captures.push_back(Capture{at, at + taken, numeric});
            if (matches_capturing(pattern.substr(n), text.substr(taken), at + taken, captures))
                return true;
            captures.pop_back();
        }
        return false;
    }
    if (pattern.size() >= 2 && pattern[0] == '%' && pattern[1] == '%')
        pattern.remove_prefix(1);
    return !text.empty() && text[0] == pattern[0] &&
           matches_capturing(pattern.substr(1), text.substr(1), at + 1, captures);
}

struct TestPatterns {
    std::string_view test;
    std::vector<std::string> patterns;
};

const std::vector<std::string> &patterns_of(std::string_view test_name)
{
    static const std::vector<TestPatterns> table = [] {
        std::vector<TestPatterns> t;
        for (const TestFailureLine &entry : TestFailureLines) {
            const std::string_view test = entry.test ? entry.test : "";
            auto it = std::find_if(t.begin(), t.end(), [&](const TestPatterns &p) { return p.test == test; });
            if (it == t.end())
                it = t.insert(t.end(), TestPatterns{test, {}});
            it->patterns.push_back(line_pattern(entry.format));
        }
        // The lines that any test may print go to every test's list.
        const auto any = std::find_if(t.begin(), t.end(), [](const TestPatterns &p) { return p.test.empty(); });
        if (any != t.end()) {
            for (TestPatterns &p : t) {
                if (!p.test.empty())
                    p.patterns.insert(p.patterns.end(), any->patterns.begin(), any->patterns.end());
            }
        }
        return t;
    }();
    const auto it = std::find_if(table.begin(), table.end(), [&](const TestPatterns &p) { return p.test == test_name; });
    if (it != table.end())
        return it->patterns;
    const auto any = std::find_if(table.begin(), table.end(), [](const TestPatterns &p) { return p.test.empty(); });
    static const std::vector<std::string> none;
    return any != table.end() ? any->patterns : none;
}

} // namespace

std::string tidy_line(std::string_view line)
{
    std::string out;
    for (const char c : line) {
        if (c == '\r')
            continue;
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
            continue;
        }
        out.push_back(c);
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

bool is_failure_line(std::string_view line, std::string_view test_name)
{
    std::string text;
    for (const char c : line) {
        if (!is_space(c) && c != '\n')
            text.push_back(c);
    }
    if (text.empty())
        return false;
    const std::vector<std::string> &patterns = patterns_of(test_name);
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string &p) { return matches(p, text); });
}

std::string failure_step(std::string_view line, std::string_view test_name)
{
    const std::string tidy = tidy_line(line);
    // The tidied line without its spaces, and where each of its characters lies in `tidy`.
    std::string text;
    std::vector<size_t> position;
    for (size_t i = 0; i < tidy.size(); ++i) {
        if (tidy[i] != ' ' && tidy[i] != '\n') {
            text.push_back(tidy[i]);
            position.push_back(i);
        }
    }
    if (text.empty())
        return tidy;
    for (const std::string &pattern : patterns_of(test_name)) {
        std::vector<Capture> captures;
        if (!matches_capturing(pattern, text, 0, captures))
            continue;
        std::string out;
        size_t from = 0;
        for (const Capture &c : captures) {
            if (!c.numeric)
                continue;
            const size_t begin = position[c.begin], end = position[c.end - 1] + 1;
            out += tidy.substr(from, begin - from) + "\u2026";
            from = end;
        }
        return out + tidy.substr(from);
    }
    return tidy;
}

FailureCause failure_cause(std::string_view console, std::string_view test_name)
{
    FailureCause cause;
    size_t start = 0;
    while (start < console.size()) {
        size_t end = console.find('\n', start);
        if (end == std::string_view::npos)
            end = console.size();
        const std::string_view line = console.substr(start, end - start);
        start = end + 1;
        if (!is_failure_line(line, test_name))
            continue;
        if (cause.lines.size() < FailureCause::kShown)
            cause.lines.push_back(tidy_line(line));
        else
            ++cause.more;
    }
    return cause;
}

std::string FailureCause::text() const
{
    std::string out;
    for (const std::string &line : lines)
        out += (out.empty() ? "" : "; ") + line;
    if (more > 0)
        out += "; +" + std::to_string(more) + " more";
    return out;
}

} // namespace vboard
