// Recognising capture stamps at the start of a console's lines.
#include "judge/line_stamps.h"

#include "input/usage_error.h"

#include <cstdlib>
#include <ctime>

namespace vboard {

namespace {

using Match = std::match_results<std::string_view::const_iterator>;

double number(const Match &m, size_t group) { return std::strtod(m.str(group).c_str(), nullptr); }

// Seconds of a clock reading "HH:MM:SS.fff" in groups `hour`, `hour` + 1 and `hour` + 2.
double clock_s(const Match &m, size_t hour) { return number(m, hour) * 3600 + number(m, hour + 1) * 60 + number(m, hour + 2); }

// The day of the year (from 0) of a month named as `ts` names it and a day, in a year
// without 29 February: `ts` leaves the year out.
double day_of_year(const std::string &month, double day)
{
    static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    for (size_t i = 0; i < 12; ++i) {
        if (month == kMonths[i])
            return kDaysBefore[i] + day - 1;
    }
    return 0;
}

// An ISO 8601 date-time: seconds since 1970 in UTC, its zone offset taken off.
double iso_s(const Match &m)
{
    std::tm date{};
    date.tm_year = static_cast<int>(number(m, 1)) - 1900;
    date.tm_mon = static_cast<int>(number(m, 2)) - 1;
    date.tm_mday = static_cast<int>(number(m, 3));
    double s = static_cast<double>(timegm(&date)) + clock_s(m, 4);
    const std::string zone = m.str(7);
    if (zone.size() > 1) { // "+01:00", "-0500"
        const double offset = std::atof(zone.substr(1, 2).c_str()) * 3600 + std::atof(zone.substr(zone.size() - 2).c_str()) * 60;
        s -= zone[0] == '+' ? offset : -offset;
    }
    return s;
}

struct KnownForm {
    std::regex pattern;
    double (*time_s)(const Match &m);
};

// A stamp ends in a space, or at the end of its line (an empty line stamped, its space trimmed).
#define STAMP_END "(?: |(?=[\\r\\n]|$))"
#define CLOCK "(\\d{2}):(\\d{2}):(\\d{2}(?:\\.\\d+)?)"

const std::vector<KnownForm> &known_forms()
{
    static const std::vector<KnownForm> forms = {
        // Terminal programs: "[12:00:01.123] ".
        {std::regex("\\[" CLOCK "\\]" STAMP_END), [](const Match &m) { return clock_s(m, 1); }},
        // ts's default: "Dec 18 12:00:01 ".
        {std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ([ \\d]?\\d) " CLOCK STAMP_END),
         [](const Match &m) { return day_of_year(m.str(1), number(m, 2)) * 86400 + clock_s(m, 3); }},
        // grabserial: "[   0.012300 0.012300] ", the time since the start and since the last line.
        {std::regex("\\[ *(\\d+\\.\\d+) +\\d+\\.\\d+\\]" STAMP_END), [](const Match &m) { return number(m, 1); }},
        // Seconds since a start, as the kernel log gives them: "[    1.234567] ".
        {std::regex("\\[ *(\\d+\\.\\d+)\\]" STAMP_END), [](const Match &m) { return number(m, 1); }},
        // ISO 8601: "2026-12-18T12:00:01.123Z ", "2026-12-18 12:00:01.123 ".
        {std::regex("(\\d{4})-(\\d{2})-(\\d{2})[T ]" CLOCK "(Z|[+-]\\d{2}:?\\d{2})?" STAMP_END), iso_s},
    };
    return forms;
}

#undef CLOCK
#undef STAMP_END

bool match_at_start(std::string_view line, const std::regex &pattern, Match &m)
{
    return std::regex_search(line.begin(), line.end(), m, pattern, std::regex_constants::match_continuous) &&
           m.length(0) > 0;
}

} // namespace

LineStamps::LineStamps(const std::string &extra)
{
    try {
        extra_.emplace(extra, std::regex::ECMAScript);
    } catch (const std::regex_error &error) {
        throw UsageError("--line-prefix " + extra + ": not a regular expression (" + error.what() + ")");
    }
}

std::optional<LineStamp> LineStamps::at_start(std::string_view line) const
{
    Match m;
    if (extra_ && match_at_start(line, *extra_, m)) {
        LineStamp stamp{static_cast<size_t>(m.length(0)), std::nullopt};
        if (m.size() > 1 && m[1].matched) {
            const std::string text = m.str(1);
            char *end = nullptr;
            const double s = std::strtod(text.c_str(), &end);
            if (!text.empty() && *end == '\0')
                stamp.time_s = s;
        }
        return stamp;
    }
    for (const KnownForm &form : known_forms()) {
        if (match_at_start(line, form.pattern, m))
            return LineStamp{static_cast<size_t>(m.length(0)), form.time_s(m)};
    }
    return std::nullopt;
}

Unstamped without_stamps(const CapturedConsole &console, const LineStamps &stamps)
{
    Unstamped out{CapturedConsole{console.source, {}, {}}, false};
    const bool arrival = !console.arrival_s.empty();
    std::vector<std::pair<size_t, std::optional<double>>> line_times; // bytes kept, stamp time
    std::optional<double> first;
    size_t at = 0;
    while (at < console.bytes.size()) {
        const size_t feed = console.bytes.find('\n', at);
        const size_t end = feed == std::string::npos ? console.bytes.size() : feed + 1;
        const std::string_view line = std::string_view(console.bytes).substr(at, end - at);
        const std::optional<LineStamp> stamp = stamps.at_start(line);
        const size_t skip = stamp ? stamp->length : 0;
        out.console.bytes.append(line.substr(skip));
        if (arrival)
            out.console.arrival_s.insert(out.console.arrival_s.end(), console.arrival_s.begin() + at + skip,
                                         console.arrival_s.begin() + end);
        const std::optional<double> time = stamp ? stamp->time_s : std::nullopt;
        if (time && !first)
            first = time;
        line_times.emplace_back(end - at - skip, time);
        at = end;
    }
    if (arrival || !first)
        return out;
    out.stamp_times = true;
    double last = 0;
    for (const auto &[bytes, time] : line_times) {
        if (time)
            last = *time - *first;
        out.console.arrival_s.insert(out.console.arrival_s.end(), bytes, last);
    }
    return out;
}

} // namespace vboard
