// The image's stage 1 translation as the core sees it: the EL3 translation registers in
// the CPU model and the tables they point at in the core model's memory. The emulated
// core runs with its own MMU off (see image_core.h), so the accesses that reach the bus
// are checked here, and the data cache asks here which addresses are write-back.
#pragma once

#include "core/cpu.h"
#include "iss/stage1_walk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vboard::iss {

class LiveTranslation {
public:
    // The EL3 system registers as the CPU model holds them.
    using RegisterReader = std::function<uint64_t(SysReg)>;

    // `read`: a 64-bit descriptor at a physical address, as the core's table walker reads it.
    LiveTranslation(RegisterReader registers, DescriptorReader read);

    bool mmu_on() const;

    // Where the walk of the live tables ends for `va`; mapped at level 0 with the MMU off.
    // The answer for a page is kept, as a TLB keeps it: until the translation registers
    // change or a TLB invalidation. Tables rewritten without one may go unseen, as on the
    // core.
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

    // The walks kept, one per slot of pages (a device access polls the same few
    // registers), each under its page number.
    struct WalkEntry {
        uint64_t page = kNoPage;
        WalkResult result;
    };
    static constexpr uint64_t kNoPage = ~0ULL;
    static constexpr size_t kWalkSlots = 64;

    RegisterReader registers_;
    DescriptorReader read_;
    AttributeEntry attributes_;
    mutable std::array<WalkEntry, kWalkSlots> walks_;
};

} // namespace vboard::iss
