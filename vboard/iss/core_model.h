// The core model: a dynamic recompiler that runs the image's A64 instructions, and the
// EL3 system around it (ImageRunner::Core) that it calls back for everything beyond
// plain instructions. The recompiler's library is only loaded for image runs
// (core_model_library.h), so nothing of its own API shows here: it lives behind
// CoreModel, in a module of its own (vboard/iss/recompiler).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vboard::iss {

// Why the recompiler leaves an instruction to the system.
enum class CoreException {
    Undefined,  // an unallocated or reserved encoding
    Breakpoint, // BRK
    Hint,       // WFI, WFE, SEV, SEVL, YIELD: no other core, no interrupt to wait for
    NoExecute,  // code fetched where CoreModelHost::code_word gives nothing
};

// What the core asks of the system around it. Each call comes from inside run() or step().
class CoreModelHost {
public:
    virtual ~CoreModelHost() = default;
    // The instruction word the core translates at `address`; nothing where no code can be
    // fetched. It may differ from memory: a word the system handles itself is handed back
    // as one that reaches interpret().
    virtual bool code_word(uint64_t address, uint32_t &word) = 0;
    // A data access of 1, 2, 4 or 8 bytes outside the page table.
    virtual uint64_t read(uint64_t address, unsigned size) = 0;
    virtual void write(uint64_t address, unsigned size, uint64_t value) = 0;
    // The instruction at `pc`, which the core does not execute itself; the core's registers
    // are exact and the system sets the PC.
    virtual void interpret(uint64_t pc) = 0;
    // SVC #imm; the PC is already the next instruction's.
    virtual void supervisor_call(uint32_t imm) = 0;
    virtual void exception(uint64_t pc, CoreException what) = 0;
};

class CoreModel {
public:
    using Vector = std::array<uint64_t, 2>;

    // The page table covers the physical addresses below 2^36, where DDR and OCM lie, in
    // pages of 4 KiB; every address above reaches the host's read() and write().
    static constexpr unsigned kPageTableBits = 36;
    static constexpr uint64_t kPageSize = 0x1000;

    virtual ~CoreModel() = default;

    // The system the core calls back; before the first run().
    virtual void attach(CoreModelHost &host) = 0;

    // Host pointers to the guest's pages, indexed by page number, all null at first; a null
    // entry sends the page's accesses to the host's read() and write(). Entries may be
    // filled while the core runs.
    virtual void **page_table() = 0;

    // Runs until halted (by halt() or a host call); step() runs one instruction.
    virtual void run() = 0;
    virtual void step() = 0;
    // Stops run() at the next block's start; from any thread. Asked while the core does not
    // run, it stops the next run() before its first instruction.
    virtual void halt() = 0;
    // From read() or write(): the access does not happen, and the core stops with its PC on
    // the instruction that made it, as a synchronous data abort leaves it.
    virtual void abort_access() = 0;

    // The translated code of [address, address + size) goes; from a host call, once the core
    // has stopped.
    virtual void invalidate(uint64_t address, size_t size) = 0;
    virtual void invalidate_all() = 0;

    virtual uint64_t pc() const = 0;
    virtual void set_pc(uint64_t value) = 0;
    virtual uint64_t sp() const = 0;
    virtual void set_sp(uint64_t value) = 0;
    virtual uint64_t x(unsigned n) const = 0; // X0 to X30
    virtual void set_x(unsigned n, uint64_t value) = 0;
    virtual Vector v(unsigned n) const = 0; // V0 to V31
    virtual void set_v(unsigned n, const Vector &value) = 0;
    virtual uint32_t nzcv() const = 0; // as PSTATE holds them, bits 31:28
    virtual void set_nzcv(uint32_t value) = 0;
    virtual uint32_t fpcr() const = 0;
    virtual void set_fpcr(uint32_t value) = 0;
    virtual uint32_t fpsr() const = 0;
    virtual void set_fpsr(uint32_t value) = 0;
};

} // namespace vboard::iss
