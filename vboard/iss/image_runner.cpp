// Unicorn 2 as the TQB710's application core: the memory map, the hooks that put the
// board's models behind the bus and the system registers, and the EL3 exception entry.
//
// The emulated core runs with its MMU off. Its stage 1 walks go wrong in this emulator
// (a prefetch abort follows the MMU enable whenever a walk passes two table descriptors,
// or starts at level 0 for a 2^42-byte region), and the image's tables describe an
// identity map anyway. The EL3 translation registers are kept in the CPU model; once
// SCTLR_EL3.M is set, every access that reaches the bus is checked against the live
// tables, and one that they leave invalid takes the data-abort path. DDR and OCM are
// mapped by the tables (which the image's ELF check verifies), so plain memory needs no
// check.
#include "iss/image_runner.h"
#include "numbers.h"

#include "core/run_control.h"
#include "iss/a64_decode.h"
#include "iss/core_debug_access.h"
#include "iss/el3_pstate.h"
#include "iss/stage1_walk.h"
#include "iss/sysreg_encoding.h"
#include "iss/uc_registers.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace vboard::iss {

namespace {

// Exception numbers of the emulator's core (its target/arm), as UC_HOOK_INTR reports them.
constexpr uint32_t kExcpUdef = 1;
constexpr uint32_t kExcpSwi = 2;
constexpr uint32_t kExcpPrefetchAbort = 3;
constexpr uint32_t kExcpDataAbort = 4;
constexpr uint32_t kExcpBkpt = 7;

// ESR_ELx (Arm ARM D17.2.37)
constexpr unsigned kEsrEcShift = 26;
constexpr uint64_t kEsrIl = 1ULL << 25; // a 32-bit instruction
constexpr uint64_t kEcUnknown = 0x00;
constexpr uint64_t kEcFpAccess = 0x07;
constexpr uint64_t kEcSvc64 = 0x15;
constexpr uint64_t kEcInstructionAbortSameEl = 0x21;
constexpr uint64_t kEcDataAbortSameEl = 0x25;
constexpr uint64_t kEcBrk = 0x3C;
// Fault status codes of the abort ISS, bits 5:0 (Arm ARM D17.2.37)
constexpr uint64_t kFscTranslation = 0x04; // + level
constexpr uint64_t kFscPermission = 0x0C;  // + level
constexpr uint64_t kFscAlignment = 0x21;
constexpr uint64_t kIssWnR = 1ULL << 6;

// PSTATE as SPSR holds it (Arm ARM C5.2.18)
constexpr uint64_t kPstateNzcv = 0xF0000000;
constexpr uint64_t kPstateDaif = 0x3C0;
constexpr uint64_t kPstateSpSel = 0x1; // M[0]: SP_ELx selected
constexpr uint64_t kModeEl1h = 0x5;

// Exception vector offsets from VBAR (Arm ARM D1.10.2)
constexpr uint64_t kVectorCurrentElSp0Sync = 0x000;
constexpr uint64_t kVectorCurrentElSpxSync = 0x200;

constexpr uint64_t kCptrTfp = 1ULL << 10;

constexpr uint64_t kSctlrM = 1ULL << 0; // stage 1 translation on
constexpr uint64_t kTcrT0szMask = 0x3F;

// Stage 1 block and page descriptors (Arm ARM D8.3): AttrIndx in bits 4:2 picks a byte of
// MAIR_EL3, whose high nibble is the outer and low nibble the inner attribute
// (Arm ARM D17.2.97): outer 0 is device memory; an inner 0b01RW or 0b11RW, other than
// non-cacheable 0b0100, is write-back.
constexpr unsigned kAttrIndxShift = 2;
constexpr uint64_t kAttrIndxMask = 0x7;
constexpr unsigned kInnerWriteBackBit = 0x4;
constexpr unsigned kInnerNonCacheable = 0x4;
// Bytes a block or page descriptor of each level of a 4 KiB-granule walk covers.
constexpr uint64_t kBlockBytes[] = {1ULL << 39, 1ULL << 30, 1ULL << 21, 1ULL << 12};

// Instruction words
constexpr uint32_t kInsnBranchToSelf = 0x14000000; // b .
constexpr uint32_t kInsnEret = 0xD69F03E0;

// SPSR_EL1 through the generic system-register interface.
constexpr uc_arm64_cp_reg kSpsrEl1{4, 0, 3, 0, 0, 0};

constexpr SysEncoding kCntpct{3, 3, 14, 0, 1};
constexpr unsigned kBlockScanLimit = 256; // instructions: more than a translated block holds
constexpr uint64_t kLargestAccess = 64;   // bytes: a four-register SIMD structure access
constexpr unsigned kSysOp1El3 = 6; // op1 of the system instructions that only EL3 executes
constexpr uint64_t kNeverReached = ~0ULL - 3;

// The image must run where the board's loader puts it: in OCM.
ElfImage load_checked(const std::string &path)
{
    ElfImage image = ElfImage::load(path);
    constexpr uint64_t kOcmEnd = ImageRunner::kOcmBase + ImageRunner::kOcmSize;
    for (const ElfSegment &s : image.segments()) {
        if (s.address < ImageRunner::kOcmBase || s.address >= kOcmEnd || s.memory_size > kOcmEnd - s.address)
            throw ElfError(path + ": the loadable segment at " + hex(s.address) + " does not lie in OCM (" +
                           hex(ImageRunner::kOcmBase) + " to " + hex(kOcmEnd - 1) + ")");
    }
    if (image.entry() < ImageRunner::kOcmBase || image.entry() >= kOcmEnd)
        throw ElfError(path + ": the entry point " + hex(image.entry()) + " does not lie in OCM");
    return image;
}

struct EngineCloser {
    void operator()(uc_engine *engine) const { uc_close(engine); }
};

uc_engine *open_engine()
{
    uc_engine *engine = nullptr;
    if (uc_open(UC_ARCH_ARM64, UC_MODE_ARM, &engine) != UC_ERR_OK)
        throw std::runtime_error("the core model cannot be started");
    return engine;
}

} // namespace

struct ImageRunner::Core {
    Core(const std::string &path, Bus &bus_, Cpu &cpu_, const std::vector<Range> &ddr_on_bus)
        : image(load_checked(path)), bus(bus_), cpu(cpu_), engine(open_engine()), uc(engine.get())
    {
        check(uc_ctl_set_cpu_model(uc, UC_CPU_ARM64_A72), "selecting the Cortex-A72");
        map_memory(ddr_on_bus);
        load();
        install_hooks();
    }

    // ---- set-up ---------------------------------------------------------------------

    void check(uc_err err, const char *what) const
    {
        if (err != UC_ERR_OK)
            throw std::runtime_error(std::string("core model: ") + what + ": " + uc_strerror(err));
    }

    struct MmioWindow {
        Core *core;
        uint64_t base;
        bool devices;
    };

    // `devices`: a window of device registers, whose 64-bit accesses are made whole (see
    // the wide accesses below). DDR on the bus is left to the halves: the firmware's DDR
    // accesses are 32 bits wide at most, and the look at the instruction would slow each.
    void map_bus(uint64_t start, uint64_t end, bool devices)
    {
        mmio_windows.push_back(std::make_unique<MmioWindow>(MmioWindow{this, start, devices}));
        check(uc_mmio_map(uc, start, end - start, &Core::mmio_read, mmio_windows.back().get(), &Core::mmio_write,
                          mmio_windows.back().get()),
              "mapping the bus");
    }

    // DDR is plain memory except the ranges in `ddr_on_bus` (sorted, page-aligned), which
    // the board's DDR model answers through the bus.
    void map_memory(const std::vector<Range> &ddr_on_bus)
    {
        for (const auto &[base, size] : {std::pair{kDdr0Base, kDdr0Size}, std::pair{kDdr1Base, kDdr1Size}}) {
            uint64_t at = base;
            for (const Range &r : ddr_on_bus) {
                if (r.base % kPageSize != 0 || r.size % kPageSize != 0)
                    throw std::logic_error("DDR ranges for the bus must be whole pages");
                if (r.base < base || r.base >= base + size)
                    continue;
                if (r.base < at || r.base + r.size > base + size)
                    throw std::logic_error("DDR ranges for the bus must be sorted and lie in one region each");
                if (r.base > at)
                    check(uc_mem_map(uc, at, r.base - at, UC_PROT_ALL), "mapping DDR");
                map_bus(r.base, r.base + r.size, false);
                at = r.base + r.size;
            }
            if (at < base + size)
                check(uc_mem_map(uc, at, base + size - at, UC_PROT_ALL), "mapping DDR");
        }
        check(uc_mem_map(uc, kOcmBase, kOcmSize, UC_PROT_ALL), "mapping OCM");
        // Everything else the 42-bit physical space holds is the board's bus: the bus
        // answers for its devices and stops the run at an address nothing claims.
        map_bus(kDdr0Base + kDdr0Size, kOcmBase, true);
        map_bus(kOcmBase + kOcmSize, kDdr1Base, true);
        map_bus(kDdr1Base + kDdr1Size, kPhysicalTop, true);
    }

    void load()
    {
        for (const ElfSegment &s : image.segments())
            check(uc_mem_write(uc, s.address, s.bytes.data(), s.bytes.size()), "loading the image");
    }

    void add_code_hook(uint64_t address, void (*callback)(uc_engine *, uint64_t, uint32_t, void *),
                       uc_hook *handle = nullptr)
    {
        uc_hook h;
        check(uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void *>(callback), this, address, address),
              "adding a code hook");
        if (handle)
            *handle = h;
    }

    void install_hooks()
    {
        uc_hook h;
        check(uc_hook_add(uc, &h, UC_HOOK_INSN, reinterpret_cast<void *>(&Core::mrs_hook), this, 1, 0, UC_ARM64_INS_MRS),
              "hooking MRS");
        check(uc_hook_add(uc, &h, UC_HOOK_INSN, reinterpret_cast<void *>(&Core::msr_hook), this, 1, 0, UC_ARM64_INS_MSR),
              "hooking MSR");
        check(uc_hook_add(uc, &h, UC_HOOK_INSN, reinterpret_cast<void *>(&Core::sys_hook), this, 1, 0, UC_ARM64_INS_SYS),
              "hooking SYS");
        check(uc_hook_add(uc, &h, UC_HOOK_INTR, reinterpret_cast<void *>(&Core::interrupt_hook), this, 1, 0),
              "hooking exceptions");
        check(uc_hook_add(uc, &h, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void *>(&Core::unmapped_hook), this, 1, 0),
              "hooking unmapped accesses");
        // Instruction words in the image's code: where the core stops for good, where
        // handlers return, and what the floating-point trap has to catch.
        for (const ElfSection &section : image.sections()) {
            if (!section.executable || !section.allocated || !section.has_bytes)
                continue;
            const std::vector<uint8_t> code = image.read(section.address, section.size);
            for (size_t at = 0; at + 4 <= code.size(); at += 4) {
                uint32_t word;
                std::memcpy(&word, code.data() + at, 4);
                const uint64_t address = section.address + at;
                if (word == kInsnBranchToSelf)
                    add_code_hook(address, &Core::stop_point_hook);
                else if (word == kInsnEret)
                    add_code_hook(address, &Core::eret_hook);
                else if (uses_fp_simd(word))
                    fp_sites.push_back(address);
            }
        }
    }

    // ---- helpers --------------------------------------------------------------------

    uint64_t reg(int id) const
    {
        uint64_t value = 0;
        uc_reg_read(uc, id, &value);
        return value;
    }

    void set_reg(int id, uint64_t value) { uc_reg_write(uc, id, &value); }

    void write_cp(uc_arm64_cp_reg cp, uint64_t value)
    {
        cp.val = value;
        uc_reg_write(uc, UC_ARM64_REG_CP_REG, &cp);
    }

    uint64_t read_physical64(uint64_t address) const
    {
        uint64_t value = 0;
        if (uc_mem_read(uc, address, &value, sizeof value) != UC_ERR_OK)
            return 0;
        return value;
    }

    uint32_t read_insn(uint64_t address) const
    {
        uint32_t word = 0;
        uc_mem_read(uc, address, &word, sizeof word);
        return word;
    }

    std::string where(uint64_t address) const
    {
        if (const ElfSymbol *symbol = image.code_symbol_at(address))
            return readable_symbol_name(symbol->name);
        return hex(address);
    }

    bool stopping() const { return pending != nullptr; }

    // Ends the run with `error` (the first one counts). The core stops at the end of its
    // current block; nothing in the hooks moves the PC from here on, as a PC write would
    // cancel the stop.
    void fail(std::exception_ptr error)
    {
        if (!pending)
            pending = error;
        uc_emu_stop(uc);
    }

    // A stop for work that cannot happen while the core runs, or that the debugger asked
    // for. Only the system-register hooks ask for it, where no PC write follows (it would
    // cancel the stop): there the core model's PC is exact. Inside a device access it is
    // not: the core would stop mid-block with the PC at the block's start, and run the
    // block's first instructions again when it goes on.
    void stop_if_wanted()
    {
        if ((restart_wanted || interrupt_requested) && !stopping())
            uc_emu_stop(uc);
    }

    // What an EL3 register write changes in the emulated core.
    void apply(SysReg written, uint64_t value)
    {
        switch (written) {
        case SysReg::sctlr_el3:
        case SysReg::ttbr0_el3:
        case SysReg::tcr_el3:
        case SysReg::mair_el3:
            attributes = AttributeEntry{};
            break;
        case SysReg::cptr_el3:
            set_fp_trap((value & kCptrTfp) != 0);
            break;
        case SysReg::elr_el3:
            set_reg(UC_ARM64_REG_ELR_EL1, value);
            break;
        case SysReg::spsr_el3:
            write_cp(kSpsrEl1, el1_spsr(value));
            break;
        default:
            break;
        }
    }

    // ---- the floating-point trap ------------------------------------------------------

    // The emulated core never traps floating point, so while CPTR_EL3.TFP is set every
    // SIMD and floating-point instruction of the image carries a hook that takes the trap.
    // Translated code keeps its hooks until the core restarts with a cleared cache.
    void set_fp_trap(bool on)
    {
        if (on == fp_trap_on)
            return;
        fp_trap_on = on;
        if (on) {
            for (uint64_t site : fp_sites) {
                fp_hooks.emplace_back();
                add_code_hook(site, &Core::fp_site_hook, &fp_hooks.back());
            }
        } else {
            for (uc_hook h : fp_hooks)
                uc_hook_del(uc, h);
            fp_hooks.clear();
        }
        restart_wanted = true;
    }

    // ---- exceptions -----------------------------------------------------------------

    // Exception entry to EL3, current level, as the architecture defines it (Arm ARM
    // D1.10): syndrome, return address, saved PSTATE and fault address in the model's EL3
    // registers, the same return state in ELR_EL1 and SPSR_EL1 for the guest's ERET,
    // DAIF masked, and the PC at the synchronous vector for the stack pointer in use.
    void take_exception(uint64_t ec, uint64_t iss, uint64_t return_address, std::optional<uint64_t> far,
                        const std::string &what)
    {
        if (stopping())
            return;
        const uint64_t pstate = reg(UC_ARM64_REG_PSTATE);
        const uint64_t vector = cpu.peek(SysReg::vbar_el3) +
                                ((pstate & kPstateSpSel) ? kVectorCurrentElSpxSync : kVectorCurrentElSp0Sync);
        if (return_address == vector) {
            fail(std::make_exception_ptr(CoreStopped{what + ", taken at its own vector", where(vector)}));
            return;
        }
        const uint64_t esr = (ec << kEsrEcShift) | kEsrIl | iss;
        cpu.poke(SysReg::esr_el3, esr);
        cpu.poke(SysReg::elr_el3, return_address);
        cpu.poke(SysReg::spsr_el3, el3_spsr(pstate));
        if (far)
            cpu.poke(SysReg::far_el3, *far);
        set_reg(UC_ARM64_REG_ELR_EL1, return_address);
        write_cp(kSpsrEl1, pstate);
        set_reg(UC_ARM64_REG_PSTATE, (pstate & kPstateNzcv) | kPstateDaif | kModeEl1h);
        set_reg(UC_ARM64_REG_PC, vector);
        ++open_exceptions;
        last_exception = what;
        taken.push_back(TakenException{esr, return_address, far.value_or(0)});
    }

    // Where the walk of the model's translation tables ends for `va`.
    WalkResult walk(uint64_t va) const
    {
        if ((cpu.peek(SysReg::sctlr_el3) & kSctlrM) == 0)
            return WalkResult{true, 0, 0};
        return walk_stage1(cpu.peek(SysReg::ttbr0_el3), static_cast<unsigned>(cpu.peek(SysReg::tcr_el3) & kTcrT0szMask),
                           va, [this](uint64_t address) { return read_physical64(address); });
    }

    // ---- memory attributes ------------------------------------------------------------

    // What the last walk for an attribute found, as a TLB entry keeps it: it stands until
    // the translation registers change or a TLB invalidation.
    struct AttributeEntry {
        uint64_t base = 0;
        uint64_t size = 0; // 0: no entry
        bool write_back = false;
    };

    bool maps_write_back(uint64_t address)
    {
        if ((cpu.peek(SysReg::sctlr_el3) & kSctlrM) == 0)
            return false;
        if (address - attributes.base >= attributes.size) {
            const WalkResult w = walk(address);
            const uint64_t size = w.mapped ? kBlockBytes[w.level] : kPageSize;
            const auto index = static_cast<unsigned>((w.descriptor >> kAttrIndxShift) & kAttrIndxMask);
            const auto attribute = static_cast<unsigned>(cpu.peek(SysReg::mair_el3) >> (8 * index)) & 0xFF;
            const unsigned inner = attribute & 0xF;
            const bool normal = (attribute >> 4) != 0;
            attributes = AttributeEntry{address / size * size, size,
                                        w.mapped && normal && (inner & kInnerWriteBackBit) != 0 && inner != kInnerNonCacheable};
        }
        return attributes.write_back;
    }

    uint64_t general_register(unsigned n, bool stack_pointer) const
    {
        if (n == 31)
            return stack_pointer ? reg(UC_ARM64_REG_SP) : 0;
        return reg(uc_x_register(n));
    }

    void data_abort(uint64_t pc)
    {
        const auto access = data_access(read_insn(pc), pc, [this](unsigned n, bool stack_pointer) {
            return general_register(n, stack_pointer);
        });
        const uint64_t far = access ? access->address : 0;
        const WalkResult w = walk(far);
        const uint64_t fsc = w.mapped ? kFscAlignment : kFscTranslation + w.level;
        const uint64_t wnr = access && access->is_write ? kIssWnR : 0;
        take_exception(kEcDataAbortSameEl, fsc | wnr, pc, far, "data abort at " + hex(far));
    }

    void instruction_abort(uint64_t pc)
    {
        const WalkResult w = walk(pc);
        const uint64_t fsc = w.mapped ? kFscPermission + w.level : kFscTranslation + w.level;
        take_exception(kEcInstructionAbortSameEl, fsc, pc, pc, "instruction abort at " + hex(pc));
    }

    struct AccessUnderWay {
        uint64_t pc;
        std::optional<DataAccess> access; // none when no instruction of the block matches
    };

    // The emulated core brings its PC up to date only at the start of a block; the access
    // under way is the first load or store from there that reaches `address`.
    AccessUnderWay access_under_way(uint64_t address) const
    {
        const uint64_t start = reg(UC_ARM64_REG_PC);
        for (uint64_t pc = start; pc < start + 4 * kBlockScanLimit; pc += 4) {
            const auto access = data_access(read_insn(pc), pc, [this](unsigned n, bool stack_pointer) {
                return general_register(n, stack_pointer);
            });
            if (access && address >= access->address && address - access->address < kLargestAccess)
                return AccessUnderWay{pc, access};
        }
        return AccessUnderWay{start, std::nullopt};
    }

    uint64_t access_pc(uint64_t address) const { return access_under_way(address).pc; }

    // With the MMU on, an access that the live tables leave invalid is a translation
    // fault: it never reaches the bus. The instruction still completes in the emulated
    // core (a load gets 0) before the PC moves to the vector; the firmware's abort
    // handlers never return, so nothing sees that.
    bool translation_fault(uint64_t address, bool is_write)
    {
        if ((cpu.peek(SysReg::sctlr_el3) & kSctlrM) == 0 || in_ddr(address))
            return false;
        const WalkResult w = walk(address);
        if (w.mapped)
            return false;
        take_exception(kEcDataAbortSameEl, (kFscTranslation + w.level) | (is_write ? kIssWnR : 0), access_pc(address),
                       address, "data abort at " + hex(address));
        return true;
    }

    // DDR is mapped by the tables, as the plain memory around it: no walk for the DDR
    // ranges that reach the bus either.
    static bool in_ddr(uint64_t address)
    {
        return address - kDdr0Base < kDdr0Size || address - kDdr1Base < kDdr1Size;
    }

    // ---- hooks ----------------------------------------------------------------------

    void write_rt(uc_arm64_reg rt, uint64_t value)
    {
        if (rt != UC_ARM64_REG_XZR)
            set_reg(rt, value);
    }

    uint32_t sysreg(bool is_read, uc_arm64_reg rt, const uc_arm64_cp_reg &cp)
    {
        if (stopping())
            return 1;
        try {
            const SysEncoding e{cp.op0, cp.op1, cp.crn, cp.crm, cp.op2};
            if (is_read && e.op0 == kCntpct.op0 && e.op1 == kCntpct.op1 && e.crn == kCntpct.crn &&
                e.crm == kCntpct.crm && e.op2 == kCntpct.op2) {
                write_rt(rt, cpu.read(SysReg::cntpct_el0, reg(UC_ARM64_REG_PC)));
                stop_if_wanted();
                return 1;
            }
            const SysRegAccess access = classify_sysreg(e, is_read);
            const uint64_t pc = reg(UC_ARM64_REG_PC);
            if (access.kind == SysRegAccess::Kind::Native)
                return 0;
            if (access.kind == SysRegAccess::Kind::FloatingPoint) {
                if (!fp_trap_on)
                    return 0;
                take_exception(kEcFpAccess, 0, pc, std::nullopt, "floating-point access at " + hex(pc));
                return 1;
            }
            if (is_read) {
                write_rt(rt, cpu.read(access.reg));
            } else {
                cpu.write(access.reg, rt == UC_ARM64_REG_XZR ? 0 : cp.val);
                apply(access.reg, cpu.peek(access.reg));
            }
            if (!access.el1_accessible && !stopping())
                set_reg(UC_ARM64_REG_PC, pc + 4);
            else
                stop_if_wanted();
            return 1;
        } catch (...) {
            fail(std::current_exception());
            return 1;
        }
    }

    uint32_t sys(const uc_arm64_cp_reg &cp)
    {
        if (stopping())
            return 1;
        try {
            const std::optional<Maintenance> op = classify_sys(SysEncoding{cp.op0, cp.op1, cp.crn, cp.crm, cp.op2});
            if (!op)
                return 0;
            // The CPU model logs the operation and applies the data-cache ones to its cache;
            // the TLB operations drop the memory attributes kept here. The EL3 TLB
            // operations do not exist at EL1, where the core steps over them.
            cpu.maintain(*op, cp.val);
            if (*op == Maintenance::TlbiAlle3 || *op == Maintenance::TlbiAlle3is)
                attributes = AttributeEntry{};
            if (cp.op1 == kSysOp1El3 && !stopping())
                set_reg(UC_ARM64_REG_PC, reg(UC_ARM64_REG_PC) + 4);
            return 1;
        } catch (...) {
            fail(std::current_exception());
            return 1;
        }
    }

    void interrupt(uint32_t intno)
    {
        try {
            const uint64_t pc = reg(UC_ARM64_REG_PC);
            if (stopping()) {
                uc_emu_stop(uc);
                return;
            }
            const uint32_t insn = read_insn(pc);
            switch (intno) {
            case kExcpUdef:
                take_exception(kEcUnknown, 0, pc, std::nullopt, "undefined instruction at " + hex(pc));
                break;
            case kExcpBkpt:
                take_exception(kEcBrk, (insn >> 5) & 0xFFFF, pc, std::nullopt, "breakpoint at " + hex(pc));
                break;
            case kExcpSwi: // the return address is the next instruction
                take_exception(kEcSvc64, (read_insn(pc - 4) >> 5) & 0xFFFF, pc, std::nullopt,
                               "supervisor call at " + hex(pc - 4));
                break;
            case kExcpPrefetchAbort:
                instruction_abort(pc);
                break;
            case kExcpDataAbort:
                data_abort(pc);
                break;
            default:
                take_exception(kEcUnknown, 0, pc, std::nullopt,
                               "exception " + std::to_string(intno) + " at " + hex(pc));
                break;
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    uint64_t bus_read(uint64_t address, unsigned size)
    {
        if (stopping())
            return 0;
        if (translation_fault(address, false))
            return 0;
        try {
            return bus.read(address, size);
        } catch (...) {
            fail(std::current_exception());
            return 0;
        }
    }

    void bus_write(uint64_t address, unsigned size, uint64_t value)
    {
        if (stopping())
            return;
        if (translation_fault(address, true))
            return;
        try {
            bus.write(address, size, value);
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // ---- whole 64-bit device accesses -------------------------------------------------

    // The emulator hands an MMIO region at most 4 bytes at a time, so a 64-bit load or
    // store reaches the MMIO callbacks as two 32-bit halves, low half first, one right
    // after the other, which a register of 64 bits (GICR_TYPER) would see as two accesses.
    // At a device window's first half, the instruction under way tells whether it is one
    // of 64 bits: then the read is made whole at once and the second half takes its part,
    // or the write waits for its second half and is made whole then. (A memory hook would
    // see the whole access, but any memory hook takes every memory access of the core
    // model off its fast path.) Narrower accesses reach the callbacks whole.
    struct WideAccess {
        uint64_t address = 0;
        uint64_t value = 0;   // a read: what it returned; a write: its low half
        bool pending = false; // its second half is still to come
    };

    // Whether the 4 bytes at `address` are the low half of a 64-bit access of the
    // instruction under way (of one register, or of either register of a pair).
    // A device register is polled from the same few blocks for the whole run: the answer for
    // a block and an address is kept, as the code does not change.
    bool starts_wide_access(uint64_t address)
    {
        // Device memory takes no unaligned access.
        if (address % 8 != 0)
            return false;
        const std::pair<uint64_t, uint64_t> key{reg(UC_ARM64_REG_PC), address};
        if (const auto known = wide_starts.find(key); known != wide_starts.end())
            return known->second;
        const std::optional<DataAccess> access = access_under_way(address).access;
        const uint64_t at = access ? address - access->address : 0;
        const bool wide_start = access && access->element_bytes == 8 && at % 8 == 0 && at < uint64_t{8} * access->elements;
        wide_starts.emplace(key, wide_start);
        return wide_start;
    }

    // The second half of a 64-bit access, if `address` is where it is due; any other access
    // ends a wide one whose second half never came (its first half stopped the core).
    bool second_half(uint64_t address)
    {
        const bool due = wide.pending && address == wide.address + 4;
        wide.pending = false;
        return due;
    }

    uint64_t device_read(uint64_t address, unsigned size)
    {
        if (second_half(address))
            return wide.value >> 32;
        if (size == 4 && starts_wide_access(address)) {
            wide = WideAccess{address, bus_read(address, 8), true};
            return wide.value & 0xFFFFFFFF;
        }
        return bus_read(address, size);
    }

    void device_write(uint64_t address, unsigned size, uint64_t value)
    {
        if (second_half(address)) {
            bus_write(wide.address, 8, (value << 32) | wide.value);
            return;
        }
        if (size == 4 && starts_wide_access(address)) {
            wide = WideAccess{address, value & 0xFFFFFFFF, true};
            return;
        }
        bus_write(address, size, value);
    }

    bool unmapped(uc_mem_type type, uint64_t address, int size)
    {
        const uint64_t pc = reg(UC_ARM64_REG_PC);
        const bool fetch = type == UC_MEM_FETCH_UNMAPPED;
        const std::string access = fetch ? "instruction fetch"
                                         : std::to_string(size * 8) + "-bit " +
                                               (type == UC_MEM_WRITE_UNMAPPED ? "write" : "read");
        fail(std::make_exception_ptr(
            CoreStopped{"data abort at " + hex(address), access + " at " + where(fetch ? address : pc)}));
        return false;
    }

    void stop_point(uint64_t address)
    {
        if (stopping())
            return;
        // The core spins here for ever: it has stopped.
        const std::string reason = open_exceptions > 0 ? last_exception : "core stopped";
        fail(std::make_exception_ptr(CoreStopped{reason, where(address)}));
    }

    void reach(uint64_t address)
    {
        if (std::find(reached.begin(), reached.end(), address) == reached.end())
            reached.push_back(address);
        if (std::find(stop_addresses.begin(), stop_addresses.end(), address) != stop_addresses.end() && !stopping())
            fail(std::make_exception_ptr(Stop{}));
    }

    // ---- C callbacks ----------------------------------------------------------------

    static uint32_t mrs_hook(uc_engine *, uc_arm64_reg rt, const uc_arm64_cp_reg *cp, void *self)
    {
        return static_cast<Core *>(self)->sysreg(true, rt, *cp);
    }
    static uint32_t msr_hook(uc_engine *, uc_arm64_reg rt, const uc_arm64_cp_reg *cp, void *self)
    {
        return static_cast<Core *>(self)->sysreg(false, rt, *cp);
    }
    static uint32_t sys_hook(uc_engine *, uc_arm64_reg, const uc_arm64_cp_reg *cp, void *self)
    {
        return static_cast<Core *>(self)->sys(*cp);
    }
    static void interrupt_hook(uc_engine *, uint32_t intno, void *self) { static_cast<Core *>(self)->interrupt(intno); }
    static bool unmapped_hook(uc_engine *, uc_mem_type type, uint64_t address, int size, int64_t, void *self)
    {
        return static_cast<Core *>(self)->unmapped(type, address, size);
    }
    static uint64_t mmio_read(uc_engine *, uint64_t offset, unsigned size, void *window)
    {
        const auto *w = static_cast<MmioWindow *>(window);
        const uint64_t address = w->base + offset;
        return w->devices ? w->core->device_read(address, size) : w->core->bus_read(address, size);
    }
    static void mmio_write(uc_engine *, uint64_t offset, unsigned size, uint64_t value, void *window)
    {
        const auto *w = static_cast<MmioWindow *>(window);
        const uint64_t address = w->base + offset;
        if (w->devices)
            w->core->device_write(address, size, value);
        else
            w->core->bus_write(address, size, value);
    }
    static void stop_point_hook(uc_engine *, uint64_t address, uint32_t, void *self)
    {
        static_cast<Core *>(self)->stop_point(address);
    }
    static void eret_hook(uc_engine *, uint64_t, uint32_t, void *self)
    {
        auto *core = static_cast<Core *>(self);
        if (core->open_exceptions > 0)
            --core->open_exceptions;
    }
    static void fp_site_hook(uc_engine *, uint64_t address, uint32_t, void *self)
    {
        auto *core = static_cast<Core *>(self);
        if (core->fp_trap_on)
            core->take_exception(kEcFpAccess, 0, address, std::nullopt, "floating-point access at " + hex(address));
    }
    static void watch_hook(uc_engine *, uint64_t address, uint32_t, void *self)
    {
        static_cast<Core *>(self)->reach(address);
    }

    // ---- the run ----------------------------------------------------------------------

    void run()
    {
        if (!debugger)
            return run_core();
        try {
            run_core();
        } catch (const Stop &) {
            debugger->ended(std::nullopt);
            throw;
        } catch (const CoreStopped &stopped) {
            debugger->ended(stopped.reason + " at " + stopped.where);
            throw;
        } catch (const std::exception &error) {
            debugger->ended(std::string(error.what()));
            throw;
        }
    }

    void run_core()
    {
        set_reg(UC_ARM64_REG_PC, image.entry());
        Debugger::Resume how = debug_stop(Debugger::StopCause::Reset);
        for (;;) {
            const uint64_t pc = reg(UC_ARM64_REG_PC);
            if (how == Debugger::Resume::Kill)
                throw CoreStopped{"killed by the debugger", where(pc)};
            const bool step = how == Debugger::Resume::Step;
            if (debugger && !step && interrupt_requested) {
                how = debug_stop(Debugger::StopCause::Interrupt);
                continue;
            }
            if (stall_stop_wanted)
                throw_stalled(pc);
            const uc_err err = uc_emu_start(uc, pc, kNeverReached, 0, 0);
            if (debugger)
                debug_access->resumed();
            if (pending) {
                std::exception_ptr error = pending;
                pending = nullptr;
                std::rethrow_exception(error);
            }
            if (err != UC_ERR_OK)
                throw CoreStopped{std::string("core model: ") + uc_strerror(err), where(reg(UC_ARM64_REG_PC))};
            const bool restart = restart_wanted;
            if (restart) {
                restart_wanted = false;
                uc_ctl_remove_cache(uc, kOcmBase, kOcmBase + kOcmSize);
            }
            if (const auto cause = debug_stop_cause(step)) {
                how = debug_stop(*cause);
                continue;
            }
            if (stall_stop_wanted)
                throw_stalled(reg(UC_ARM64_REG_PC));
            if (!restart)
                throw CoreStopped{"core model stopped for no reason", where(reg(UC_ARM64_REG_PC))};
        }
    }

    // ---- the no-progress guard ------------------------------------------------------

    // Called from the guard's thread.
    void request_stall_stop(std::string reason)
    {
        {
            std::lock_guard lock(stall_mutex);
            stall_reason = std::move(reason);
        }
        stall_stop_wanted = true;
        uc_emu_stop(uc);
    }

    [[noreturn]] void throw_stalled(uint64_t pc)
    {
        std::lock_guard lock(stall_mutex);
        const ElfSymbol *symbol = image.code_symbol_at(pc);
        throw CoreStopped{stall_reason, "PC " + hex(pc) + (symbol ? " in " + readable_symbol_name(symbol->name) : "")};
    }

    // ---- the debugger ---------------------------------------------------------------

    void attach(Debugger &d)
    {
        debugger = &d;
        debug_access = std::make_unique<CoreDebugAccess>(
            uc, std::vector<CoreDebugAccess::Region>{{kOcmBase, kOcmSize}, {kDdr0Base, kDdr0Size}, {kDdr1Base, kDdr1Size}},
            CoreDebugAccess::Region{kOcmBase, kOcmSize});
    }

    // How the core goes on after it stopped for `cause`; it runs on when no debugger is attached.
    Debugger::Resume debug_stop(Debugger::StopCause cause)
    {
        if (!debugger)
            return Debugger::Resume::Continue;
        const Debugger::Resume how = debugger->stopped(cause, *debug_access);
        // The debugger has stopped listening for interrupts: one it sent as the core
        // stopped is spent.
        interrupt_requested = false;
        if (how != Debugger::Resume::Kill) {
            debug_access->resuming(reg(UC_ARM64_REG_PC), how == Debugger::Resume::Step);
            // A stop from another thread may land inside a device access (see
            // stop_if_wanted): the debugger's first ask is taken at the core's next
            // system-register access, which the firmware makes all the time (the counter,
            // the debug channel). A core that makes none before the debugger asks again,
            // 10 ms later (a loop on itself), is stopped from the debugger's thread.
            debugger->running([this] {
                if (interrupt_requested.exchange(true))
                    uc_emu_stop(uc);
            });
        }
        return how;
    }

    // Why the core stopped for the debugger, if it did.
    std::optional<Debugger::StopCause> debug_stop_cause(bool step) const
    {
        if (!debugger)
            return std::nullopt;
        if (debug_access->stopped_at_breakpoint())
            return Debugger::StopCause::Breakpoint;
        if (step)
            return Debugger::StopCause::Step;
        if (interrupt_requested)
            return Debugger::StopCause::Interrupt;
        return std::nullopt;
    }

    ElfImage image;
    Bus &bus;
    Cpu &cpu;
    std::unique_ptr<uc_engine, EngineCloser> engine;
    uc_engine *uc;
    std::vector<std::unique_ptr<MmioWindow>> mmio_windows;

    AttributeEntry attributes;
    WideAccess wide;
    std::map<std::pair<uint64_t, uint64_t>, bool> wide_starts; // by block start and address

    std::exception_ptr pending; // what ends the run, raised inside a hook
    bool restart_wanted = false;

    bool fp_trap_on = false;
    std::vector<uint64_t> fp_sites;
    std::vector<uc_hook> fp_hooks;

    unsigned open_exceptions = 0;
    std::string last_exception;
    std::vector<TakenException> taken;

    std::vector<uint64_t> reached;
    std::vector<uint64_t> stop_addresses;

    Debugger *debugger = nullptr;
    std::unique_ptr<CoreDebugAccess> debug_access;
    std::atomic<bool> interrupt_requested = false; // set from the debugger's thread

    // Set from the no-progress guard's thread.
    std::atomic<bool> stall_stop_wanted = false;
    std::mutex stall_mutex;
    std::string stall_reason;
};

ImageRunner::ImageRunner(const std::string &path, Bus &bus, Cpu &cpu, const std::vector<Range> &ddr_on_bus)
    : core_(std::make_unique<Core>(path, bus, cpu, ddr_on_bus))
{
}

void ImageRunner::check_image(const std::string &path) { (void)load_checked(path); }

bool ImageRunner::debugged() const { return core_->debugger != nullptr; }

void ImageRunner::stop_stalled(std::string reason) { core_->request_stall_stop(std::move(reason)); }

ImageRunner::~ImageRunner() = default;

void ImageRunner::run() { core_->run(); }

void ImageRunner::attach_debugger(Debugger &debugger) { core_->attach(debugger); }

bool ImageRunner::maps_write_back(uint64_t address) const { return core_->maps_write_back(address); }

const ElfImage &ImageRunner::image() const { return core_->image; }

uint64_t ImageRunner::symbol(std::string_view name) const
{
    const auto value = core_->image.symbol(name);
    if (!value)
        throw std::out_of_range("the image has no symbol " + std::string(name));
    return *value;
}

std::vector<uint8_t> ImageRunner::read_memory(uint64_t address, size_t size) const
{
    std::vector<uint8_t> bytes(size);
    core_->check(uc_mem_read(core_->uc, address, bytes.data(), size), "reading memory");
    return bytes;
}

void ImageRunner::write_memory(uint64_t address, const std::vector<uint8_t> &bytes)
{
    core_->check(uc_mem_write(core_->uc, address, bytes.data(), bytes.size()), "writing memory");
}

void ImageRunner::watch(uint64_t address) { core_->add_code_hook(address, &Core::watch_hook); }

const std::vector<uint64_t> &ImageRunner::reached() const { return core_->reached; }

void ImageRunner::stop_at(uint64_t address)
{
    core_->stop_addresses.push_back(address);
    watch(address);
}

const std::vector<ImageRunner::TakenException> &ImageRunner::exceptions() const { return core_->taken; }

} // namespace vboard::iss
