// A bad option or scenario: the message names what is wrong; the CLI exits with 2.
#pragma once

#include <stdexcept>

namespace vboard {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace vboard
