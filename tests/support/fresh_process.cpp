// Child-process runner for tests that need the firmware's state as at power-on.
#include "fresh_process.h"

#include "run/child_exit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <sys/wait.h>
#include <unistd.h>

void in_fresh_process(const std::function<void()> &body)
{
    // Output still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0) << "cannot fork";
    if (pid == 0) {
        int code = 0;
        try {
            body();
            // Failures recorded in the child stay in its own memory; the exit code carries them to
            // the parent.
            code = testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "uncaught exception: %s\n", error.what());
            code = 2;
        } catch (...) {
            std::fprintf(stderr, "uncaught exception\n");
            code = 2;
        }
        // The child must end here, or it would return into the calling test and run on beside the
        // parent.
        vboard::exit_child(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test body failed in its own process";
}
