// A stage 1 translation table walk, 4 KiB granule (Arm ARM D8.2), as the core model needs
// it to give a fault its status code: where the walk ends, and at which level.
#pragma once

#include <cstdint>
#include <functional>

namespace vboard::iss {

struct WalkResult {
    bool mapped = false;    // a valid block or page describes the address
    unsigned level = 0;     // the level of the block, page or invalid descriptor
    uint64_t descriptor = 0;
};

// Reads the 64-bit descriptor at a physical address.
using DescriptorReader = std::function<uint64_t(uint64_t address)>;

// Walks from the table at `ttbr` for a region of 2^(64 - t0sz) bytes.
WalkResult walk_stage1(uint64_t ttbr, unsigned t0sz, uint64_t va, const DescriptorReader &read);

} // namespace vboard::iss
