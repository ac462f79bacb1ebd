// The timeline of a run, from the SC's record.
#include "report/timeline.h"

#include <algorithm>

namespace vboard {

// Lays the run out as spans of virtual time. Each started batch gives a request wait, then its
// tests, each finished one followed by a pause; the device and operator activities are added
// afterwards and everything is sorted by start. batch_gaps later sums these spans by batch number,
// which counts from 1 so that 0 can mean no batch. An end that was never recorded is taken as the
// run's end.
std::vector<TimelineSpan> run_timeline(const RunReport &report)
{
    using Kind = TimelineSpan::Kind;
    std::vector<TimelineSpan> spans;
    const auto first = std::find_if(report.batches.begin(), report.batches.end(),
                                    [](const BatchRecord &b) { return b.start_s.has_value(); });
    // If no batch started, start-up fills the whole run.
    spans.push_back({Kind::StartUp, 0, first != report.batches.end() ? *first->start_s : report.virtual_s, 0, {}, {}});
    std::optional<double> previous_end;
    for (size_t i = 0; i < report.batches.size(); ++i) {
        const BatchRecord &b = report.batches[i];
        if (!b.start_s)
            break;
        const size_t batch = i + 1;
        const double batch_end = b.end_s.value_or(report.virtual_s);
        // The wait starts where the batch before ended: with an end at 40 and a start at 42 it
        // runs from 40. The first batch waits from its own start, and the minimum keeps the wait
        // from beginning after the batch did.
        const double wait_from = std::min(previous_end.value_or(*b.start_s), *b.start_s);
        spans.push_back({Kind::RequestWait, wait_from, b.tests.empty() ? batch_end : b.tests.front().start_s, batch, {}, {}});
        for (size_t t = 0; t < b.tests.size(); ++t) {
            const TestRecord &test = b.tests[t];
            const double end = test.start_s + test.virtual_s;
            spans.push_back({Kind::Test, test.start_s, end, batch, test.name, {}});
            // A test without a result was cut short, so no pause follows it.
            if (!test.result)
                continue;
            const double next = t + 1 < b.tests.size() ? b.tests[t + 1].start_s : batch_end;
            // A test from 10 to 15 followed by one at 17 gives a pause from 15 to 17; the maximum
            // prevents a negative length.
            spans.push_back({Kind::Pause, end, std::max(end, next), batch, test.name, {}});
        }
        previous_end = batch_end;
    }
    for (const ActivitySpan &a : report.activity)
        spans.push_back({Kind::Activity, a.start_s, a.end_s, 0, a.label, a.track});
    // Stable, so spans with equal starts keep the order they were added in, such as a wait of no
    // length before its test.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const TimelineSpan &a, const TimelineSpan &b) { return a.start_s < b.start_s; });
    return spans;
}

BatchGaps batch_gaps(const std::vector<TimelineSpan> &timeline, size_t batch)
{
    BatchGaps gaps;
    for (const TimelineSpan &s : timeline) {
        if (s.batch != batch)
            continue;
        if (s.kind == TimelineSpan::Kind::Pause) {
            gaps.pauses_s += s.end_s - s.start_s;
            // Pauses of zero length are counted too.
            ++gaps.pauses;
        } else if (s.kind == TimelineSpan::Kind::RequestWait) {
            gaps.request_wait_s += s.end_s - s.start_s;
        }
    }
    return gaps;
}

const char *span_kind_word(TimelineSpan::Kind kind)
{
    switch (kind) {
    case TimelineSpan::Kind::StartUp: return "start-up";
    case TimelineSpan::Kind::RequestWait: return "request wait";
    case TimelineSpan::Kind::Test: return "test";
    case TimelineSpan::Kind::Pause: return "pause";
    case TimelineSpan::Kind::Activity: return "activity";
    }
    return "";
}

} // namespace vboard
