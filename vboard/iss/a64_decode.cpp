// A64 encoding groups (Arm ARM C4.1, "A64 instruction set encoding") as far as the
// core model's exception entry needs them.
#include "iss/a64_decode.h"

namespace vboard::iss {

namespace {

uint32_t bits(uint32_t insn, unsigned high, unsigned low) { return (insn >> low) & ((1U << (high - low + 1)) - 1); }

int64_t sign_extend(uint64_t value, unsigned width)
{
    const uint64_t sign = 1ULL << (width - 1);
    return static_cast<int64_t>((value ^ sign) - sign);
}

// Register offset of a load or store (Arm ARM C6.2, ExtendReg): option 010 UXTW,
// 011 LSL, 110 SXTW, 111 SXTX.
uint64_t extended_register(uint64_t value, uint32_t option, unsigned shift)
{
    switch (option) {
    case 0b010:
        value &= 0xFFFFFFFFULL;
        break;
    case 0b110:
        value = static_cast<uint64_t>(sign_extend(value & 0xFFFFFFFFULL, 32));
        break;
    default:
        break;
    }
    return value << shift;
}

} // namespace

bool uses_fp_simd(uint32_t insn)
{
    // op0 (bits 28:25) = x111: scalar floating point and Advanced SIMD data processing.
    if (bits(insn, 27, 25) == 0b111)
        return true;
    // op0 = x1x0 (loads and stores) with V (bit 26) set: SIMD and floating-point registers.
    return bits(insn, 27, 27) == 1 && bits(insn, 25, 25) == 0 && bits(insn, 26, 26) == 1;
}

std::optional<DataAccess> data_access(uint32_t insn, uint64_t pc, const RegisterReader &reg)
{
    if (bits(insn, 27, 27) != 1 || bits(insn, 25, 25) != 0)
        return std::nullopt; // not a load or store
    const unsigned rn = bits(insn, 9, 5);
    const bool vector = bits(insn, 26, 26) == 1;

    // Advanced SIMD structure loads and stores: address in Xn|SP; L is bit 22.
    if (bits(insn, 31, 31) == 0 && bits(insn, 29, 24) >> 1 == 0b00110)
        return DataAccess{reg(rn, true), bits(insn, 22, 22) == 0};

    // Exclusive and ordered loads and stores: address in Xn|SP; L is bit 22; size in bits
    // 31:30, o1 (bit 21) set for a pair.
    if (bits(insn, 29, 24) == 0b001000)
        return DataAccess{reg(rn, true), bits(insn, 22, 22) == 0, 1U << bits(insn, 31, 30), bits(insn, 21, 21) + 1U};

    // Load register (literal): PC-relative, a read.
    if (bits(insn, 29, 27) == 0b011 && bits(insn, 25, 24) == 0b00)
        return DataAccess{pc + static_cast<uint64_t>(sign_extend(bits(insn, 23, 5), 19) * 4), false,
                          vector ? 4U << bits(insn, 31, 30) : (bits(insn, 31, 30) == 0b01 ? 8U : 4U)};

    // Load and store pairs: bits 24:23 select no-allocate, post-index, offset, pre-index.
    if (bits(insn, 29, 27) == 0b101) {
        const uint32_t opc = bits(insn, 31, 30);
        const unsigned scale = vector ? 2 + opc : (opc == 0b10 ? 3 : 2);
        const bool post_index = bits(insn, 24, 23) == 0b01;
        const int64_t offset = post_index ? 0 : sign_extend(bits(insn, 21, 15), 7) * (int64_t{1} << scale);
        return DataAccess{reg(rn, true) + static_cast<uint64_t>(offset), bits(insn, 22, 22) == 0, 1U << scale, 2};
    }

    // Load and store register, every addressing form.
    if (bits(insn, 29, 27) == 0b111) {
        const uint32_t size = bits(insn, 31, 30);
        const uint32_t opc = bits(insn, 23, 22);
        const unsigned scale = vector && (opc & 0b10) ? 4 : size;
        const bool is_write = vector ? (opc & 0b01) == 0 : opc == 0b00;
        const unsigned bytes = 1U << scale;
        const uint64_t base = reg(rn, true);
        if (bits(insn, 25, 24) == 0b01) // unsigned immediate offset, scaled
            return DataAccess{base + (uint64_t{bits(insn, 21, 10)} << scale), is_write, bytes};
        if (bits(insn, 21, 21) == 0) {
            // 00 unscaled, 01 post-index, 10 unprivileged, 11 pre-index
            const bool post_index = bits(insn, 11, 10) == 0b01;
            const int64_t offset = post_index ? 0 : sign_extend(bits(insn, 20, 12), 9);
            return DataAccess{base + static_cast<uint64_t>(offset), is_write, bytes};
        }
        if (bits(insn, 11, 10) == 0b10) { // register offset
            const unsigned shift = bits(insn, 12, 12) ? scale : 0;
            return DataAccess{base + extended_register(reg(bits(insn, 20, 16), false), bits(insn, 15, 13), shift),
                              is_write, bytes};
        }
        return DataAccess{base, true, bytes}; // atomic memory operations read and write at Xn|SP
    }
    return std::nullopt;
}

} // namespace vboard::iss
