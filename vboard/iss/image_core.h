// The state behind ImageRunner: Unicorn 2 as the TQB710's application core, with the
// board's models behind its bus and system registers. One file per job implements it:
// image_core.cpp (set-up, loading, hooks, register access), image_memory_map.cpp (the
// memory map and the MMIO routing to the bus), image_system_registers.cpp (the EL3
// registers and maintenance operations), image_exceptions.cpp (exception entry),
// image_run.cpp (the run and its stops) and image_debug_stops.cpp (the debugger's stops).
//
// The emulated core runs with its MMU off. Its stage 1 walks go wrong in this emulator
// (a prefetch abort follows the MMU enable whenever a walk passes two table descriptors,
// or starts at level 0 for a 2^42-byte region), and the image's tables describe an
// identity map anyway. The EL3 translation registers are kept in the CPU model; once
// SCTLR_EL3.M is set, every access that reaches the bus is checked against the live
// tables (live_translation.h), and one that they leave invalid takes the data-abort path.
// DDR and OCM are mapped by the tables (which the image's ELF check verifies), so plain
// memory needs no check.
#pragma once

#include "iss/image_runner.h"

#include "iss/a64_decode.h"
#include "iss/core_debug_access.h"
#include "iss/live_translation.h"
#include "iss/sysreg_encoding.h"

#include <unicorn/unicorn.h>

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vboard::iss {

struct EngineCloser {
    void operator()(uc_engine *engine) const { uc_close(engine); }
};

struct ImageRunner::Core {
    Core(const std::string &path, Bus &bus, Cpu &cpu, const std::vector<Range> &ddr_on_bus);

    // ---- set-up (image_core.cpp) ------------------------------------------------------

    void check(uc_err err, const char *what) const;
    void load();
    void add_code_hook(uint64_t address, void (*callback)(uc_engine *, uint64_t, uint32_t, void *),
                       uc_hook *handle = nullptr);
    void install_hooks();

    uint64_t reg(int id) const;
    void set_reg(int id, uint64_t value);
    void write_cp(uc_arm64_cp_reg cp, uint64_t value);
    uint64_t read_physical64(uint64_t address) const;
    uint32_t read_insn(uint64_t address) const;
    uint64_t general_register(unsigned n, bool stack_pointer) const;
    std::string where(uint64_t address) const;

    bool stopping() const { return pending != nullptr; }
    void fail(std::exception_ptr error);
    void stop_if_wanted();

    // ---- the memory map and the bus (image_memory_map.cpp) ----------------------------

    struct MmioWindow {
        Core *core;
        uint64_t base;
        bool devices;
    };
    void map_memory(const std::vector<Range> &ddr_on_bus);
    void map_bus(uint64_t start, uint64_t end, bool devices);

    bool translation_fault(uint64_t address, bool is_write);
    uint64_t bus_read(uint64_t address, unsigned size);
    void bus_write(uint64_t address, unsigned size, uint64_t value);

    // Whole 64-bit device accesses: see image_memory_map.cpp.
    struct WideAccess {
        uint64_t address = 0;
        uint64_t value = 0;   // a read: what it returned; a write: its low half
        bool pending = false; // its second half is still to come
    };
    bool starts_wide_access(uint64_t address);
    bool second_half(uint64_t address);
    uint64_t device_read(uint64_t address, unsigned size);
    void device_write(uint64_t address, unsigned size, uint64_t value);

    struct AccessUnderWay {
        uint64_t pc;
        std::optional<DataAccess> access; // none when no instruction of the block matches
    };
    AccessUnderWay access_under_way(uint64_t address) const;

    bool unmapped(uc_mem_type type, uint64_t address, int size);

    static uint64_t mmio_read(uc_engine *, uint64_t offset, unsigned size, void *window);
    static void mmio_write(uc_engine *, uint64_t offset, unsigned size, uint64_t value, void *window);
    static bool unmapped_hook(uc_engine *, uc_mem_type type, uint64_t address, int size, int64_t, void *self);

    // ---- system registers (image_system_registers.cpp) --------------------------------

    uint32_t sysreg(bool is_read, uc_arm64_reg rt, const uc_arm64_cp_reg &cp);
    uint32_t sys(const uc_arm64_cp_reg &cp);
    void write_rt(uc_arm64_reg rt, uint64_t value);
    void apply(SysReg written, uint64_t value);
    void set_fp_trap(bool on);

    static uint32_t mrs_hook(uc_engine *, uc_arm64_reg rt, const uc_arm64_cp_reg *cp, void *self);
    static uint32_t msr_hook(uc_engine *, uc_arm64_reg rt, const uc_arm64_cp_reg *cp, void *self);
    static uint32_t sys_hook(uc_engine *, uc_arm64_reg, const uc_arm64_cp_reg *cp, void *self);
    static void fp_site_hook(uc_engine *, uint64_t address, uint32_t, void *self);

    // ---- exceptions (image_exceptions.cpp) --------------------------------------------

    // SPSR_EL1 through the generic system-register interface.
    static constexpr uc_arm64_cp_reg kSpsrEl1{4, 0, 3, 0, 0, 0};

    void take_exception(uint64_t ec, uint64_t iss, uint64_t return_address, std::optional<uint64_t> far,
                        const std::string &what);
    void data_abort(uint64_t pc);
    void instruction_abort(uint64_t pc);
    void untranslated_access(uint64_t address, bool is_write, unsigned level);
    void fp_access_trap(uint64_t pc);
    void interrupt(uint32_t intno);

    static void interrupt_hook(uc_engine *, uint32_t intno, void *self);
    static void eret_hook(uc_engine *, uint64_t, uint32_t, void *self);

    // ---- the run and its stops (image_run.cpp) ----------------------------------------

    void run();
    void run_core();
    void stop_point(uint64_t address);
    void reach(uint64_t address);
    void request_stall_stop(std::string reason);
    [[noreturn]] void throw_stalled(uint64_t pc);

    static void stop_point_hook(uc_engine *, uint64_t address, uint32_t, void *self);
    static void watch_hook(uc_engine *, uint64_t address, uint32_t, void *self);

    // ---- the debugger's stops (image_debug_stops.cpp) ---------------------------------

    void attach(Debugger &d);
    Debugger::Resume debug_stop(Debugger::StopCause cause);
    std::optional<Debugger::StopCause> debug_stop_cause(bool step) const;

    // ---- state ------------------------------------------------------------------------

    ElfImage image;
    Bus &bus;
    Cpu &cpu;
    std::unique_ptr<uc_engine, EngineCloser> engine;
    uc_engine *uc;
    std::vector<std::unique_ptr<MmioWindow>> mmio_windows;

    LiveTranslation translation;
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

// The image must run where the board's loader puts it: in OCM.
ElfImage load_checked_image(const std::string &path);

} // namespace vboard::iss
