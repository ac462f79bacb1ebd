// The Value Change Dump writer: header, values at time 0, changes grouped by time.
#include "bench/panel_vcd.h"
#include "core/vcd_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace vcd_writer_test {

using vboard::VcdWriter;

// Codes are handed out in add_wire order (led0 gets !, SW7 gets ", led1 gets #), but the
// declarations are grouped by scope, so # is listed before ". The values under $dumpvars go back
// to the order of adding.
TEST(VcdWriter, WritesHeaderInitialValuesAndOnlyRealChangesUnderTheirTimes)
{
    std::ostringstream out;
    VcdWriter vcd(out, "1ns", "top", "a note");
    const size_t a = vcd.add_wire("leds", "led0", false);
    const size_t b = vcd.add_wire("buttons", "SW7", true);
    const size_t c = vcd.add_wire("leds", "led1", false);
    vcd.begin();
    // Both changes at 10 share a single #10 line. The repeated value at 15 leaves no #15, and
    // end(50) writes #50 although nothing changes there.
    vcd.change(10, a, true);
    vcd.change(10, c, true);
    vcd.change(15, a, true); // unchanged: nothing, not even the time
    vcd.change(20, b, false);
    vcd.end(50);
    EXPECT_EQ(out.str(), "$version tqb710-sim $end\n"
                         "$comment a note $end\n"
                         "$timescale 1ns $end\n"
                         "$scope module top $end\n"
                         "$scope module leds $end\n"
                         "$var wire 1 ! led0 $end\n"
                         "$var wire 1 # led1 $end\n"
                         "$upscope $end\n"
                         "$scope module buttons $end\n"
                         "$var wire 1 \" SW7 $end\n"
                         "$upscope $end\n"
                         "$upscope $end\n"
                         "$enddefinitions $end\n"
                         "#0\n"
                         "$dumpvars\n"
                         "0!\n"
                         "1\"\n"
                         "0#\n"
                         "$end\n"
                         "#10\n"
                         "1!\n"
                         "1#\n"
                         "#20\n"
                         "0\"\n"
                         "#50\n");
}

TEST(VcdWriter, IdentifierCodesStayUniqueBeyondOneCharacter)
{
    std::ostringstream out;
    VcdWriter vcd(out, "1ns", "top");
    // Codes use the 94 printable characters from ! to ~, so wire 93 takes the last single one.
    // Wire 94 starts the two-character codes with !!, and wire 95 is "! because the first
    // character counts fastest.
    for (int i = 0; i < 200; ++i)
        vcd.add_wire("s", "w" + std::to_string(i), false);
    vcd.begin();
    const std::string text = out.str();
    EXPECT_NE(text.find("$var wire 1 ~ w93 $end"), std::string::npos);
    EXPECT_NE(text.find("$var wire 1 !! w94 $end"), std::string::npos);
    EXPECT_NE(text.find("$var wire 1 \"! w95 $end"), std::string::npos);
}

TEST(VcdWriter, TimeThatGoesBackIsAnError)
{
    std::ostringstream out;
    VcdWriter vcd(out, "1ns", "top");
    const size_t a = vcd.add_wire("s", "a", false);
    vcd.begin();
    vcd.change(10, a, true);
    // Time 10 is already written, and a dump's times may only rise, so 9 is refused.
    EXPECT_THROW(vcd.change(9, a, false), std::logic_error);
    // begin() has closed the declarations, so a new wire has no place left to go.
    EXPECT_THROW(vcd.add_wire("s", "late", false), std::logic_error);
}

TEST(PanelVcd, CountsOfTheSystemCounterBecomeRoundedMicroseconds)
{
    EXPECT_EQ(vboard::PanelVcd::microseconds(0), 0U);
    EXPECT_EQ(vboard::PanelVcd::microseconds(49), 0U);  // 0.49 us
    EXPECT_EQ(vboard::PanelVcd::microseconds(51), 1U);  // 0.51 us
    // One second's worth of counts must come out as exactly one million, with no rounding drift.
    EXPECT_EQ(vboard::PanelVcd::microseconds(99'999'001), 1'000'000U);
    // About 3.15e15 counts times 1,000,000 is about 3.15e21, beyond 64 bits, so this fails if the
    // conversion multiplies in uint64_t.
    EXPECT_EQ(vboard::PanelVcd::microseconds(99'999'001ULL * 3600 * 24 * 365), 31'536'000'000'000U) << "a year of virtual time";
}

} // namespace vcd_writer_test
