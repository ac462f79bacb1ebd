// The state behind ImageRunner: a dynamic recompiler (CoreModel) as the TQB710's
// application core, and the EL3 system around it, ours, with the board's models behind its
// bus and system registers. One file per job implements it: image_core.cpp (set-up,
// loading, memory as the other parts read it), image_memory_map.cpp (plain memory and the
// bus), image_code_words.cpp (the words the core hands to the system, and what the system
// does at each), image_system_registers.cpp (the EL3 registers and maintenance
// operations), image_exceptions.cpp (exception entry and return), image_run.cpp (the run
// and its stops) and image_debug_stops.cpp (the debugger's stops).
//
// The recompiler has no MMU, no exception levels and no system registers. The EL3
// translation registers are kept in the CPU model; once SCTLR_EL3.M is set, every access
// that reaches the bus is checked against the live tables (live_translation.h), and one
// that they leave invalid is a data abort. DDR and OCM are mapped by the tables (which the
// image's ELF check verifies), so plain memory needs no check and goes in the page table.
#pragma once

#include "iss/image_runner.h"

#include "iss/core_debug_access.h"
#include "iss/core_model.h"
#include "iss/el3_pstate.h"
#include "iss/guest_memory.h"
#include "iss/live_translation.h"
#include "iss/sysreg_encoding.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vboard::iss {

struct ImageRunner::Core final : CoreModelHost {
    Core(const std::string &path, Bus &bus, Cpu &cpu, const std::vector<Range> &ddr_on_bus);

    // ---- set-up (image_core.cpp) ------------------------------------------------------

    void load();
    void find_stop_points();
    bool stop_point_at(uint64_t address) const;
    uint8_t *plain(uint64_t address, size_t size) const; // std::out_of_range unless plain memory
    uint32_t memory_word(uint64_t address) const;        // the image's own instruction word
    uint64_t read_physical64(uint64_t address) const;
    uint64_t general_register(unsigned n) const; // n = 31: the zero register
    void set_general_register(unsigned n, uint64_t value);
    std::string where(uint64_t address) const;

    bool stopping() const { return pending != nullptr; }
    void fail(std::exception_ptr error);

    // ---- plain memory and the bus (image_memory_map.cpp) ------------------------------

    uint64_t read(uint64_t address, unsigned size) override;
    void write(uint64_t address, unsigned size, uint64_t value) override;

    bool refused(uint64_t address, unsigned size, bool is_write);
    uint64_t bus_read(uint64_t address, unsigned size);
    void bus_write(uint64_t address, unsigned size, uint64_t value);

    // An access the core made undone: a translation fault, or an address beyond the
    // physical space; taken once the core has stopped on its instruction.
    struct AbortedAccess {
        uint64_t address;
        unsigned size;
        bool is_write;
        std::optional<unsigned> fault_level; // none: nothing lies at the address
    };
    void take_aborted_access();

    // ---- the words the core hands over (image_code_words.cpp) -------------------------

    bool code_word(uint64_t address, uint32_t &word) override;
    void interpret(uint64_t pc) override;
    bool handed_over(uint64_t address, uint32_t word) const;
    bool traps_fp(uint32_t word) const;
    void pass_watch(uint64_t pc);

    // ---- system registers (image_system_registers.cpp) --------------------------------

    void execute(uint64_t pc, uint32_t word);
    bool system_register(uint64_t pc, bool is_read, const SysEncoding &e, unsigned rt);
    bool maintenance(const SysEncoding &e, unsigned rt);
    bool pstate_field(const SysEncoding &e);
    void apply(SysReg written, uint64_t value);
    void set_fp_trap(bool on);

    // ---- exceptions (image_exceptions.cpp) --------------------------------------------

    void supervisor_call(uint32_t imm) override;
    void exception(uint64_t pc, CoreException what) override;
    void take_exception(uint64_t ec, uint64_t iss, uint64_t return_address, std::optional<uint64_t> far,
                        const std::string &what);
    void undefined_instruction(uint64_t pc);
    void fp_access_trap(uint64_t pc);
    void exception_return();

    // ---- the run and its stops (image_run.cpp) ----------------------------------------

    void run();
    void run_core();
    void stop_point(uint64_t address);
    void reach(uint64_t address);
    void request_stall_stop(std::string reason);
    [[noreturn]] void throw_stalled(uint64_t pc);

    // ---- the debugger's stops (image_debug_stops.cpp) ---------------------------------

    void attach(Debugger &d);
    Debugger::Resume debug_stop(Debugger::StopCause cause);
    std::optional<Debugger::StopCause> debug_stop_cause(bool step) const;
    bool breakpoint_at(uint64_t address) const;

    // ---- state ------------------------------------------------------------------------

    ElfImage image;
    Bus &bus;
    Cpu &cpu;
    std::unique_ptr<CoreModel> core;
    GuestMemory memory;
    El3Pstate pstate;

    LiveTranslation translation;

    std::exception_ptr pending; // what ends the run, raised inside a host call
    std::optional<AbortedAccess> aborted;

    std::vector<uint64_t> stop_points; // sorted
    bool fp_trap_on = false;

    unsigned open_exceptions = 0;
    std::string last_exception;
    std::vector<TakenException> taken;

    std::vector<uint64_t> watched; // not reached yet
    std::vector<uint64_t> reached;
    std::vector<uint64_t> stop_addresses;

    Debugger *debugger = nullptr;
    std::unique_ptr<CoreDebugAccess> debug_access;
    bool single_stepping = false; // breakpoints do not stop a step
    bool breakpoint_hit = false;
    std::atomic<bool> interrupt_requested = false; // set from the debugger's thread

    // Set from the no-progress guard's thread.
    std::atomic<bool> stall_stop_wanted = false;
    std::mutex stall_mutex;
    std::string stall_reason;
};

// The image must run where the board's loader puts it: in OCM.
ElfImage load_checked_image(const std::string &path);

} // namespace vboard::iss
