// The core model as a debugger sees it.
#include "iss/core_debug_access.h"

#include <cstring>

namespace vboard::iss {

namespace {

// Gives a debugger registers, memory and breakpoints by combining the core, the separately held
// PSTATE and the guest memory. Whatever changes what the core should execute, a memory write or a
// breakpoint that comes or goes, also drops the translated code at that address, as the core would
// otherwise go on running its old translation.
constexpr uint64_t kInstructionSize = 4;

} // namespace

CoreDebugAccess::CoreDebugAccess(CoreModel &core, El3Pstate &pstate, GuestMemory &memory, GuestMemory::Range code)
    : core_(core), pstate_(pstate), memory_(memory), code_(code)
{
}

CoreRegisters CoreDebugAccess::registers() const
{
    CoreRegisters r;
    for (unsigned n = 0; n < r.x.size(); ++n)
        r.x[n] = core_.x(n);
    r.sp = core_.sp();
    r.pc = core_.pc();
    // PSTATE is read from and written to pstate_, not the core, so both directions must keep using
    // it.
    r.cpsr = static_cast<uint32_t>(pstate_.read());
    for (unsigned n = 0; n < r.v.size(); ++n) {
        const CoreModel::Vector v = core_.v(n);
        std::memcpy(r.v[n].data(), v.data(), r.v[n].size());
    }
    r.fpsr = core_.fpsr();
    r.fpcr = core_.fpcr();
    return r;
}

void CoreDebugAccess::set_registers(const CoreRegisters &r)
{
    for (unsigned n = 0; n < r.x.size(); ++n)
        core_.set_x(n, r.x[n]);
    core_.set_sp(r.sp);
    core_.set_pc(r.pc);
    pstate_.write(r.cpsr);
    for (unsigned n = 0; n < r.v.size(); ++n) {
        CoreModel::Vector v;
        std::memcpy(v.data(), r.v[n].data(), r.v[n].size());
        core_.set_v(n, v);
    }
    core_.set_fpsr(r.fpsr);
    core_.set_fpcr(r.fpcr);
}

std::optional<std::vector<uint8_t>> CoreDebugAccess::read_memory(uint64_t address, size_t size) const
{
    if (size == 0)
        return std::vector<uint8_t>{};
    // A null pointer refuses the whole range, so no partial data is returned.
    const uint8_t *bytes = memory_.at(address, size);
    if (!bytes)
        return std::nullopt;
    return std::vector<uint8_t>(bytes, bytes + size);
}

bool CoreDebugAccess::write_memory(uint64_t address, const std::vector<uint8_t> &bytes)
{
    if (bytes.empty())
        return true;
    uint8_t *at = memory_.at(address, bytes.size());
    if (!at)
        return false;
    std::memcpy(at, bytes.data(), bytes.size());
    // Code the core has translated from here must be translated afresh.
    core_.invalidate(address, bytes.size());
    return true;
}

bool CoreDebugAccess::insert_breakpoint(uint64_t address)
{
    // Comparing the offset, not base + size, cannot overflow, and the test against base before it
    // keeps the subtraction from wrapping. With base 0x1000 and size 0x100, 0x10FC is accepted and
    // 0x1100 refused.
    if (address % kInstructionSize != 0 || address < code_.base || address - code_.base >= code_.size)
        return false;
    if (++breakpoints_[address] == 1)
        core_.invalidate(address, kInstructionSize);
    return true;
}

void CoreDebugAccess::remove_breakpoint(uint64_t address)
{
    const auto it = breakpoints_.find(address);
    // An address without a breakpoint is ignored. One inserted twice goes from 2 to 1 here and
    // stays; only the second removal erases it.
    if (it == breakpoints_.end() || --it->second > 0)
        return;
    breakpoints_.erase(it);
    core_.invalidate(address, kInstructionSize);
}

} // namespace vboard::iss
