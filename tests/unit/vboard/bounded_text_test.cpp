// Bounded text: everything while it fits, then the head, a marker with the count left out,
// and the tail.
#include "core/bounded_text.h"

#include <gtest/gtest.h>

#include <string>

namespace bounded_text_test {

using vboard::BoundedText;


// Each case gives the two capacities, the bytes pushed and the exact text expected. `left_out`
// counts input bytes only, so the marker's own characters never enter it.
struct Case {
    size_t head, tail;
    const char *in;
    const char *out;
    uint64_t left_out;
};

// gtest finds this by argument-dependent lookup and prints it when a case fails.
void PrintTo(const Case &c, std::ostream *os) { *os << c.head << "+" << c.tail << " of " << c.in; }

class Bounded : public testing::TestWithParam<Case> {};

TEST_P(Bounded, KeepsHeadAndTailAroundAMarker)
{
    const Case &c = GetParam();
    BoundedText t(c.head, c.tail);
    for (const char ch : std::string(c.in))
        t.push_back(ch);
    EXPECT_EQ(t.text(), c.out);
    EXPECT_EQ(t.left_out(), c.left_out);
}

// With 4 + 4 kept, eight bytes still fit whole; the ninth brings the marker, since 9 - 8 = 1 is
// left out. A part of size 0 leaves the marker's line breaks in place.
INSTANTIATE_TEST_SUITE_P(
    Vboard, Bounded,
    testing::Values(Case{4, 4, "", "", 0}, Case{4, 4, "abcdefgh", "abcdefgh", 0},
                    Case{4, 4, "abcdefghi", "abcd\r\n[... 1 bytes left out ...]\r\nfghi", 1},
                    Case{4, 4, "abcdefghijklmnopq", "abcd\r\n[... 9 bytes left out ...]\r\nnopq", 9},
                    Case{2, 0, "abcde", "ab\r\n[... 3 bytes left out ...]\r\n", 3},
                    Case{0, 3, "abcde", "\r\n[... 2 bytes left out ...]\r\ncde", 2}));

TEST(Bounded, MillionsOfBytesLeaveTheFirstAndLastLines)
{
    BoundedText t(16, 16);
    const std::string line = "0123456789ABCDE\n";
    for (int i = 0; i < 200000; ++i)
        for (const char c : line)
            t.push_back(c);
    // 200000 lines of 16 bytes are 3200000; less the 32 kept, 3199968 are left out.
    EXPECT_EQ(t.left_out(), 200000U * 16 - 32);
    EXPECT_EQ(t.text(), line + "\r\n[... 3199968 bytes left out ...]\r\n" + line);
}

} // namespace bounded_text_test
