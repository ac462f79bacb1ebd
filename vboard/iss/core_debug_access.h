// A debugger's access to the emulated core (Unicorn): registers as an EL3 core shows
// them, the plain memory of the board, and breakpoints kept as code hooks, so that no
// instruction word of the image ever changes.
#pragma once

#include "iss/debugger.h"

#include <unicorn/unicorn.h>

#include <map>
#include <optional>
#include <vector>

namespace vboard::iss {

class CoreDebugAccess : public DebugAccess {
public:
    struct Region {
        uint64_t base;
        uint64_t size;
    };

    // `plain_memory`: the regions a debugger may read and write; `code`: the one the core
    // runs from, where breakpoints go.
    CoreDebugAccess(uc_engine *uc, std::vector<Region> plain_memory, Region code);
    ~CoreDebugAccess() override;
    CoreDebugAccess(const CoreDebugAccess &) = delete;
    CoreDebugAccess &operator=(const CoreDebugAccess &) = delete;

    CoreRegisters registers() const override;
    void set_registers(const CoreRegisters &registers) override;
    std::optional<std::vector<uint8_t>> read_memory(uint64_t address, size_t size) const override;
    bool write_memory(uint64_t address, const std::vector<uint8_t> &bytes) override;
    bool insert_breakpoint(uint64_t address) override;
    void remove_breakpoint(uint64_t address) override;

    // Before the core resumes at `pc`: a continue stops at breakpoints, but not at one on
    // `pc` itself, whose instruction it runs first; a step stops before the next
    // instruction, whatever breakpoints say.
    void resuming(uint64_t pc, bool step);
    // Once the core has stopped again: what the step needed goes.
    void resumed();
    // Whether the core stopped at a breakpoint since it last resumed.
    bool stopped_at_breakpoint() const { return hit_; }

private:
    static void breakpoint_hook(uc_engine *uc, uint64_t address, uint32_t size, void *self);
    static void step_hook(uc_engine *uc, uint64_t address, uint32_t size, void *self);
    bool plain(uint64_t address, size_t size) const;
    void retranslate_code();

    uc_engine *uc_;
    std::vector<Region> plain_memory_;
    Region code_;
    struct Breakpoint {
        uc_hook hook;
        unsigned inserted; // GDB may place a software and a hardware one on one address
    };
    std::map<uint64_t, Breakpoint> breakpoints_;
    bool armed_ = false;
    std::optional<uint64_t> pass_once_;
    bool hit_ = false;
    std::optional<uc_hook> step_hook_;
    unsigned step_instructions_ = 0;
};

} // namespace vboard::iss
