// The image's stage 1 translation as the core sees it: the EL3 translation registers in
// the CPU model and the tables they point at in the core model's memory. The emulated
// core runs with its own MMU off (see image_core.h), so the accesses that reach the bus
// are checked here, and the data cache asks here which addresses are write-back.
#pragma once

#include "core/cpu.h"
#include "iss/stage1_walk.h"

#include <cstdint>

namespace vboard::iss {

class LiveTranslation {
public:
    // `read`: a 64-bit descriptor at a physical address, as the core's table walker reads it.
    LiveTranslation(const Cpu &cpu, DescriptorReader read);

    bool mmu_on() const;

    // Where the walk of the live tables ends for `va`; mapped at level 0 with the MMU off.
    WalkResult walk(uint64_t va) const;

    // Whether the live tables map `address` as normal memory that is inner write-back, so
    // that a data access there may be cached (never with the MMU off, where every data
    // access is Device-nGnRnE).
    bool maps_write_back(uint64_t address);

    // The translation registers changed or a TLB invalidation ran: what was kept goes.
    void forget();

private:
    // What the last walk for an attribute found, as a TLB entry keeps it: it stands until
    // the translation registers change or a TLB invalidation.
    struct AttributeEntry {
        uint64_t base = 0;
        uint64_t size = 0; // 0: no entry
        bool write_back = false;
    };

    const Cpu &cpu_;
    DescriptorReader read_;
    AttributeEntry attributes_;
};

} // namespace vboard::iss
