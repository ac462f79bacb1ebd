// A64 encoding groups (Arm ARM C4.1, "A64 instruction set encoding") as far as the EL3
// system around the recompiler needs them.
#include "iss/a64_decode.h"

namespace vboard::iss {

namespace {

uint32_t bits(uint32_t insn, unsigned high, unsigned low) { return (insn >> low) & ((1U << (high - low + 1)) - 1); }

} // namespace

bool uses_fp_simd(uint32_t insn)
{
    // op0 (bits 28:25) = x111: scalar floating point and Advanced SIMD data processing.
    if (bits(insn, 27, 25) == 0b111)
        return true;
    // op0 = x1x0 (loads and stores) with V (bit 26) set: SIMD and floating-point registers.
    return bits(insn, 27, 27) == 1 && bits(insn, 25, 25) == 0 && bits(insn, 26, 26) == 1;
}

std::optional<SystemInstruction> system_instruction(uint32_t insn)
{
    // 1101 0101 00 L op0(2) op1(3) CRn(4) CRm(4) op2(3) Rt(5)
    if (bits(insn, 31, 22) != 0b1101010100)
        return std::nullopt;
    const bool read = bits(insn, 21, 21) == 1;
    const unsigned op0 = bits(insn, 20, 19);
    const SysEncoding e{op0, bits(insn, 18, 16), bits(insn, 15, 12), bits(insn, 11, 8), bits(insn, 7, 5)};
    const unsigned rt = bits(insn, 4, 0);
    if (op0 >= 2)
        return SystemInstruction{read ? SystemInstruction::Kind::Mrs : SystemInstruction::Kind::Msr, e, rt};
    if (op0 == 1 && !read)
        return SystemInstruction{SystemInstruction::Kind::Sys, e, rt};
    // op0 = 0, CRn = 4, Rt = 31: PSTATE fields; the rest of op0 = 0 is hints and barriers.
    if (op0 == 0 && !read && e.crn == 4 && rt == 31)
        return SystemInstruction{SystemInstruction::Kind::MsrImmediate, SysEncoding{0, e.op1, 0, e.crm, e.op2}, rt};
    return std::nullopt;
}

} // namespace vboard::iss
