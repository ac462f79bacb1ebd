// What the EL3 system around the recompiler needs to know about an A64 instruction:
// whether CPTR_EL3.TFP traps it, and the fields of the system instructions it executes
// itself.
#pragma once

#include "iss/sysreg_encoding.h"

#include <cstdint>
#include <optional>

namespace vboard::iss {

// True for the instructions that CPTR_EL3.TFP traps: SIMD and floating-point data
// processing and SIMD and floating-point loads and stores (Arm ARM C4.1). Accesses to
// FPCR and FPSR are system-register accesses and are classified with those.
bool uses_fp_simd(uint32_t insn);

// A system instruction (Arm ARM C5.2, C5.3): MRS, MSR (register), SYS and MSR (immediate).
struct SystemInstruction {
    enum class Kind { Mrs, Msr, Sys, MsrImmediate } kind;
    // For MSR (immediate): op1, op2 and the immediate in crm; op0 and crn are 0.
    SysEncoding encoding;
    unsigned rt; // 31: the zero register
};

// Nothing for any other instruction, hints and barriers among them.
std::optional<SystemInstruction> system_instruction(uint32_t insn);

inline constexpr uint32_t kInsnEret = 0xD69F03E0;
inline constexpr uint32_t kInsnBranchToSelf = 0x14000000; // b .
// UDF #0xC0DE: permanently undefined, so the recompiler leaves it to the system; what the
// core is handed instead of a word the system handles itself.
inline constexpr uint32_t kInsnHandOver = 0x0000C0DE;

} // namespace vboard::iss
