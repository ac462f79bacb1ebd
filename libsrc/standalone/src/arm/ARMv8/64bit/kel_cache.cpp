/* Cache maintenance: set/way walks of the data and unified caches, clean-and-invalidate by
 * address, and the enable bits of SCTLR_EL3. Every instruction goes through kreg.h. */
#include "kel_cache.h"

#include "kreg.h"

namespace {

/* Line length of the operations by address. Fixed rather than read from CTR_EL0: every
 * core this firmware runs on has 64-byte lines. */
constexpr u64 cacheline = 64U;

/* Levels 1 to 3 are walked whether or not CLIDR_EL1 reports them: a level the core lacks
 * reads back as one set of one way, which costs one harmless operation. */
constexpr u64 KEL_CACHE_LEVELS = 3U;

/* CCSIDR_EL1 fields (Arm ARM D17.2.22). */
constexpr u64 CCSIDR_LINESIZE_MASK = 0x7U;
constexpr u64 CCSIDR_ASSOC_SHIFT = 3U;
constexpr u64 CCSIDR_ASSOC_MASK = 0x3FFU;
constexpr u64 CCSIDR_NUMSETS_SHIFT = 13U;
constexpr u64 CCSIDR_NUMSETS_MASK = 0x7FFFU;
constexpr u64 CCSIDR_LINESIZE_BIAS = 4U; /* LineSize holds log2(bytes per line) - 4 */

/* CSSELR_EL1 value that selects the level 1 instruction cache (InD, bit 0). */
constexpr u64 CSSELR_L1_INSTRUCTION = 1U;

constexpr u64 KEL_DAIF_IRQ_FIQ = KREG_CPSR_IRQ_ENABLE | KREG_CPSR_FIQ_ENABLE;

/* Masks IRQ and FIQ and gives back the DAIF value to restore: a maintenance sequence must
 * not be interrupted half-way, and the caller's masks come back as they were. */
u64 Kel_MaskIrqFiq(void)
{
    const u64 CurrentMask = read_daif();
    write_daif(CurrentMask | KEL_DAIF_IRQ_FIQ);
    return CurrentMask;
}

/* One pass over levels 1 to 3 by set/way. The way index sits in the operand's top bits:
 * shifted left by 32 - log2(ways), derived from the leading zeros of the way count. */
template <typename SetWayOp>
void Kel_DCacheWalk(SetWayOp Operation)
{
    for (u64 CacheLevel = 0U; CacheLevel < KEL_CACHE_LEVELS; CacheLevel++) {
        write_csselr_el1(CacheLevel << 1);
        kel_isb(); /* CCSIDR_EL1 must describe the cache just selected */
        const u64 CsidReg = read_ccsidr_el1();
        const u64 NumWays = ((CsidReg >> CCSIDR_ASSOC_SHIFT) & CCSIDR_ASSOC_MASK) + 1U;
        const u64 NumSet = ((CsidReg >> CCSIDR_NUMSETS_SHIFT) & CCSIDR_NUMSETS_MASK) + 1U;
        const u64 LineSize = 1ULL << ((CsidReg & CCSIDR_LINESIZE_MASK) + CCSIDR_LINESIZE_BIAS);
        const u32 WayAdjust = static_cast<u32>(__builtin_clzll(NumWays)) - 31U;
        for (u64 WayIndex = 0U; WayIndex < NumWays; WayIndex++) {
            const u64 Way = WayIndex << WayAdjust;
            for (u64 SetIndex = 0U; SetIndex < NumSet; SetIndex++) {
                const u64 Set = SetIndex * LineSize;
                Operation(Way | Set | (CacheLevel << 1));
            }
        }
        kel_dsb_sy();
    }
}

/* Invalidates the whole instruction cache with IRQ and FIQ masked, then writes SCTLR_EL3
 * as given. */
void Kel_ICacheInvalidateThenWrite(u64 CtrlReg)
{
    const u64 CurrentMask = Kel_MaskIrqFiq();
    write_csselr_el1(CSSELR_L1_INSTRUCTION);
    kel_dsb_sy();
    kel_ic_iallu();
    kel_dsb_sy();
    write_daif(CurrentMask);
    write_sctlr_el3(CtrlReg);
}

} // namespace

void Kel_DCacheEnable(void)
{
    const u64 CtrlReg = read_sctlr_el3();
    /* Already on: invalidating now would throw away dirty lines. */
    if ((CtrlReg & KREG_CONTROL_DCACHE_BIT) != 0U)
        return;
    Kel_DCacheInvalidate();
    write_sctlr_el3(CtrlReg | KREG_CONTROL_DCACHE_BIT);
}

void Kel_DCacheDisable(void)
{
    kel_dsb_sy();
    u64 CtrlReg = read_sctlr_el3();
    CtrlReg &= ~static_cast<u64>(KREG_CONTROL_DCACHE_BIT);
    write_sctlr_el3(CtrlReg);
    kel_dsb_sy();
    /* With allocation stopped, push every dirty line out so memory holds the truth. */
    Kel_DCacheWalk([](u64 SetWay) { kel_dc_cisw(SetWay); });
    kel_tlbi_alle3();
    kel_dsb_sy();
    kel_isb();
}

void Kel_DCacheInvalidate(void)
{
    const u64 CurrentMask = Kel_MaskIrqFiq();
    Kel_DCacheWalk([](u64 SetWay) { kel_dc_isw(SetWay); });
    write_daif(CurrentMask);
}

void Kel_DCacheInvalidateRange(INTPTR adr, INTPTR len)
{
    const u64 CurrentMask = Kel_MaskIrqFiq();
    if (len != 0) {
        const INTPTR end = static_cast<INTPTR>(static_cast<u64>(adr) + static_cast<u64>(len));
        /* Every line holding a byte of [adr, end), from the one holding adr. */
        for (u64 Line = static_cast<u64>(adr) & ~(cacheline - 1U); static_cast<INTPTR>(Line) < end;
             Line += cacheline)
            kel_dc_civac(Line);
    }
    kel_dsb_sy(); /* the operations are complete before anyone looks at the memory */
    write_daif(CurrentMask);
}

void Kel_ICacheEnable(void)
{
    const u64 CtrlReg = read_sctlr_el3();
    if ((CtrlReg & KREG_CONTROL_ICACHE_BIT) != 0U)
        return;
    Kel_ICacheInvalidateThenWrite(CtrlReg | KREG_CONTROL_ICACHE_BIT);
}

void Kel_ICacheDisable(void)
{
    const u64 CtrlReg = read_sctlr_el3();
    Kel_ICacheInvalidateThenWrite(CtrlReg & ~static_cast<u64>(KREG_CONTROL_ICACHE_BIT));
}
