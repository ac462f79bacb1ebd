// How much of a stack a run used: what the image runner measures on the painted EL3 stack
// and what every report of an image run carries.
#pragma once

#include <cstdint>

namespace vboard {

struct StackUse {
    uint64_t size_bytes = 0;
    uint64_t used_bytes = 0;
};

} // namespace vboard
