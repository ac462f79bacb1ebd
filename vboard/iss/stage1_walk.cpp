// Stage 1 walk with the 4 KiB granule: nine address bits per level, from the start level
// that the input size selects (Arm ARM D8.2.7).
#include "iss/stage1_walk.h"

namespace vboard::iss {

namespace {
constexpr unsigned kGranuleBits = 12;
constexpr unsigned kBitsPerLevel = 9;
constexpr uint64_t kOutputAddressMask = 0x0000FFFFFFFFF000ULL; // next-level table, bits 47:12
} // namespace

WalkResult walk_stage1(uint64_t ttbr, unsigned t0sz, uint64_t va, const DescriptorReader &read)
{
    const unsigned input_bits = 64 - t0sz;
    if (input_bits < 64 && (va >> input_bits) != 0)
        return WalkResult{false, 0, 0}; // outside the region: a level 0 translation fault
    // Levels needed to resolve input_bits - 12 bits, nine at a time, ending at level 3.
    const unsigned levels = (input_bits - kGranuleBits + kBitsPerLevel - 1) / kBitsPerLevel;
    unsigned level = 4 - levels;
    uint64_t table = ttbr & kOutputAddressMask;
    for (;; ++level) {
        const unsigned shift = kGranuleBits + kBitsPerLevel * (3 - level);
        const uint64_t index = (va >> shift) & ((1ULL << kBitsPerLevel) - 1);
        const uint64_t descriptor = read(table + 8 * index);
        const uint64_t type = descriptor & 3;
        if (level == 3)
            return WalkResult{type == 3, level, descriptor};
        if (type == 1) // a block; not allowed at level 0 with this granule
            return WalkResult{level > 0, level, descriptor};
        if (type != 3)
            return WalkResult{false, level, descriptor};
        table = descriptor & kOutputAddressMask;
    }
}

} // namespace vboard::iss
