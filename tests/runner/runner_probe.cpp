// A test program for the test programs' main. ctest runs it twice: the FreshProcess tests
// alone must pass, each meeting the program's globals as loaded; all of it must give the
// summary that counts each kind of end below, with the failing tests' output shown (a
// leak fails only in the sanitizer build).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace runner_probe {

int runs_seen = 0; // a global as the program loads it

TEST(FreshProcess, FirstTestFindsTheGlobalAsLoaded)
{
    EXPECT_EQ(runs_seen, 0);
    ++runs_seen;
}

TEST(FreshProcess, SecondTestFindsItAsLoadedToo)
{
    EXPECT_EQ(runs_seen, 0);
    ++runs_seen;
}

TEST(Ends, FailedExpectation) { ADD_FAILURE() << "a failure the probe makes"; }

TEST(Ends, Abort) { std::abort(); }

TEST(Ends, ExitWithStatusZeroBeforeTheTestFinishes) { std::exit(0); }

TEST(Ends, Skip) { GTEST_SKIP() << "a skip the probe makes"; }

// Fails where LeakSanitizer runs, passes elsewhere.
TEST(Ends, Leak)
{
    int *volatile lost = new int[4];
    lost[0] = 1;
    lost = nullptr;
}

// Kept by a global, as a lazily made table is: no leak.
TEST(Ends, AllocationAGlobalKeeps)
{
    static const std::vector<std::string> *const kept = new std::vector<std::string>{"kept by a global"};
    EXPECT_EQ(kept->size(), 1U);
}

} // namespace runner_probe
