// The core's memory map: DDR and OCM as plain memory, which the core reaches through its
// page table once it has touched a page; everything else below 4 TiB (and the DDR ranges
// the board asks for) is the board's bus, one access of the instruction's width, checked
// against the live translation tables on the way.
#include "input/numbers.h"
#include "iss/image_core.h"

#include "core/host_span.h"
#include "core/run_control.h"


namespace vboard::iss {

namespace {

// DDR is mapped by the tables, as the plain memory around it: no walk for the DDR ranges
// that reach the bus either.
bool in_ddr(uint64_t address)
{
    return address - ImageRunner::kDdr0Base < ImageRunner::kDdr0Size ||
           address - ImageRunner::kDdr1Base < ImageRunner::kDdr1Size;
}

} // namespace

// The DDR the board's model answers comes here at every access: the stretches no fault
// acts on through the bus's direct window, as the firmware compiled for the PC reaches
// them, the rest through the bus. A page of plain memory comes here once, on the core's
// first access to it, and goes in the page table.
uint64_t ImageRunner::Core::read(uint64_t address, unsigned size)
{
    if (const uint8_t *at = bus.direct_window().serve(address, size, false))
        return load_host(at, size);
    if (const uint8_t *at = memory.at(address, size)) {
        memory.map_page(address);
        return load_host(at, size);
    }
    return bus_read(address, size);
}

void ImageRunner::Core::write(uint64_t address, unsigned size, uint64_t value)
{
    if (uint8_t *at = bus.direct_window().serve(address, size, true))
        return store_host(at, size, value);
    if (uint8_t *at = memory.at(address, size)) {
        memory.map_page(address);
        return store_host(at, size, value);
    }
    bus_write(address, size, value);
}

// Whether a bus access does not happen: the run is ending, nothing lies at the address,
// or (with the MMU on) the live tables leave it invalid, a translation fault. The last two
// stop the core on the instruction, with the access undone.
bool ImageRunner::Core::refused(uint64_t address, unsigned size, bool is_write)
{
    if (stopping())
        return true;
    std::optional<unsigned> fault_level;
    if (address < kPhysicalTop) {
        if (in_ddr(address) || !translation.mmu_on())
            return false;
        const WalkResult w = translation.walk(address);
        if (w.mapped)
            return false;
        fault_level = w.level;
    }
    if (!aborted)
        aborted = AbortedAccess{address, size, is_write, fault_level};
    core->abort_access();
    return true;
}

uint64_t ImageRunner::Core::bus_read(uint64_t address, unsigned size)
{
    if (refused(address, size, false))
        return 0;
    try {
        return bus.read(address, size);
    } catch (...) {
        fail(std::current_exception());
        return 0;
    }
}

void ImageRunner::Core::bus_write(uint64_t address, unsigned size, uint64_t value)
{
    if (refused(address, size, true))
        return;
    try {
        bus.write(address, size, value);
    } catch (...) {
        fail(std::current_exception());
    }
}

} // namespace vboard::iss
