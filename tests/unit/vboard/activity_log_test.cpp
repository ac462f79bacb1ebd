// What the models note on the timeline: waits of one kind that follow each other closely
// are one span, a new kind or a gap starts another, an open span ends at the next move
// of its track or at the run's end.
#include "core/activity_log.h"

#include <gtest/gtest.h>

namespace activity_log_test {

using vboard::ActivityLog;
using vboard::VirtualClock;

TEST(ActivityLog, JoinsCloseWaitsOfOneKindAndEndsOpenSpans)
{
    VirtualClock clock;
    ActivityLog log(clock);
    const uint64_t ms = VirtualClock::counts_from_us(1000);
    log.span("flash", "busy programming", 0, ms / 10);
    log.span("flash", "busy programming", ms / 2, ms);       // within 1 ms: joined
    log.span("console", "full", ms / 2, ms);                 // another track between them
    log.span("flash", "busy programming", 2 * ms, 3 * ms);   // within 1 ms of the joined end
    log.span("flash", "busy erasing", 3 * ms, 4 * ms);       // another kind
    log.span("flash", "busy erasing", 10 * ms, 11 * ms);     // after a gap
    log.begin("operator prompt", "Press button SW6 (2 of 2)");
    clock.advance(20 * ms);
    log.end_open("operator prompt");
    log.begin("operator prompt", "DIP switches read timeout = 60 secs");
    clock.advance(10 * ms);

    const auto spans = log.spans();
    ASSERT_EQ(spans.size(), 6U);
    EXPECT_EQ(spans[0].label, "busy programming");
    EXPECT_DOUBLE_EQ(spans[0].end_s, VirtualClock::seconds_from_counts(3 * ms));
    EXPECT_EQ(spans[2].label, "busy erasing");
    EXPECT_EQ(spans[3].start_s, VirtualClock::seconds_from_counts(10 * ms));
    EXPECT_DOUBLE_EQ(spans[4].end_s, VirtualClock::seconds_from_counts(20 * ms));
    EXPECT_DOUBLE_EQ(spans[5].start_s, VirtualClock::seconds_from_counts(20 * ms));
    EXPECT_DOUBLE_EQ(spans[5].end_s, VirtualClock::seconds_from_counts(30 * ms)) << "still open: ends with the run";
}

} // namespace activity_log_test
