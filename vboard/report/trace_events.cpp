// Trace events of a run.
#include "report/trace_events.h"

#include "report/report_json.h"
#include "report/test_outcomes.h"
#include "report/timeline.h"

#include <map>

namespace vboard {

namespace {

using ojson = nlohmann::ordered_json;

// Writes the run as Trace Event JSON for a trace viewer. Metadata events come first and name the
// process and its tracks, then come the batches from the records, and last the spans of
// run_timeline. Tests, pauses and waits share the "tests" track, while an activity goes to its
// own. The outcomes are gathered in a map before the spans are walked, because a test span holds
// only its batch number and name. This one process id ties all the events together.
constexpr int kPid = 1;

// The tracks, in the order a viewer shows them.
const std::vector<std::string> &tracks()
{
    static const std::vector<std::string> names = {"batches", "tests", "operator prompt", "operator", "flash", "console"};
    return names;
}

// Ids start at 1 in the order of tracks(). With six tracks, an unlisted one gets 7, which has no
// name event and is shared by all unlisted tracks.
int track_id(const std::string &track)
{
    for (size_t i = 0; i < tracks().size(); ++i) {
        if (tracks()[i] == track)
            return static_cast<int>(i) + 1;
    }
    return static_cast<int>(tracks().size()) + 1;
}

// The trace format counts ts and dur in microseconds, so 1.5 s becomes 1500000.
double us(double seconds) { return seconds * 1e6; }

// Phase X holds start and duration in a single event, so no matching end event is needed.
ojson complete(const std::string &name, const char *category, const std::string &track, double start_s, double end_s,
               ojson args = ojson::object())
{
    return {{"name", bytes_to_utf8(name)},
            {"cat", category},
            {"ph", "X"},
            {"ts", us(start_s)},
            {"dur", us(end_s - start_s)},
            {"pid", kPid},
            {"tid", track_id(track)},
            {"args", std::move(args)}};
}

} // namespace

nlohmann::ordered_json trace_events(const RunReport &report, const Provenance &provenance)
{
    ojson events = ojson::array();
    events.push_back({{"name", "process_name"}, {"ph", "M"}, {"pid", kPid},
                      {"args", {{"name", "tqb710-sim: " + bytes_to_utf8(report.name_sent)}}}});
    for (const std::string &track : tracks()) {
        events.push_back({{"name", "thread_name"}, {"ph", "M"}, {"pid", kPid}, {"tid", track_id(track)}, {"args", {{"name", track}}}});
        // Viewers need not order tracks by id; the explicit sort index, equal to the id, asks for
        // the order of tracks().
        events.push_back({{"name", "thread_sort_index"}, {"ph", "M"}, {"pid", kPid}, {"tid", track_id(track)},
                          {"args", {{"sort_index", track_id(track)}}}});
    }
    for (size_t i = 0; i < report.batches.size(); ++i) {
        const BatchRecord &b = report.batches[i];
        // Without a start there is nothing to place on the time axis.
        if (!b.start_s)
            continue;
        char request[16], result[16];
        std::snprintf(request, sizeof request, "0x%03X", b.request);
        // The 0 only fills the buffer when there is no result; the event then carries null, not
        // this text.
        std::snprintf(result, sizeof result, "0x%08X", b.result.value_or(0));
        events.push_back(complete("batch " + std::to_string(i + 1) + " request " + request, "batch", "batches", *b.start_s,
                                  b.end_s.value_or(report.virtual_s),
                                  {{"result", b.result ? ojson(result) : ojson(nullptr)}}));
    }
    // Each test's outcome and cause, by batch and name.
    std::map<std::pair<size_t, std::string>, TestOutcome> outcomes;
    for (size_t i = 0; i < report.batches.size(); ++i) {
        // The key holds its own copy of the name, so moving the outcome into the map does not
        // empty it. The batch number is part of the key because a test may occur in several
        // batches.
        for (TestOutcome &t : test_outcomes(report, report.batches[i]))
            outcomes.emplace(std::pair{i + 1, t.name}, std::move(t));
    }
    for (const TimelineSpan &s : run_timeline(report)) {
        switch (s.kind) {
        case TimelineSpan::Kind::Test: {
            // at() throws when the key is absent. This relies on each test record bearing a name
            // that ScAgent::test_name gives for some bit, as test_outcomes finds records only that
            // way.
            const TestOutcome &t = outcomes.at({s.batch, s.label});
            ojson args = {{"batch", s.batch}, {"outcome", outcome_word(t.kind)}};
            // Tests without a cause get no cause key, rather than an empty one.
            if (!t.cause_text().empty())
                args["cause"] = bytes_to_utf8(t.cause_text());
            events.push_back(complete(s.label, "test", "tests", s.start_s, s.end_s, std::move(args)));
            break;
        }
        case TimelineSpan::Kind::Pause:
            events.push_back(complete("pause after " + s.label, "pause", "tests", s.start_s, s.end_s, {{"batch", s.batch}}));
            break;
        case TimelineSpan::Kind::RequestWait:
            events.push_back(complete("waiting for the request", "wait", "tests", s.start_s, s.end_s, {{"batch", s.batch}}));
            break;
        case TimelineSpan::Kind::StartUp:
            events.push_back(complete("start-up: name from the SC, banner", "wait", "tests", s.start_s, s.end_s));
            break;
        case TimelineSpan::Kind::Activity:
            // The category separates what the operator did from what the devices did; the track
            // still decides the row.
            events.push_back(complete(s.label, s.track == "operator prompt" || s.track == "operator" ? "operator" : "device",
                                      s.track, s.start_s, s.end_s));
            break;
        }
    }
    // displayTimeUnit affects only how a viewer shows times; the values stay in microseconds.
    return {{"traceEvents", events}, {"displayTimeUnit", "ms"}, {"otherData", provenance.to_json()}};
}

} // namespace vboard
