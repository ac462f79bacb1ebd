// Scenario section "rtc".
#include "rtc.h"

#include <cstdio>
#include <ctime>

namespace vboard {

namespace {

using json = nlohmann::json;

// "YYYY-MM-DD hh:mm:ss" as an RTC count (seconds since 1999-12-31 00:00:00); none when the
// text is not such a date.
std::optional<int64_t> seconds_of_date(const std::string &text)
{
    int year, month, day, hour, minute, second, end = 0;
    // %n stores how many characters were read and does not count towards the 6. Comparing it with
    // the length rejects trailing text, as in "2024-03-15 10:00:00Z".
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &end) != 6 ||
        static_cast<size_t>(end) != text.size())
        return std::nullopt;
    // %2d also accepts a sign, so an hour of -1 can get this far. The upper limit of the day
    // depends on the month and is left to the check after timegm.
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 ||
        second < 0)
        return std::nullopt;
    std::tm date{};
    // std::tm counts years from 1900 and months from 0.
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = hour;
    date.tm_min = minute;
    date.tm_sec = second;
    // timegm reads the fields as UTC, so the host's time zone does not shift the count. It also
    // rewrites date in normalised form, which the next check relies on.
    const time_t seconds = timegm(&date);
    // timegm normalises 31 April to 1 May: the day must survive.
    if (date.tm_mday != day)
        return std::nullopt;
    std::tm epoch{};
    epoch.tm_year = 99;
    epoch.tm_mon = 11;
    epoch.tm_mday = 31;
    // Both dates go through timegm, so the difference counts from the RTC's epoch: 2000-01-01
    // 00:00:00 gives 86400. Earlier dates come out negative, for start_count() to reject.
    return static_cast<int64_t>(seconds) - static_cast<int64_t>(timegm(&epoch));
}

uint32_t start_count(const ScenarioReader &r, const nlohmann::json &value, const std::string &key)
{
    // The hyphen tells a date from a count; a string without one goes to r.number() like any other
    // value.
    if (value.is_string() && value.get<std::string>().find('-') != std::string::npos) {
        const std::optional<int64_t> seconds = seconds_of_date(value.get<std::string>());
        // The range check keeps the cast below from wrapping: 4294967296 would become 0. The code
        // after it relies on r.fail() not returning, since it dereferences seconds.
        if (!seconds || *seconds < 0 || *seconds > 0xFFFFFFFF)
            r.fail(key, "must be a count or a date \"YYYY-MM-DD hh:mm:ss\" from 1999-12-31 00:00:00 to "
                        "2136-02-06 06:28:15, not \"" + value.get<std::string>() + "\"");
        return static_cast<uint32_t>(*seconds);
    }
    return static_cast<uint32_t>(r.number(value, key, 0xFFFFFFFF));
}

} // namespace

RtcConfig read_rtc_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key)
{
    RtcConfig c;
    r.object(value, key, {
        {"start", [&](const json &x, const std::string &k) { c.start = start_count(r, x, k); }},
        {"running", [&](const json &x, const std::string &k) { c.running = r.boolean(x, k); }},
        {"crystal_hz",
         [&](const json &x, const std::string &k) {
             c.crystal_hz = static_cast<uint32_t>(r.number(x, k, 100'000'000));
             // Rtc::second_counts() divides by this value, so zero has to be stopped here.
             if (c.crystal_hz == 0)
                 r.fail(k, "must be at least 1: a crystal of 0 Hz is a stopped RTC (\"running\": false)");
         }},
        {"set_time_readback",
         [&](const json &x, const std::string &k) { c.set_time_readback = static_cast<uint32_t>(r.number(x, k, 0xFFFFFFFF)); }},
        {"safety_check",
         [&](const json &x, const std::string &k) {
             // An explicit null means the register is not stuck, so it reads back what was
             // written.
             if (x.is_null())
                 c.safety_check.reset();
             else
                 c.safety_check = static_cast<uint32_t>(r.number(x, k, 0xFFFFFFFF));
         }},
    });
    return c;
}

} // namespace vboard
