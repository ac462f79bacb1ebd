// The application core as the firmware sees it through system registers: the generic
// timer (a read of CNTPCT_EL0 moves virtual time by the pacer's step), the affinity
// register, the debug communications channel, and plain storage for the control
// registers (the cache enables of SCTLR_EL3 among them), and the last-level data cache.
// Barriers and maintenance operations are logged to the trace; the data-cache operations
// act on the cache.
#pragma once

#include "core/clock.h"
#include "core/count_source.h"
#include "core/data_cache.h"
#include "core/debug_channel.h"
#include "core/pacer.h"
#include "core/run_control.h"
#include "core/trace.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>

namespace vboard {

#define VBOARD_SYSREG_LIST(X)                                                                    \
    X(cntfrq_el0) X(cntpct_el0) X(mpidr_el1) X(currentel) X(mdccsr_el0) X(dbgdtrtx_el0)          \
    X(dbgdtrrx_el0) X(sctlr_el3) X(scr_el3) X(cptr_el3) X(vbar_el3) X(esr_el3) X(elr_el3)        \
    X(spsr_el3) X(daif) X(tcr_el3) X(mair_el3) X(ttbr0_el3) X(clidr_el1) X(csselr_el1)           \
    X(ccsidr_el1) X(pmcr_el0) X(fpcr) X(fpsr) X(icc_sre_el3) X(icc_sre_el1) X(icc_igrpen0_el1)   \
    X(icc_igrpen1_el3) X(icc_pmr_el1) X(far_el3)

enum class SysReg : unsigned {
#define VBOARD_SYSREG_ENUM(reg) reg,
    VBOARD_SYSREG_LIST(VBOARD_SYSREG_ENUM)
#undef VBOARD_SYSREG_ENUM
        count_
};

const char *sysreg_name(SysReg reg);

enum class Barrier { DsbSy, DmbSy, Isb };

// Cache and TLB maintenance instructions (Arm ARM C5.3): logged with their operand.
#define VBOARD_MAINTENANCE_LIST(X)                                                               \
    X(DcIsw, "DC ISW") X(DcCisw, "DC CISW") X(DcCsw, "DC CSW") X(DcIvac, "DC IVAC")               \
    X(DcCivac, "DC CIVAC") X(DcCvac, "DC CVAC") X(DcCvau, "DC CVAU") X(IcIallu, "IC IALLU")         \
    X(IcIalluis, "IC IALLUIS") X(IcIvau, "IC IVAU") X(TlbiAlle3, "TLBI ALLE3")                     \
    X(TlbiAlle3is, "TLBI ALLE3IS")

enum class Maintenance : unsigned {
#define VBOARD_MAINTENANCE_ENUM(op, text) op,
    VBOARD_MAINTENANCE_LIST(VBOARD_MAINTENANCE_ENUM)
#undef VBOARD_MAINTENANCE_ENUM
};

const char *maintenance_name(Maintenance op);

class Cpu {
public:
    // MDCCSR_EL0 status bits (Arm ARM D19.3.7).
    static constexpr uint64_t kMdccsrTxFull = 1ULL << 29;
    static constexpr uint64_t kMdccsrRxFull = 1ULL << 30;
    // MPIDR_EL1 of core 0 in cluster 0: bit 31 is RES1.
    static constexpr uint64_t kMpidrBase = 1ULL << 31;
    // The Cortex-A72's caches (TRM 4.3.22, 4.3.23): separate 32 KiB 2-way level-1 data
    // and 48 KiB 3-way instruction caches, a unified 1 MiB 16-way level 2, 64-byte lines;
    // the level of coherency is 2.
    static constexpr uint64_t kClidr = 0x0A200023;
    static constexpr uint64_t kCcsidrL1Data = 0x701FE00A;
    static constexpr uint64_t kCcsidrL1Instruction = 0x201FE012;
    static constexpr uint64_t kCcsidrL2 = 0x707FE07A;
    // The cache model keeps the last level: it alone decides what reaches DDR and what a
    // read is served from (level 1 is inclusive in it), and it is the point of coherency.
    static constexpr unsigned kModelledCacheLevel = 1; // level 2, as set/way operands count
    // SCTLR_EL3 cache enables (Arm ARM D17.2.118): C, data and unified; I, instruction.
    static constexpr uint64_t kSctlrC = 1ULL << 2;
    static constexpr uint64_t kSctlrI = 1ULL << 12;

    Cpu(VirtualClock &clock, RunControl &control, Trace &trace, Pacer &pacer, CountSource &counter,
        DebugChannel &debug_channel);

    void set_affinity(unsigned cluster, unsigned core);

    // `site` tells where the read is made (the instruction's address in an image run, the
    // call's return address in a host run): a counter wait is a run of reads from one site.
    uint64_t read(SysReg reg, uint64_t site = 0);
    void write(SysReg reg, uint64_t value);
    void barrier(Barrier kind);
    // Logs the operation; the data-cache ones act on the last-level cache.
    void maintain(Maintenance op, uint64_t operand);

    // The last-level data cache, between the core and DDR; it holds lines only once the
    // DDR model attaches to it.
    DataCache &data_cache() { return data_cache_; }

    // The caches as the firmware last set SCTLR_EL3.
    bool data_cache_on() const { return (regs_[static_cast<unsigned>(SysReg::sctlr_el3)] & kSctlrC) != 0; }
    bool instruction_cache_on() const { return (regs_[static_cast<unsigned>(SysReg::sctlr_el3)] & kSctlrI) != 0; }
    // {"data_cache": "on"|"off", "instruction_cache": "on"|"off"}
    nlohmann::json report() const;

    // Test-side handle: the register's content without the side effects of an access.
    uint64_t peek(SysReg reg) const { return regs_[static_cast<unsigned>(reg)]; }
    void poke(SysReg reg, uint64_t value) { regs_[static_cast<unsigned>(reg)] = value; }

private:
    // Tells the pacer of an access other than a counter read.
    void note_access(SysReg reg);
    uint64_t &cell(SysReg reg) { return regs_[static_cast<unsigned>(reg)]; }

    VirtualClock &clock_;
    RunControl &control_;
    Trace &trace_;
    Pacer &pacer_;
    CountSource &counter_;
    DebugChannel &debug_channel_;
    std::array<uint64_t, static_cast<unsigned>(SysReg::count_)> regs_{};
    DataCache data_cache_{DataCache::Geometry::from_ccsidr(kCcsidrL2), kModelledCacheLevel};
};

} // namespace vboard
