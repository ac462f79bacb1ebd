// A debugger's access to the core model: registers as an EL3 core shows them, the plain
// memory of the board, and breakpoints kept beside the code (the core translates the
// instruction at one as a word that reaches the system), so that no instruction word of
// the image ever changes.
#pragma once

#include "iss/core_model.h"
#include "iss/debugger.h"
#include "iss/el3_pstate.h"
#include "iss/guest_memory.h"

#include <map>
#include <optional>
#include <vector>

namespace vboard::iss {

class CoreDebugAccess : public DebugAccess {
public:
    // `code`: the region the core runs from, where breakpoints go.
    CoreDebugAccess(CoreModel &core, El3Pstate &pstate, GuestMemory &memory, GuestMemory::Range code);

    CoreRegisters registers() const override;
    void set_registers(const CoreRegisters &registers) override;
    std::optional<std::vector<uint8_t>> read_memory(uint64_t address, size_t size) const override;
    bool write_memory(uint64_t address, const std::vector<uint8_t> &bytes) override;
    bool insert_breakpoint(uint64_t address) override;
    void remove_breakpoint(uint64_t address) override;

    bool has_breakpoint(uint64_t address) const { return breakpoints_.count(address) != 0; }

private:
    CoreModel &core_;
    El3Pstate &pstate_;
    GuestMemory &memory_;
    GuestMemory::Range code_;
    std::map<uint64_t, unsigned> breakpoints_; // GDB may place a software and a hardware one on one address
};

} // namespace vboard::iss
