// Runs a test body in a child process, so that it meets the firmware's globals as a
// power-on leaves them (zero-initialised data cleared, initialised data as loaded).
// Failures inside the body are printed by the child and fail the calling test.
#pragma once

#include <functional>

void in_fresh_process(const std::function<void()> &body);
