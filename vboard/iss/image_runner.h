// The firmware image run on an AArch64 core model (a dynamic recompiler, core_model.h),
// with the virtual board's devices on its bus and its CPU model behind the system
// registers. The recompiler knows no exception levels; this layer gives the firmware the
// EL3 it expects: CurrentEL, the EL3 registers, exception entry through VBAR_EL3 and ERET,
// and the floating-point trap of CPTR_EL3.
#pragma once

#include "core/bus.h"
#include "core/cpu.h"
#include "core/stack_use.h"
#include "iss/debugger.h"
#include "iss/elf_image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vboard::iss {

class ImageRunner {
public:
    // The physical memory the image runs in: DDR and OCM are plain memory, every other
    // address below 4 TiB is the board's bus (and so are the DDR ranges the board asks for).
    static constexpr uint64_t kOcmBase = 0xBBE00000;
    static constexpr uint64_t kOcmSize = 0x200000;
    static constexpr uint64_t kDdr0Base = 0x0;
    static constexpr uint64_t kDdr0Size = 0x80000000;
    static constexpr uint64_t kDdr1Base = 0x800000000;
    static constexpr uint64_t kDdr1Size = 0x180000000;
    static constexpr uint64_t kPhysicalTop = 1ULL << 42;
    // The core model maps memory in pages of this size.
    static constexpr uint64_t kPageSize = 0x1000;

    struct Range {
        uint64_t base;
        uint64_t size;
    };

    // Throws ElfError, naming the file, unless it is an AArch64 executable that runs in OCM.
    static void check_image(const std::string &path);

    // Loads the image (ElfError as check_image says) with the core at its reset entry.
    // `ddr_on_bus`: page-aligned DDR ranges that reach the bus (the board's DDR model)
    // instead of the core model's memory.
    ImageRunner(const std::string &path, Bus &bus, Cpu &cpu, const std::vector<Range> &ddr_on_bus = {});
    ~ImageRunner();
    ImageRunner(const ImageRunner &) = delete;
    ImageRunner &operator=(const ImageRunner &) = delete;

    // Runs the core from its reset entry until the run ends, and ends as a host run does:
    // Stop once the SC has its last result, CoreStopped where the core stops.
    void run();

    // Hands the core to `debugger` (which must outlive the run): it stops before the first
    // instruction and runs only as the debugger says.
    void attach_debugger(Debugger &debugger);
    bool debugged() const;

    // For the no-progress guard, from its thread: ends the run with CoreStopped{`reason`,
    // the PC and its function}.
    void stop_stalled(std::string reason);

    // Whether the image's live translation tables map `address` as normal memory that is
    // inner write-back, so that a data access there may be cached (never with the MMU off,
    // where every data access is Device-nGnRnE).
    bool maps_write_back(uint64_t address) const;

    // Test-side handles.
    const ElfImage &image() const;
    uint64_t symbol(std::string_view name) const; // std::out_of_range if the image lacks it
    std::vector<uint8_t> read_memory(uint64_t address, size_t size) const;
    void write_memory(uint64_t address, const std::vector<uint8_t> &bytes);

    // Records when the core first reaches `address` (before running the instruction).
    void watch(uint64_t address);
    // Watched addresses in the order the core first reached them.
    const std::vector<uint64_t> &reached() const;
    // Ends the run normally when the core reaches `address`.
    void stop_at(uint64_t address);

    struct TakenException {
        uint64_t esr;
        uint64_t elr;
        uint64_t far;
    };
    // Every exception the core has taken, in order.
    const std::vector<TakenException> &exceptions() const;

    // The EL3 stack is painted when the image is loaded; the deepest word the run changed
    // shows how much of it the run used. A frame reserved and never written goes unseen:
    // this measures, the build's stack bound proves. None for an image without the stack's
    // symbols.
    std::optional<StackUse> el3_stack_use() const;

private:
    struct Core;
    std::unique_ptr<Core> core_;
};

} // namespace vboard::iss
