// What the core model needs to know about an A64 instruction that it cannot ask the
// emulator: whether it uses the SIMD and floating-point registers, and which address a
// load or store reaches (the fault address of a data abort).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace vboard::iss {

// True for the instructions that CPTR_EL3.TFP traps: SIMD and floating-point data
// processing and SIMD and floating-point loads and stores (Arm ARM C4.1). Accesses to
// FPCR and FPSR are system-register accesses and are classified with those.
bool uses_fp_simd(uint32_t insn);

struct DataAccess {
    uint64_t address; // the first byte the instruction accesses
    bool is_write;
    // Bytes of each register it loads or stores (a pair: of each of the two); 0 for the
    // SIMD structure accesses, which no device access uses.
    unsigned element_bytes = 0;
    unsigned elements = 1;
};

// Reads general-purpose register n (0 to 30); n == 31 is the stack pointer when
// `stack_pointer` is true and the zero register otherwise.
using RegisterReader = std::function<uint64_t(unsigned n, bool stack_pointer)>;

// The access of a load or store at `pc`, before the instruction has changed any register;
// nothing for an instruction that is not a load or store.
std::optional<DataAccess> data_access(uint32_t insn, uint64_t pc, const RegisterReader &reg);

} // namespace vboard::iss
