// Argument checks: callback, stopping the core, early return, the file name reported.
#include "kel_assert.h"

#include "core/run_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kel_assert_test {

// The file name is copied into a string, so a report does not depend on the callback's pointer
// staying valid.
struct Report {
    std::string file;
    s32 line;
};
// Global because the callback is a plain function with no user pointer; the fixture empties it
// before each test.
std::vector<Report> reports;

void record_report(const char8 *File, s32 Line) { reports.push_back({File, Line}); }

// Functions that check the way drivers do; *_line is the line of their check.
int evaluations;
// Tells a check that returned early from one that let its function carry on.
bool reached_end;
s32 void_line, nonvoid_line, void_always_line, nonvoid_always_line;

// The comma expression counts how often the macro evaluates its condition, and the extra
// parentheses keep the comma from splitting the macro's argument. The check must stay on the line
// right after the __LINE__ + 1 assignment, or the expected line is wrong; the same holds in the
// next three functions.
void void_check(int value)
{
    void_line = __LINE__ + 1;
    Kel_AssertVoid((++evaluations, value > 0));
    reached_end = true;
}

u32 nonvoid_check(int value)
{
    nonvoid_line = __LINE__ + 1;
    Kel_AssertNonvoid((++evaluations, value > 0));
    // Any nonzero value would do: it must differ from the 0 that a failed check returns.
    return 7;
}

void void_always()
{
    void_always_line = __LINE__ + 1;
    Kel_AssertVoidAlways();
}

const int *nonvoid_always()
{
    static const int target = 0;
    nonvoid_always_line = __LINE__ + 1;
    Kel_AssertNonvoidAlways();
    return &target; // unreachable; the check returns 0 (null) first
}

// The wait flag, callback and status are globals that outlive a test, so each test's changes are
// undone here to keep the tests independent of their order.
class Assertions : public testing::Test {
protected:
    void SetUp() override
    {
        saved_wait = Kel_AssertWait;
        reports.clear();
        evaluations = 0;
        reached_end = false;
    }
    void TearDown() override
    {
        Kel_AssertWait = saved_wait;
        Kel_AssertSetCallback(nullptr);
        Kel_AssertStatus = KEL_ASSERT_NONE;
    }
    s32 saved_wait = 1;
};

// The stop arrives as an exception, so the one report recorded must have been made before it.
TEST_F(Assertions, FailedCheckStopsTheCoreByDefaultAfterTellingTheCallback)
{
    ASSERT_EQ(Kel_AssertWait, 1) << "the default when the image is loaded";
    Kel_AssertSetCallback(record_report);
    try {
        void_check(0);
        FAIL() << "the core did not stop";
    } catch (const vboard::CoreStopped &stop) {
        EXPECT_EQ(stop.reason, "assertion failed");
        EXPECT_EQ(stop.where, "kel_assert_test.cpp:" + std::to_string(void_line));
    }
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].file, "kel_assert_test.cpp");
    EXPECT_EQ(reports[0].line, void_line);
    EXPECT_FALSE(reached_end);
}

// Reports are expected in call order. Four checks fail but only two evaluate an expression, since
// the Always forms have none.
TEST_F(Assertions, WithoutWaitAFailedCheckReturnsEarlyAndRecordsTheFailure)
{
    Kel_AssertWait = 0;
    Kel_AssertSetCallback(record_report);

    void_check(0);
    EXPECT_FALSE(reached_end);
    EXPECT_EQ(Kel_AssertStatus, KEL_ASSERT_OCCURRED);
    EXPECT_EQ(nonvoid_check(0), 0U);
    void_always();
    EXPECT_EQ(nonvoid_always(), nullptr);
    EXPECT_EQ(Kel_AssertStatus, KEL_ASSERT_OCCURRED);

    ASSERT_EQ(reports.size(), 4U);
    const s32 lines[] = {void_line, nonvoid_line, void_always_line, nonvoid_always_line};
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].file, "kel_assert_test.cpp");
        EXPECT_EQ(reports[i].line, lines[i]);
    }
    EXPECT_EQ(evaluations, 2) << "each checked expression is evaluated once";
}

// The status describes the latest check only: one that holds erases an earlier failure, so the
// status must be read before another check runs.
TEST_F(Assertions, CheckThatHoldsClearsTheStatusAndCarriesOn)
{
    Kel_AssertWait = 0;
    Kel_AssertSetCallback(record_report);
    void_check(0);
    ASSERT_EQ(Kel_AssertStatus, KEL_ASSERT_OCCURRED);

    void_check(1);
    EXPECT_TRUE(reached_end);
    EXPECT_EQ(Kel_AssertStatus, KEL_ASSERT_NONE);
    // Set by hand so that the non-void form is also seen to clear it, without adding a second
    // report.
    Kel_AssertStatus = KEL_ASSERT_OCCURRED;
    EXPECT_EQ(nonvoid_check(1), 7U);
    EXPECT_EQ(Kel_AssertStatus, KEL_ASSERT_NONE);
    EXPECT_EQ(reports.size(), 1U);
    EXPECT_EQ(evaluations, 3);
}

// Kel_Assert is called directly, and with the wait flag at 0 it returns to the test instead of
// stopping the core.
TEST_F(Assertions, RemovedCallbackIsNoLongerTold)
{
    Kel_AssertWait = 0;
    Kel_AssertSetCallback(record_report);
    Kel_AssertSetCallback(nullptr);
    Kel_Assert("somewhere.c", 12);
    EXPECT_TRUE(reports.empty());
}

struct FileNameCase {
    const char *path;
    const char *name;
};

// The name starts after the last '/', and only a path without one is cut at the last '\'. So
// "a\b/c\d.cpp" gives "c\d.cpp", and a path ending in '/' gives an empty name.
TEST(AssertFileName, IsThePathWithoutItsDirectories)
{
    const FileNameCase cases[] = {
        {"libsrc/gpio/src/kgpio.cpp", "kgpio.cpp"},
        {"/abs/path/x.cpp", "x.cpp"},
        {"C:\\fw\\src\\kgpio.cpp", "kgpio.cpp"},
        {"kgpio.cpp", "kgpio.cpp"},
        // A '/' wins over any '\', wherever the backslash is.
        {"a\\b/c\\d.cpp", "c\\d.cpp"},
        {"a/b\\c.cpp", "b\\c.cpp"},
        {"dir/", ""},
        {"", ""},
    };
    for (const FileNameCase &c : cases)
        EXPECT_STREQ(Kel_FileName(c.path), c.name) << c.path;
    static_assert(Kel_FileName("x/y.cpp")[0] == 'y', "usable at compile time");
    EXPECT_STREQ(__FILENAME__, "kel_assert_test.cpp");
}

} // namespace kel_assert_test
