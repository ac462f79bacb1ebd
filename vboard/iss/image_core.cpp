// The core's set-up: the engine, the image loaded into OCM, the hooks that put the board's
// models behind the core, and the core's registers and memory as the other parts read them.
#include "iss/image_core.h"
#include "numbers.h"

#include "iss/core_model_library.h"
#include "iss/uc_registers.h"

#include <cstring>
#include <stdexcept>

namespace vboard::iss {

namespace {

// Instruction words the hooks look for
constexpr uint32_t kInsnBranchToSelf = 0x14000000; // b .
constexpr uint32_t kInsnEret = 0xD69F03E0;

uc_engine *open_engine()
{
    uc_engine *engine = nullptr;
    if (uc_open(UC_ARCH_ARM64, UC_MODE_ARM, &engine) != UC_ERR_OK)
        throw std::runtime_error("the core model cannot be started");
    return engine;
}

} // namespace

ElfImage load_checked_image(const std::string &path)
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

ImageRunner::Core::Core(const std::string &path, Bus &bus_, Cpu &cpu_, const std::vector<Range> &ddr_on_bus)
    : image(load_checked_image(path)), bus(bus_), cpu(cpu_), engine(open_engine()), uc(engine.get()),
      translation([this](SysReg r) { return cpu.peek(r); }, [this](uint64_t address) { return read_physical64(address); })
{
    check(select_cpu_model(uc, UC_CPU_ARM64_A72), "selecting the Cortex-A72");
    map_memory(ddr_on_bus);
    load();
    install_hooks();
}

void ImageRunner::Core::check(uc_err err, const char *what) const
{
    if (err != UC_ERR_OK)
        throw std::runtime_error(std::string("core model: ") + what + ": " + uc_strerror(err));
}

void ImageRunner::Core::load()
{
    for (const ElfSegment &s : image.segments())
        check(uc_mem_write(uc, s.address, s.bytes.data(), s.bytes.size()), "loading the image");
}

void ImageRunner::Core::add_code_hook(uint64_t address, void (*callback)(uc_engine *, uint64_t, uint32_t, void *),
                                      uc_hook *handle)
{
    uc_hook h;
    check(uc_hook_add(uc, &h, UC_HOOK_CODE, reinterpret_cast<void *>(callback), this, address, address),
          "adding a code hook");
    if (handle)
        *handle = h;
}

void ImageRunner::Core::install_hooks()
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

uint64_t ImageRunner::Core::reg(int id) const
{
    uint64_t value = 0;
    uc_reg_read(uc, id, &value);
    return value;
}

void ImageRunner::Core::set_reg(int id, uint64_t value) { uc_reg_write(uc, id, &value); }

void ImageRunner::Core::write_cp(uc_arm64_cp_reg cp, uint64_t value)
{
    cp.val = value;
    uc_reg_write(uc, UC_ARM64_REG_CP_REG, &cp);
}

uint64_t ImageRunner::Core::read_physical64(uint64_t address) const
{
    uint64_t value = 0;
    if (uc_mem_read(uc, address, &value, sizeof value) != UC_ERR_OK)
        return 0;
    return value;
}

uint32_t ImageRunner::Core::read_insn(uint64_t address) const
{
    uint32_t word = 0;
    uc_mem_read(uc, address, &word, sizeof word);
    return word;
}

uint64_t ImageRunner::Core::general_register(unsigned n, bool stack_pointer) const
{
    if (n == 31)
        return stack_pointer ? reg(UC_ARM64_REG_SP) : 0;
    return reg(uc_x_register(n));
}

std::string ImageRunner::Core::where(uint64_t address) const
{
    if (const ElfSymbol *symbol = image.code_symbol_at(address))
        return readable_symbol_name(symbol->name);
    return hex(address);
}

// Ends the run with `error` (the first one counts). The core stops at the end of its
// current block; nothing in the hooks moves the PC from here on, as a PC write would
// cancel the stop.
void ImageRunner::Core::fail(std::exception_ptr error)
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
void ImageRunner::Core::stop_if_wanted()
{
    if ((restart_wanted || interrupt_requested) && !stopping())
        uc_emu_stop(uc);
}

} // namespace vboard::iss
