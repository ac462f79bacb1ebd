// Transcripts of the scenario catalogue: the console byte for byte in escaped lines, the
// results and result registers, and nothing that depends on time.
#include "report/transcript.h"

#include <gtest/gtest.h>

namespace transcript_test {

using vboard::BatchRecord;
using vboard::RunReport;
using vboard::StopRecord;
using vboard::TestRecord;
using vboard::cli::format_transcript;

// Builds run reports by hand and compares the complete output of format_transcript with expected
// text. Reports holding nothing but a console exercise the escaping, one table row per case. The
// last test adds times, batches and a stop record to show which of them are printed.
RunReport with_console(std::string console)
{
    RunReport r;
    r.console = std::move(console);
    return r;
}

struct ConsoleCase {
    const char *what;
    // A std::string rather than a C string, because one case contains a NUL byte.
    std::string console;
    std::string lines; // the transcript's console part
};

// Shows the label in test output instead of the raw control bytes of the console.
void PrintTo(const ConsoleCase &c, std::ostream *os) { *os << c.what; }

class TranscriptConsole : public testing::TestWithParam<ConsoleCase> {};

TEST_P(TranscriptConsole, IsOneEscapedLinePerLineFeed)
{
    // Without batches or a stop record nothing follows the console part, so an empty console
    // leaves just the heading.
    EXPECT_EQ(format_transcript(with_console(GetParam().console)), "console:\n" + GetParam().lines);
}

// A line ends after its line feed, so in "B\n\rC\n" the carriage return opens the next line. The
// hex case passes its length, 8, because its first byte is NUL and would otherwise end the string
// at once.
INSTANTIATE_TEST_SUITE_P(
    Transcript, TranscriptConsole,
    testing::Values(
        ConsoleCase{"no console", "", ""},
        ConsoleCase{"both line endings the firmware uses", "\r\nA\r\nB\n\rC\n", "| \\r\\n\n| A\\r\\n\n| B\\n\n| \\rC\\n\n"},
        ConsoleCase{"a last line without a line feed stays open", "Press SW7 ", "| Press SW7 \n"},
        ConsoleCase{"tab and backslash", "a\tb\\n\n", "| a\\tb\\\\n\\n\n"},
        ConsoleCase{"control and non-ASCII bytes as hex", std::string("\x00\x1b[0m\x7f\x80\xff", 8),
                    "| \\x00\\x1B[0m\\x7F\\x80\\xFF\n"}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

TEST(Transcript, KeepsResultsAndRegistersButNoTimes)
{
    RunReport r = with_console("x\n");
    // These two times and the tests' durations are set to non-zero values so that printing any of
    // them would break the comparison.
    r.virtual_s = 12.5;
    r.wall_s = 0.25;
    // The second batch leaves out its result and its test has none, which gives the "not written"
    // and "(unfinished)" lines.
    r.batches = {BatchRecord{.request = 0x1C0, .result = 0x80000180, .tests = {TestRecord{"LEDs", "COMPLETED", 5.25}, TestRecord{"Buttons", "FAILED", 60.5}}},
                 BatchRecord{.request = 0x001, .tests = {TestRecord{"Clocks", std::nullopt, 0.125}}}};
    // The 70 s does appear in the transcript, because it is part of the stop's text, which is
    // copied as it stands.
    r.stopped = StopRecord{"watchdog", "no result after 70 s of virtual time"};
    EXPECT_EQ(format_transcript(r), "console:\n"
                                    "| x\\n\n"
                                    "batch 1: request 0x1C0\n"
                                    "  LEDs           COMPLETED\n"
                                    "  Buttons        FAILED\n"
                                    "  result register 0x80000180\n"
                                    "batch 2: request 0x001\n"
                                    "  Clocks         (unfinished)\n"
                                    "  result register not written\n"
                                    "core stopped: watchdog (no result after 70 s of virtual time)\n");
}

} // namespace transcript_test
