// The board's plain memory as the core model sees it: DDR and OCM in host memory, reserved
// whole and filled as the guest touches it, and the page table through which the
// recompiler's translated code reaches it directly.
#pragma once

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

    static constexpr uint64_t kPageSize = 0x1000;
    // The page table covers the physical addresses below 2^36, where DDR and OCM lie; every
    // address above reaches the core's callbacks.
    static constexpr unsigned kAddressBits = 36;

    // `regions`: the plain memory; `holes`: pages inside it that are not plain memory
    // (page-aligned, each inside one region), which the page table never holds.
    GuestMemory(const std::vector<Range> &regions, std::vector<Range> holes);
    ~GuestMemory();
    GuestMemory(const GuestMemory &) = delete;
    GuestMemory &operator=(const GuestMemory &) = delete;

    // The host bytes of [address, address + size) when all of it is plain memory of one
    // region; nullptr otherwise.
    uint8_t *at(uint64_t address, size_t size) const;

    // Puts the page of `address`, which at() finds plain, into the page table.
    void map_page(uint64_t address);

    void **page_table() const { return page_table_; }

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
