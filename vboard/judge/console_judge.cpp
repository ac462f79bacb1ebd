// Judging a board's console by the firmware's own banners and result lines.
#include "judge/console_judge.h"

#include "devices/console_lines.h"
#include "devices/sc_agent.h"
#include "judge/line_stamps.h"

#include <optional>
#include <string_view>

namespace vboard {

namespace {

// What the executive prints around a run and each test (src/main.cpp): an optional start-up
// error, a line of stars, then "**   NAME - Board Test   **"; per test a banner
// "**   NAME - Clocks Test   **" and a result line "Clocks Test PASSED!!".
constexpr std::string_view kNameError = "Error getting board name from SC";
constexpr std::string_view kBoardTitle = "Board Test";

struct Line {
    size_t begin = 0; // byte offsets in the cleaned console; end after its line feed
    size_t end = 0;
    std::string text; // without carriage returns, spaces and tabs trimmed
};

// The bytes the firmware prints: printable ASCII, tab, carriage return, line feed.
bool firmware_byte(unsigned char b) { return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n'; }

// Without carriage returns and line feeds, spaces and tabs trimmed.
std::string trimmed(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c != '\r' && c != '\n')
            out.push_back(c);
    }
    const size_t first = out.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

std::vector<Line> lines_of(const std::string &console)
{
    std::vector<Line> lines;
    size_t at = 0;
    while (at < console.size()) {
        const size_t feed = console.find('\n', at);
        const size_t end = feed == std::string::npos ? console.size() : feed + 1;
        lines.push_back(Line{at, end, trimmed(std::string_view(console).substr(at, end - at))});
        at = end;
    }
    return lines;
}

// "**   X - Y   **" -> {X, Y}; none for another line.
std::optional<std::pair<std::string, std::string>> banner_parts(const std::string &text)
{
    if (text.size() < 4 || text.compare(0, 2, "**") != 0 || text.compare(text.size() - 2, 2, "**") != 0)
        return std::nullopt;
    const std::string inner = trimmed(std::string_view(text).substr(2, text.size() - 4));
    const size_t dash = inner.rfind(" - ");
    if (dash == std::string::npos) {
        if (inner.rfind("- ", 0) == 0) // an empty board name
            return std::pair{std::string(), inner.substr(2)};
        return std::nullopt;
    }
    return std::pair{trimmed(inner.substr(0, dash)), inner.substr(dash + 3)};
}

bool is_board_banner(const std::string &text)
{
    const auto parts = banner_parts(text);
    return parts && parts->second == kBoardTitle;
}

// The request bit of the test a banner names ("Clocks Test"), or 0.
uint32_t test_bit(const std::string &banner_title)
{
    for (const ScAgent::TestName &t : ScAgent::tests()) {
        if (banner_title == std::string(t.name) + " Test")
            return t.bit;
    }
    return 0;
}

// Where a board run's console starts: at its banner's line of stars, or at the start-up
// error the executive prints before it.
size_t run_start(const std::vector<Line> &lines, size_t banner)
{
    size_t start = banner;
    auto previous_text = [&](size_t i) {
        while (i > 0 && lines[i - 1].text.empty())
            --i;
        return i;
    };
    size_t i = previous_text(start);
    if (i > 0 && lines[i - 1].text.find_first_not_of('*') == std::string::npos) {
        start = i - 1;
        i = previous_text(start);
    }
    if (i > 0 && lines[i - 1].text == kNameError)
        start = i - 1;
    return start;
}

class RunJudge {
public:
    RunJudge(const CapturedConsole &cleaned, const std::vector<Line> &lines, size_t first, size_t last)
        : bytes_(cleaned.bytes), times_(cleaned.arrival_s), offset_(lines[first].begin)
    {
        report_.console = cleaned.bytes.substr(offset_, lines[last - 1].end - offset_);
        t0_ = time_at(offset_);
        for (size_t i = first; i < last; ++i)
            take(lines[i]);
        finish(lines[last - 1]);
    }
    RunReport report() && { return std::move(report_); }

private:
    double time_at(size_t byte) const { return times_.empty() ? 0 : times_[std::min(byte, times_.size() - 1)] - t0_; }

    // A line's time, by the rule every report keeps (LineTimer): its first byte other than
    // a carriage return's arrival.
    double line_time(const Line &line) const
    {
        size_t byte = line.begin;
        while (byte + 1 < line.end && !LineTimer::timed(static_cast<uint8_t>(bytes_[byte])))
            ++byte;
        return time_at(byte);
    }

    void take(const Line &line)
    {
        if (!times_.empty() && report_.console_line_start_s.size() < RunReport::kConsoleLineTimes)
            report_.console_line_start_s.push_back(line_time(line));
        const auto parts = banner_parts(line.text);
        if (parts && parts->second == kBoardTitle) {
            report_.name_sent = parts->first;
            return;
        }
        if (const uint32_t bit = parts ? test_bit(parts->second) : 0) {
            start_test(bit, line);
            return;
        }
        if (open_)
            take_result_line(line);
    }

    void start_test(uint32_t bit, const Line &line)
    {
        // The executive runs a batch's tests in the order of their bits: a bit not above the
        // last one starts the next batch.
        if (report_.batches.empty() || bit <= last_bit_ || open_) {
            close_batch();
            report_.batches.push_back(BatchRecord{});
            report_.batches.back().start_s = line_time(line);
        }
        last_bit_ = bit;
        BatchRecord &batch = report_.batches.back();
        batch.request |= bit;
        TestRecord test;
        test.name = ScAgent::test_name(bit);
        test.console_begin = line.begin - offset_;
        test.start_s = line_time(line);
        batch.tests.push_back(test);
        open_ = true;
    }

    void take_result_line(const Line &line)
    {
        TestRecord &test = report_.batches.back().tests.back();
        if (const auto result = ScAgent::result_in_line(line.text, test.name)) {
            test.result = *result;
            test.console_end = line.end - offset_;
            test.virtual_s = time_at(line.end - 1) - test.start_s;
            open_ = false;
        }
    }

    // The result register the executive would have written: bit 31 and each failed test's
    // bit; none while a test of the batch has no result.
    void close_batch()
    {
        if (report_.batches.empty())
            return;
        BatchRecord &batch = report_.batches.back();
        uint32_t result = ScAgent::kBatchDone;
        for (const TestRecord &t : batch.tests) {
            if (!t.result)
                return;
            for (const ScAgent::TestName &n : ScAgent::tests()) {
                if (t.name == n.name && *t.result == "FAILED")
                    result |= n.bit;
            }
        }
        batch.result = result;
        batch.end_s = batch.tests.empty() ? batch.start_s : batch.tests.back().start_s + batch.tests.back().virtual_s;
    }

    void finish(const Line &last)
    {
        report_.virtual_s = time_at(last.end - 1);
        if (open_) {
            TestRecord &test = report_.batches.back().tests.back();
            test.virtual_s = report_.virtual_s - test.start_s;
            report_.stopped = StopRecord{StopRecord::kConsoleEnded, "the " + test.name + " test had printed no result line"};
        }
        close_batch();
    }

    const std::string &bytes_;
    const std::vector<double> &times_;
    size_t offset_;
    double t0_ = 0;
    RunReport report_;
    uint32_t last_bit_ = 0;
    bool open_ = false;
};

} // namespace

std::vector<RunReport> judge_console(const CapturedConsole &console, const LineStamps &stamps)
{
    CapturedConsole cleaned{console.source, {}, {}};
    uint64_t noise = 0;
    for (size_t i = 0; i < console.bytes.size(); ++i) {
        if (!firmware_byte(static_cast<unsigned char>(console.bytes[i]))) {
            ++noise;
            continue;
        }
        cleaned.bytes.push_back(console.bytes[i]);
        if (!console.arrival_s.empty())
            cleaned.arrival_s.push_back(console.arrival_s[i]);
    }
    const Unstamped unstamped = without_stamps(cleaned, stamps);
    cleaned = unstamped.console;
    const std::vector<Line> lines = lines_of(cleaned.bytes);
    std::vector<size_t> starts;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (is_board_banner(lines[i].text))
            starts.push_back(run_start(lines, i));
    }
    std::vector<RunReport> runs;
    for (size_t r = 0; r < starts.size(); ++r) {
        const size_t end = r + 1 < starts.size() ? starts[r + 1] : lines.size();
        RunReport report = RunJudge(cleaned, lines, starts[r], end).report();
        const JudgedFrom::Times times = !console.arrival_s.empty() ? JudgedFrom::Times::Arrival
                                        : unstamped.stamp_times    ? JudgedFrom::Times::CaptureStamps
                                                                   : JudgedFrom::Times::Unknown;
        report.judged = JudgedFrom{console.source, times, noise};
        runs.push_back(std::move(report));
    }
    return runs;
}

} // namespace vboard
