// The core's memory map: DDR and OCM as the core model's own memory, everything else (and
// the DDR ranges the board asks for) as MMIO windows whose accesses reach the board's bus,
// checked against the live translation tables on the way.
#include "iss/image_core.h"
#include "numbers.h"

#include "core/run_control.h"

#include <stdexcept>

namespace vboard::iss {

namespace {

constexpr unsigned kBlockScanLimit = 256; // instructions: more than a translated block holds
constexpr uint64_t kLargestAccess = 64;   // bytes: a four-register SIMD structure access

// DDR is mapped by the tables, as the plain memory around it: no walk for the DDR ranges
// that reach the bus either.
bool in_ddr(uint64_t address)
{
    return address - ImageRunner::kDdr0Base < ImageRunner::kDdr0Size ||
           address - ImageRunner::kDdr1Base < ImageRunner::kDdr1Size;
}

} // namespace

// `devices`: a window of device registers, whose 64-bit accesses are made whole (see the
// wide accesses below). DDR on the bus is left to the halves: the firmware's DDR accesses
// are 32 bits wide at most, and the look at the instruction would slow each.
void ImageRunner::Core::map_bus(uint64_t start, uint64_t end, bool devices)
{
    mmio_windows.push_back(std::make_unique<MmioWindow>(MmioWindow{this, start, devices}));
    check(uc_mmio_map(uc, start, end - start, &Core::mmio_read, mmio_windows.back().get(), &Core::mmio_write,
                      mmio_windows.back().get()),
          "mapping the bus");
}

// DDR is plain memory except the ranges in `ddr_on_bus` (sorted, page-aligned), which the
// board's DDR model answers through the bus.
void ImageRunner::Core::map_memory(const std::vector<Range> &ddr_on_bus)
{
    for (const auto &[base, size] : {std::pair{kDdr0Base, kDdr0Size}, std::pair{kDdr1Base, kDdr1Size}}) {
        uint64_t at = base;
        for (const Range &r : ddr_on_bus) {
            if (r.base % kPageSize != 0 || r.size % kPageSize != 0)
                throw std::logic_error("DDR ranges for the bus must be whole pages");
            if (r.base < base || r.base >= base + size)
                continue;
            if (r.base < at || r.base + r.size > base + size)
                throw std::logic_error("DDR ranges for the bus must be sorted and lie in one region each");
            if (r.base > at)
                check(uc_mem_map(uc, at, r.base - at, UC_PROT_ALL), "mapping DDR");
            map_bus(r.base, r.base + r.size, false);
            at = r.base + r.size;
        }
        if (at < base + size)
            check(uc_mem_map(uc, at, base + size - at, UC_PROT_ALL), "mapping DDR");
    }
    check(uc_mem_map(uc, kOcmBase, kOcmSize, UC_PROT_ALL), "mapping OCM");
    // Everything else the 42-bit physical space holds is the board's bus: the bus answers
    // for its devices and stops the run at an address nothing claims.
    map_bus(kDdr0Base + kDdr0Size, kOcmBase, true);
    map_bus(kOcmBase + kOcmSize, kDdr1Base, true);
    map_bus(kDdr1Base + kDdr1Size, kPhysicalTop, true);
}

// With the MMU on, an access that the live tables leave invalid is a translation fault:
// it never reaches the bus. The instruction still completes in the emulated core (a load
// gets 0) before the PC moves to the vector; the firmware's abort handlers never return,
// so nothing sees that.
bool ImageRunner::Core::translation_fault(uint64_t address, bool is_write)
{
    if (!translation.mmu_on() || in_ddr(address))
        return false;
    const WalkResult w = translation.walk(address);
    if (w.mapped)
        return false;
    untranslated_access(address, is_write, w.level);
    return true;
}

uint64_t ImageRunner::Core::bus_read(uint64_t address, unsigned size)
{
    if (stopping())
        return 0;
    if (translation_fault(address, false))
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
    if (stopping())
        return;
    if (translation_fault(address, true))
        return;
    try {
        bus.write(address, size, value);
    } catch (...) {
        fail(std::current_exception());
    }
}

// ---- whole 64-bit device accesses -------------------------------------------------------

// The emulator hands an MMIO region at most 4 bytes at a time, so a 64-bit load or store
// reaches the MMIO callbacks as two 32-bit halves, low half first, one right after the
// other, which a register of 64 bits (GICR_TYPER) would see as two accesses. At a device
// window's first half, the instruction under way tells whether it is one of 64 bits: then
// the read is made whole at once and the second half takes its part, or the write waits
// for its second half and is made whole then. (A memory hook would see the whole access,
// but any memory hook takes every memory access of the core model off its fast path.)
// Narrower accesses reach the callbacks whole.

// Whether the 4 bytes at `address` are the low half of a 64-bit access of the instruction
// under way (of one register, or of either register of a pair). A device register is
// polled from the same few blocks for the whole run: the answer for a block and an
// address is kept, as the code does not change.
bool ImageRunner::Core::starts_wide_access(uint64_t address)
{
    // Device memory takes no unaligned access.
    if (address % 8 != 0)
        return false;
    const std::pair<uint64_t, uint64_t> key{reg(UC_ARM64_REG_PC), address};
    if (const auto known = wide_starts.find(key); known != wide_starts.end())
        return known->second;
    const std::optional<DataAccess> access = access_under_way(address).access;
    const uint64_t at = access ? address - access->address : 0;
    const bool wide_start = access && access->element_bytes == 8 && at % 8 == 0 && at < uint64_t{8} * access->elements;
    wide_starts.emplace(key, wide_start);
    return wide_start;
}

// The second half of a 64-bit access, if `address` is where it is due; any other access
// ends a wide one whose second half never came (its first half stopped the core).
bool ImageRunner::Core::second_half(uint64_t address)
{
    const bool due = wide.pending && address == wide.address + 4;
    wide.pending = false;
    return due;
}

uint64_t ImageRunner::Core::device_read(uint64_t address, unsigned size)
{
    if (second_half(address))
        return wide.value >> 32;
    if (size == 4 && starts_wide_access(address)) {
        wide = WideAccess{address, bus_read(address, 8), true};
        return wide.value & 0xFFFFFFFF;
    }
    return bus_read(address, size);
}

void ImageRunner::Core::device_write(uint64_t address, unsigned size, uint64_t value)
{
    if (second_half(address)) {
        bus_write(wide.address, 8, (value << 32) | wide.value);
        return;
    }
    if (size == 4 && starts_wide_access(address)) {
        wide = WideAccess{address, value & 0xFFFFFFFF, true};
        return;
    }
    bus_write(address, size, value);
}

// The emulated core brings its PC up to date only at the start of a block; the access
// under way is the first load or store from there that reaches `address`.
ImageRunner::Core::AccessUnderWay ImageRunner::Core::access_under_way(uint64_t address) const
{
    const uint64_t start = reg(UC_ARM64_REG_PC);
    for (uint64_t pc = start; pc < start + 4 * kBlockScanLimit; pc += 4) {
        const auto access = data_access(read_insn(pc), pc, [this](unsigned n, bool stack_pointer) {
            return general_register(n, stack_pointer);
        });
        if (access && address >= access->address && address - access->address < kLargestAccess)
            return AccessUnderWay{pc, access};
    }
    return AccessUnderWay{start, std::nullopt};
}

bool ImageRunner::Core::unmapped(uc_mem_type type, uint64_t address, int size)
{
    const uint64_t pc = reg(UC_ARM64_REG_PC);
    const bool fetch = type == UC_MEM_FETCH_UNMAPPED;
    const std::string access = fetch ? "instruction fetch"
                                     : std::to_string(size * 8) + "-bit " +
                                           (type == UC_MEM_WRITE_UNMAPPED ? "write" : "read");
    fail(std::make_exception_ptr(
        CoreStopped{"data abort at " + hex(address), access + " at " + where(fetch ? address : pc)}));
    return false;
}

uint64_t ImageRunner::Core::mmio_read(uc_engine *, uint64_t offset, unsigned size, void *window)
{
    const auto *w = static_cast<MmioWindow *>(window);
    const uint64_t address = w->base + offset;
    return w->devices ? w->core->device_read(address, size) : w->core->bus_read(address, size);
}

void ImageRunner::Core::mmio_write(uc_engine *, uint64_t offset, unsigned size, uint64_t value, void *window)
{
    const auto *w = static_cast<MmioWindow *>(window);
    const uint64_t address = w->base + offset;
    if (w->devices)
        w->core->device_write(address, size, value);
    else
        w->core->bus_write(address, size, value);
}

bool ImageRunner::Core::unmapped_hook(uc_engine *, uc_mem_type type, uint64_t address, int size, int64_t, void *self)
{
    return static_cast<Core *>(self)->unmapped(type, address, size);
}

} // namespace vboard::iss
