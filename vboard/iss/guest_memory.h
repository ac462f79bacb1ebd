// The board's plain memory as the core model sees it: DDR and OCM in host memory, reserved
// whole and filled as the guest touches it, and put page by page in the core's page table,
// through which its translated code reaches it directly.
#pragma once

#include "iss/core_model.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vboard::iss {

class GuestMemory {
public:
    struct Range {
        uint64_t base;
        uint64_t size;
    };

    // `regions`: the plain memory, below the top of the core's page table; `holes`: pages
    // inside it that are not plain memory (page-aligned, each inside one region), which the
    // page table never holds.
    GuestMemory(CoreModel &core, const std::vector<Range> &regions, std::vector<Range> holes);
    ~GuestMemory();
    GuestMemory(const GuestMemory &) = delete;
    GuestMemory &operator=(const GuestMemory &) = delete;

    // The host bytes of [address, address + size) when all of it is plain memory of one
    // region; nullptr otherwise.
    uint8_t *at(uint64_t address, size_t size) const;

    // Puts the page of `address`, which at() finds plain, into the page table.
    void map_page(uint64_t address);

private:
    struct Block {
        uint64_t base;
        uint64_t size;
        uint8_t *host;
    };

    bool in_hole(uint64_t address, size_t size) const;

    std::vector<Block> blocks_;
    std::vector<Range> holes_;
    void **page_table_;
};

} // namespace vboard::iss
