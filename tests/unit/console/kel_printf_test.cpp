// The console formatter: against the C library's snprintf where the two agree, and byte
// for byte on the console's own rules where they differ on purpose.
#include "attached_board.h"

#include "kel_printf.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

namespace kel_printf_test {

// Up to two arguments per case; monostate means "no argument".
using Arg = std::variant<std::monostate, int, unsigned, long, unsigned long, const char *>;

struct FormatCase {
    const char *format;
    Arg first = {};
    Arg second = {};
};

// Calls print(format, args...) with the case's arguments at their own types, as a
// variadic call site in the firmware would.
template <typename Print>
void call_with_args(const FormatCase &c, Print print)
{
    std::visit(
        [&](auto a, auto b) {
            constexpr bool no_a = std::is_same_v<decltype(a), std::monostate>;
            constexpr bool no_b = std::is_same_v<decltype(b), std::monostate>;
            if constexpr (no_a)
                print(c.format);
            else if constexpr (no_b)
                print(c.format, a);
            else
                print(c.format, a, b);
        },
        c.first, c.second);
}

std::string describe(const FormatCase &c)
{
    std::string s = "format \"" + std::string(c.format) + "\"";
    auto arg = [&](const Arg &a) {
        std::visit(
            [&](auto v) {
                if constexpr (std::is_same_v<decltype(v), std::monostate>)
                    return;
                else if constexpr (std::is_same_v<decltype(v), const char *>)
                    s += v ? ", \"" + std::string(v) + "\"" : ", null";
                else
                    s += ", " + std::to_string(v);
            },
            a);
    };
    arg(c.first);
    arg(c.second);
    return s;
}

class ConsoleFormat : public ::testing::Test {
protected:
    // What kel_printf sends to the console UART for this case.
    std::string printed(const FormatCase &c)
    {
        const size_t before = fixture.console().size();
        call_with_args(c, [](const char *format, auto... args) { kel_printf(format, args...); });
        return fixture.console().substr(before);
    }

    AttachedBoard fixture;
};

// ---------------------------------------------------------------------------------------
// The common subset: the C library is the oracle. Hexadecimal is always upper case here,
// so the table writes %X (which the formatter takes as %x).
// ---------------------------------------------------------------------------------------
const FormatCase kSameAsSnprintf[] = {
    {"%d", 0},
    {"%d", 42},
    {"%d", -42},
    {"%d", INT_MAX},
    {"%d", INT_MIN},
    {"%i", -7},
    {"%u", 0u},
    {"%u", 3000000000u},
    {"%X", 0u},
    {"%X", 0xDEADBEEFu},
    {"%8X|", 0xABCu},
    {"%08X", 0x1234ABu},
    {"%-8X|", 0xBEEFu},
    {"%5d|", 42},
    {"%5d|", -3},
    {"%-5d|", -3},
    {"%05d", 42},
    {"%05u", 7u},
    {"%2d", 12345},
    {"%s", "hello"},
    {"%10s|", "hi"},
    {"%-10s|", "hi"},
    {"%3s|", "abcdef"},
    {"%.3s|", "abcdef"},
    {"%.0s|", "abcdef"},
    {"%.10s|", "abc"},
    {"%c", 'A'},
    {"%%"},
    {"100%% done"},
    {"plain text\r\n"},
    {"%ld", 1234567890123L},
    {"%ld", LONG_MIN},
    {"%lu", ULONG_MAX},
    {"%lX", 0xFEDCBA9876543210UL},
    {"%016lX", 0x1234UL},
    {"%s=%d\r\n", "count", 5},
    {"%d.%03d", 3, 7},
    {"[%c%c]", 'o', 'k'},
};

class FormatMatchesSnprintf : public ConsoleFormat, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatMatchesSnprintf, WritesWhatTheCLibraryWrites)
{
    const FormatCase &c = GetParam();
    char expected[128];
    // The format comes from the table: the C library is the oracle for each one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    call_with_args(c, [&](const char *format, auto... args) {
        std::snprintf(expected, sizeof expected, format, args...);
    });
#pragma GCC diagnostic pop
    EXPECT_EQ(printed(c), expected) << describe(c);
}

INSTANTIATE_TEST_SUITE_P(CommonSubset, FormatMatchesSnprintf, ::testing::ValuesIn(kSameAsSnprintf));

// ---------------------------------------------------------------------------------------
// The console's own rules, byte for byte.
// ---------------------------------------------------------------------------------------
struct ExactCase {
    FormatCase in;
    std::string expected;
};

const ExactCase kExact[] = {
    // Upper-case hexadecimal without prefix; widths are minimums.
    {{"%08X", 0x1234ABu}, "001234AB"},
    {{"%x", 255u}, "FF"},
    {{"%x", -1}, "FFFFFFFF"},
    {{"0x%08lX", 0x800000000UL}, "0x800000000"},
    {{"%p", 0xABCDEF0123UL}, "ABCDEF0123"},
    {{"%4d", 7}, "   7"},
    {{"%-24s", "Clocks"}, "Clocks" + std::string(18, ' ')},
    // 32-bit conversions see only the int argument: 0xFFFFFFFF is -1 for %d.
    {{"%u", 0xFFFFFFFFu}, "4294967295"},
    {{"%d", 0xFFFFFFFFu}, "-1"},
    {{"%d|%ld", static_cast<int>(static_cast<uint32_t>(0x800000000UL)), 0x800000000L}, "0|34359738368"},
    // Zero padding comes before the sign; left alignment with a 0 width pads with zeros.
    {{"%05d", -42}, "00-42"},
    {{"%-05d|", 42}, "42000|"},
    {{"%d", INT_MIN}, "-2147483648"},
    {{"%ld", LONG_MIN}, "-9223372036854775808"},
    // Unknown conversions write nothing and take no argument.
    {{"%%"}, "%"},
    {{"%f|%d", 5}, "|5"},
    {{"a%yb"}, "ab"},
    {{"%+d", 5}, "d"},
    {{"%*d", 5}, "d"},
    {{"%*d%d", 5}, "d5"},
    // %c writes the low byte and ignores width and flags.
    {{"%c", 65}, "A"},
    {{"%5c", 65}, "A"},
    {{"%-5c|", 65}, "A|"},
    {{"%c", 0x141}, "A"},
    // No translation of line feeds.
    {{"Hello\n"}, "Hello\n"},
    // The argument-count string.
    {{"%.*s", 3, "abcdef"}, "abc"},
    {{"%.*s|", 0, "abcdef"}, "|"},
    {{"%.*s", -1, "abcdef"}, "abcdef"},
    {{"%.*s|", 3, static_cast<const char *>(nullptr)}, "|"},
    {{"%8.*s|", 3, "abcdef"}, "abc|"},
    {{"%-8.*s|", 3, "abcdef"}, "abc|"},
    {{"%.*x%d", 5}, "x5"},
    // Strings: null pointers, and padding that counts the whole string.
    {{"%s|", static_cast<const char *>(nullptr)}, "|"},
    {{"%-6s|", static_cast<const char *>(nullptr)}, "      |"},
    {{"%6s|", static_cast<const char *>(nullptr)}, "|"},
    {{"%8.2s|", "abcdef"}, "  ab|"},
    {{"%-8.2s|", "abcdef"}, "ab  |"},
    // Escapes inside a directive; the directive goes on after them.
    {{"[%\\ad]", 7}, "[\a7]"},
    {{"[%\\hd]", 7}, "[\b7]"},
    {{"[%\\rd]", 7}, "[\r7]"},
    {{"[%\\nd]", 7}, "[\r\n7]"},
    {{"[%\\qd]", 7}, "[q7]"},
    {{"[%5\\nd]", 7}, "[\r\n    7]"},
    {{"[%\\n%]"}, "[\r\n%]"},
    // Directive letters in upper case.
    {{"%D", -3}, "-3"},
    {{"%I", 12}, "12"},
    {{"%U", 4000000000u}, "4000000000"},
    {{"%S", "hi"}, "hi"},
    {{"%LX", 0x123456789UL}, "123456789"},
    {{"%LD", -5000000000L}, "-5000000000"},
    {{"%lld", -5000000000L}, "-5000000000"},
    {{"%P", 0xABUL}, "AB"},
    {{"%C", 66}, "B"},
    // A format cut short inside a directive ends the output there.
    {{"abc%"}, "abc"},
    {{"abc%-"}, "abc"},
    {{"abc%05"}, "abc"},
    {{"abc%.3"}, "abc"},
    {{"abc%l"}, "abc"},
    {{"abc%\\"}, "abc"},
    {{"abc%.*"}, "abc"},
};

class FormatWritesExactly : public ConsoleFormat, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(FormatWritesExactly, TheseBytes)
{
    const ExactCase &c = GetParam();
    EXPECT_EQ(printed(c.in), c.expected) << describe(c.in);
}

INSTANTIATE_TEST_SUITE_P(ConsoleRules, FormatWritesExactly, ::testing::ValuesIn(kExact));

TEST_F(ConsoleFormat, NullFormatWritesNothing)
{
    kel_printf(nullptr);
    kel_printf(nullptr, 1, "x");
    EXPECT_EQ(fixture.console(), "");
}

TEST_F(ConsoleFormat, LineFeedGoesOutAloneAsTheSixthByte)
{
    kel_printf("abcde\n");
    const std::string out = fixture.console();
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find('\r'), std::string::npos);
}

TEST_F(ConsoleFormat, StringWithoutPrecisionStopsAt32767Characters)
{
    const std::string longer(40000, 'z');
    kel_printf("%s", longer.c_str());
    EXPECT_EQ(fixture.console().size(), 32767u);
}

} // namespace kel_printf_test
