// The PMC global register block's general-storage registers: GGS 0-7 and PGGS 0-3, each
// holding what was last written to it, by the firmware over the bus or by the system
// controller from outside. The SC learns of the firmware's writes through a listener.
#pragma once

#include "core/register_block.h"

#include <array>
#include <functional>

namespace vboard {

class PmcGlobal : public RegisterBlock {
public:
    static constexpr uint64_t kBase = 0xF1110000;
    static constexpr uint64_t kSize = 0x10000;

    // Offsets of the storage registers in the block.
    static constexpr uint64_t kGgs0 = 0x30;   // GGS_REG0..7: 0x30..0x4C
    static constexpr uint64_t kPggs0 = 0x50;  // PGGS_REG0..3: 0x50..0x5C
    static constexpr uint64_t kGgs3 = kGgs0 + 3 * 4;
    static constexpr uint64_t kGgs4 = kGgs0 + 4 * 4;
    static constexpr uint64_t kPggs1 = kPggs0 + 1 * 4;
    static constexpr uint64_t kPggs3 = kPggs0 + 3 * 4;

    // Called after each firmware write with the register's offset, old and new value.
    using Listener = std::function<void(uint64_t offset, uint32_t before, uint32_t after)>;

    PmcGlobal();

    // Handle of the system controller and of tests.
    uint32_t value(uint64_t offset) const { return cells_.at(index(offset)); }
    void external_write(uint64_t offset, uint32_t v) { cells_.at(index(offset)) = v; }
    void set_listener(Listener listener) { listener_ = std::move(listener); }

private:
    static size_t index(uint64_t offset) { return (offset - kGgs0) / 4; }

    std::array<uint32_t, 12> cells_{};
    Listener listener_;
};

} // namespace vboard
