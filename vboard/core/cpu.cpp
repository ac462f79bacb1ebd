// CPU system-register model.
#include "core/cpu.h"

namespace vboard {

// Models the processor's system registers, barriers and cache maintenance as the firmware sees
// them. Plain registers are stored cells, while the counter, the debug channel and the cache size
// register get their values when read. Every operation first checks whether the run must stop;
// reads, writes and maintenance then tell the pacer, apart from a few registers that note_access
// passes over. Processor events go to the trace only when it wants them.
const char *sysreg_name(SysReg reg)
{
    static constexpr const char *names[] = {
#define VBOARD_SYSREG_NAME(r) #r,
        VBOARD_SYSREG_LIST(VBOARD_SYSREG_NAME)
#undef VBOARD_SYSREG_NAME
    };
    return names[static_cast<unsigned>(reg)];
}

const char *maintenance_name(Maintenance op)
{
    static constexpr const char *names[] = {
#define VBOARD_MAINTENANCE_NAME(op, text) text,
        VBOARD_MAINTENANCE_LIST(VBOARD_MAINTENANCE_NAME)
#undef VBOARD_MAINTENANCE_NAME
    };
    return names[static_cast<unsigned>(op)];
}

Cpu::Cpu(VirtualClock &clock, RunControl &control, Trace &trace, Pacer &pacer, CountSource &counter,
         DebugChannel &debug_channel)
    : clock_(clock), control_(control), trace_(trace), pacer_(pacer), counter_(counter), debug_channel_(debug_channel)
{
    // CurrentEL holds the exception level in bits 3:2, so level 3 reads as 0xC.
    cell(SysReg::currentel) = 3U << 2; // EL3
    cell(SysReg::mpidr_el1) = kMpidrBase;
    cell(SysReg::clidr_el1) = kClidr;
}

void Cpu::set_affinity(unsigned cluster, unsigned core)
{
    // The cluster goes to bits 23:16 and the core to bits 15:8, each cut to 8 bits: cluster 1,
    // core 2 adds 0x10200 to the base. The register is built anew, so a second call leaves nothing
    // of the first.
    cell(SysReg::mpidr_el1) = kMpidrBase | (uint64_t{cluster & 0xFF} << 16) | (uint64_t{core & 0xFF} << 8);
}

void Cpu::note_access(SysReg reg)
{
    switch (reg) {
    case SysReg::daif:
    case SysReg::fpcr:
    case SysReg::fpsr:
        // The image's core model keeps these itself, unseen: to keep both builds' virtual
        // time the same, they end no wait here either.
        break;
    default:
        pacer_.other_access();
        break;
    }
}

uint64_t Cpu::read(SysReg reg, uint64_t site)
{
    control_.check();
    // The counter has its own pacer call below, which also takes the site of the read.
    if (reg != SysReg::cntpct_el0)
        note_access(reg);
    uint64_t value;
    switch (reg) {
    case SysReg::cntpct_el0:
        // The pacer comes first, as it may move virtual time, and the count must include that
        // move.
        pacer_.counter_read(site);
        value = counter_.count();
        break;
    case SysReg::mdccsr_el0:
        value = (debug_channel_.tx_full() ? kMdccsrTxFull : 0) | (debug_channel_.rx_full() ? kMdccsrRxFull : 0);
        break;
    case SysReg::dbgdtrrx_el0:
        value = debug_channel_.core_reads();
        break;
    case SysReg::ccsidr_el1:
        // The cache that CSSELR_EL1 selects: level in bits 3:1, instruction cache in bit 0.
        switch (cell(SysReg::csselr_el1) & 0xF) {
        // The level field counts from zero, so 2 (level field 1, bit 0 clear) selects the level 2
        // cache.
        case 0:
            value = kCcsidrL1Data;
            break;
        case 1:
            value = kCcsidrL1Instruction;
            break;
        case 2:
            value = kCcsidrL2;
            break;
        // A selection with no modelled cache behind it reads as zero.
        default:
            value = 0;
            break;
        }
        break;
    default:
        value = cell(reg);
        break;
    }
    if (trace_.wants_processor_events())
        trace_.record(TraceEntry{clock_.now(), TraceEntry::Kind::SysRead, 8, 0, value, sysreg_name(reg)});
    return value;
}

void Cpu::write(SysReg reg, uint64_t value)
{
    control_.check();
    note_access(reg);
    // Recorded before the register is looked at, so the trace also shows writes that a read-only
    // register ignores.
    if (trace_.wants_processor_events())
        trace_.record(TraceEntry{clock_.now(), TraceEntry::Kind::SysWrite, 8, 0, value, sysreg_name(reg)});
    switch (reg) {
    case SysReg::dbgdtrtx_el0:
        // Only the low byte of the value reaches the debug channel.
        debug_channel_.core_writes(static_cast<uint8_t>(value));
        break;
    case SysReg::cntpct_el0:
    case SysReg::mpidr_el1:
    case SysReg::currentel:
    case SysReg::clidr_el1:
    case SysReg::ccsidr_el1:
    case SysReg::mdccsr_el0:
    case SysReg::dbgdtrrx_el0:
        break; // read-only
    default:
        cell(reg) = value;
        break;
    }
}

nlohmann::json Cpu::report() const
{
    return {{"data_cache", data_cache_on() ? "on" : "off"}, {"instruction_cache", instruction_cache_on() ? "on" : "off"}};
}

// Has no effect on the model beyond the stop check and the trace entry; unlike maintenance, it
// does not tell the pacer. The names are indexed by the kind's value, so their order must match
// the enum's.
void Cpu::barrier(Barrier kind)
{
    control_.check();
    if (!trace_.wants_processor_events())
        return;
    static constexpr const char *names[] = {"DSB SY", "DMB SY", "ISB"};
    trace_.record(TraceEntry{clock_.now(), TraceEntry::Kind::Barrier, 0, 0, 0, names[static_cast<int>(kind)]});
}

void Cpu::maintain(Maintenance op, uint64_t operand)
{
    control_.check();
    pacer_.other_access();
    if (trace_.wants_processor_events())
        trace_.record(TraceEntry{clock_.now(), TraceEntry::Kind::Maintenance, 0, 0, operand, maintenance_name(op)});
    // Cleaning to the point of unification (DC CVAU) stops at level 1 on this core, before
    // the modelled level; the instruction cache and the TLBs hold nothing of DDR's data.
    struct DataCacheOp {
        Maintenance op;
        DataCache::LineOp line_op;
        bool by_set_way;
    };
    // Maps each operation on the data cache to its line action and to how the operand is read, as
    // a set and way or as an address. An operation not listed here is still paced and traced, but
    // leaves the data cache untouched.
    static constexpr DataCacheOp kDataCacheOps[] = {
        {Maintenance::DcIsw, DataCache::LineOp::Invalidate, true},
        {Maintenance::DcCsw, DataCache::LineOp::Clean, true},
        {Maintenance::DcCisw, DataCache::LineOp::CleanInvalidate, true},
        {Maintenance::DcIvac, DataCache::LineOp::Invalidate, false},
        {Maintenance::DcCvac, DataCache::LineOp::Clean, false},
        {Maintenance::DcCivac, DataCache::LineOp::CleanInvalidate, false},
    };
    for (const DataCacheOp &d : kDataCacheOps) {
        if (d.op != op)
            continue;
        if (d.by_set_way)
            data_cache_.by_set_way(d.line_op, operand);
        else
            data_cache_.by_address(d.line_op, operand);
    }
}

} // namespace vboard
