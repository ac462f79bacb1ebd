// The emulated core as a debugger sees it.
#include "iss/core_debug_access.h"

#include "iss/core_model_library.h"
#include "iss/el3_pstate.h"
#include "iss/uc_registers.h"

namespace vboard::iss {

namespace {

constexpr uint64_t kInstructionSize = 4;

uint64_t read_reg(uc_engine *uc, int id)
{
    uint64_t value = 0;
    uc_reg_read(uc, id, &value);
    return value;
}

void write_reg(uc_engine *uc, int id, uint64_t value) { uc_reg_write(uc, id, &value); }

} // namespace

CoreDebugAccess::CoreDebugAccess(uc_engine *uc, std::vector<Region> plain_memory, Region code)
    : uc_(uc), plain_memory_(std::move(plain_memory)), code_(code)
{
}

CoreDebugAccess::~CoreDebugAccess()
{
    for (const auto &[address, breakpoint] : breakpoints_)
        uc_hook_del(uc_, breakpoint.hook);
}

CoreRegisters CoreDebugAccess::registers() const
{
    CoreRegisters r;
    for (unsigned n = 0; n < r.x.size(); ++n)
        r.x[n] = read_reg(uc_, uc_x_register(n));
    r.sp = read_reg(uc_, UC_ARM64_REG_SP);
    r.pc = read_reg(uc_, UC_ARM64_REG_PC);
    r.cpsr = static_cast<uint32_t>(el3_spsr(read_reg(uc_, UC_ARM64_REG_PSTATE)));
    for (unsigned n = 0; n < r.v.size(); ++n)
        uc_reg_read(uc_, uc_v_register(n), r.v[n].data());
    r.fpsr = static_cast<uint32_t>(read_reg(uc_, UC_ARM64_REG_FPSR));
    r.fpcr = static_cast<uint32_t>(read_reg(uc_, UC_ARM64_REG_FPCR));
    return r;
}

void CoreDebugAccess::set_registers(const CoreRegisters &r)
{
    for (unsigned n = 0; n < r.x.size(); ++n)
        write_reg(uc_, uc_x_register(n), r.x[n]);
    write_reg(uc_, UC_ARM64_REG_SP, r.sp);
    write_reg(uc_, UC_ARM64_REG_PC, r.pc);
    write_reg(uc_, UC_ARM64_REG_PSTATE, el1_spsr(r.cpsr));
    for (unsigned n = 0; n < r.v.size(); ++n)
        uc_reg_write(uc_, uc_v_register(n), r.v[n].data());
    write_reg(uc_, UC_ARM64_REG_FPSR, r.fpsr);
    write_reg(uc_, UC_ARM64_REG_FPCR, r.fpcr);
}

namespace {

bool inside(const CoreDebugAccess::Region &region, uint64_t address, size_t size)
{
    return address >= region.base && address - region.base <= region.size &&
           size <= region.size - (address - region.base);
}

} // namespace

bool CoreDebugAccess::plain(uint64_t address, size_t size) const
{
    for (const Region &region : plain_memory_) {
        if (inside(region, address, size))
            return true;
    }
    return false;
}

// Translated code carries the hooks it was translated with. The emulator's flush of all
// translated code walks the whole address map (seconds, with DDR and the bus mapped);
// dropping what was translated from the code region is as good and takes no time.
void CoreDebugAccess::retranslate_code() { remove_translated_code(uc_, code_.base, code_.base + code_.size); }

std::optional<std::vector<uint8_t>> CoreDebugAccess::read_memory(uint64_t address, size_t size) const
{
    if (!plain(address, size))
        return std::nullopt;
    std::vector<uint8_t> bytes(size);
    if (size > 0 && uc_mem_read(uc_, address, bytes.data(), size) != UC_ERR_OK)
        return std::nullopt;
    return bytes;
}

bool CoreDebugAccess::write_memory(uint64_t address, const std::vector<uint8_t> &bytes)
{
    if (!plain(address, bytes.size()))
        return false;
    if (bytes.empty())
        return true;
    if (uc_mem_write(uc_, address, bytes.data(), bytes.size()) != UC_ERR_OK)
        return false;
    // Code the core has translated from here must be translated afresh.
    remove_translated_code(uc_, address, address + bytes.size());
    return true;
}

bool CoreDebugAccess::insert_breakpoint(uint64_t address)
{
    if (address % kInstructionSize != 0 || !inside(code_, address, kInstructionSize))
        return false;
    if (auto it = breakpoints_.find(address); it != breakpoints_.end()) {
        ++it->second.inserted;
        return true;
    }
    uc_hook hook;
    if (uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(&CoreDebugAccess::breakpoint_hook), this,
                    address, address) != UC_ERR_OK)
        return false;
    breakpoints_[address] = Breakpoint{hook, 1};
    remove_translated_code(uc_, address, address + kInstructionSize);
    return true;
}

void CoreDebugAccess::remove_breakpoint(uint64_t address)
{
    const auto it = breakpoints_.find(address);
    if (it == breakpoints_.end() || --it->second.inserted > 0)
        return;
    uc_hook_del(uc_, it->second.hook);
    breakpoints_.erase(it);
    remove_translated_code(uc_, address, address + kInstructionSize);
}

void CoreDebugAccess::resuming(uint64_t pc, bool step)
{
    armed_ = !step;
    hit_ = false;
    pass_once_.reset();
    if (!step) {
        if (breakpoints_.count(pc) != 0)
            pass_once_ = pc;
        return;
    }
    // A hook on every instruction for the one step only: the emulator's own instruction
    // count would stay hooked into all code it translates afterwards, and slow the rest
    // of the run many times over.
    step_instructions_ = 0;
    uc_hook hook;
    if (uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(&CoreDebugAccess::step_hook), this, 1, 0) ==
        UC_ERR_OK)
        step_hook_ = hook;
    retranslate_code();
}

void CoreDebugAccess::resumed()
{
    if (!step_hook_)
        return;
    uc_hook_del(uc_, *step_hook_);
    step_hook_.reset();
    retranslate_code();
}

void CoreDebugAccess::breakpoint_hook(uc_engine *uc, uint64_t address, uint32_t, void *self)
{
    auto *access = static_cast<CoreDebugAccess *>(self);
    if (!access->armed_ || access->hit_)
        return;
    if (access->pass_once_ == address) {
        access->pass_once_.reset();
        return;
    }
    // A stop from a code hook comes before the hooked instruction runs.
    access->hit_ = true;
    uc_emu_stop(uc);
}

void CoreDebugAccess::step_hook(uc_engine *uc, uint64_t, uint32_t, void *self)
{
    auto *access = static_cast<CoreDebugAccess *>(self);
    if (++access->step_instructions_ == 2)
        uc_emu_stop(uc);
}

} // namespace vboard::iss
