// The core model's library is loaded when an image first runs, not when the program
// starts: loading its 19 MB costs every process some 14 ms, and most runs (the firmware
// built into the simulator, --help, --version, campaigns of host runs) never use it.
// The functions the project calls are defined here under their own names, so the code
// that uses them reads as the library's documentation does; each forwards to the
// library's function, resolved once into a table when the first of them is called. Its
// uc_ctl is not among them (see core_model_library.h).
#include "iss/core_model_library.h"

#include <dlfcn.h>

#include <cstdarg>
#include <stdexcept>
#include <string>

namespace {

constexpr const char *kLibraryName = "libunicorn.so.2";

struct CoreModelLibrary {
    decltype(&::uc_open) open;
    decltype(&::uc_close) close;
    decltype(&::uc_strerror) strerror;
    decltype(&::uc_ctl) ctl;
    decltype(&::uc_mem_map) mem_map;
    decltype(&::uc_mmio_map) mmio_map;
    decltype(&::uc_mem_read) mem_read;
    decltype(&::uc_mem_write) mem_write;
    decltype(&::uc_reg_read) reg_read;
    decltype(&::uc_reg_write) reg_write;
    decltype(&::uc_hook_add) hook_add;
    decltype(&::uc_hook_del) hook_del;
    decltype(&::uc_emu_start) emu_start;
    decltype(&::uc_emu_stop) emu_stop;
};

template <typename Function>
Function resolve(void *library, const char *name)
{
    void *function = dlsym(library, name);
    if (!function)
        throw std::runtime_error(std::string("the core model library ") + kLibraryName + " has no " + name +
                                 "; image runs need Unicorn 2");
    return reinterpret_cast<Function>(function);
}

#define KEL_RESOLVE(name) resolve<decltype(&::uc_##name)>(library, "uc_" #name)

const CoreModelLibrary &core_model()
{
    static const CoreModelLibrary loaded = [] {
        void *library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            throw std::runtime_error(std::string("image runs need the core model library ") + kLibraryName +
                                     " (Unicorn 2), which cannot be loaded: " + dlerror());
        return CoreModelLibrary{KEL_RESOLVE(open),      KEL_RESOLVE(close),    KEL_RESOLVE(strerror),
                                KEL_RESOLVE(ctl),       KEL_RESOLVE(mem_map),  KEL_RESOLVE(mmio_map),
                                KEL_RESOLVE(mem_read),  KEL_RESOLVE(mem_write), KEL_RESOLVE(reg_read),
                                KEL_RESOLVE(reg_write), KEL_RESOLVE(hook_add), KEL_RESOLVE(hook_del),
                                KEL_RESOLVE(emu_start), KEL_RESOLVE(emu_stop)};
    }();
    return loaded;
}

#undef KEL_RESOLVE

} // namespace

extern "C" {

uc_err uc_open(uc_arch arch, uc_mode mode, uc_engine **uc) { return core_model().open(arch, mode, uc); }

uc_err uc_close(uc_engine *uc) { return core_model().close(uc); }

const char *uc_strerror(uc_err code) { return core_model().strerror(code); }

uc_err uc_mem_map(uc_engine *uc, uint64_t address, size_t size, uint32_t perms)
{
    return core_model().mem_map(uc, address, size, perms);
}

uc_err uc_mmio_map(uc_engine *uc, uint64_t address, size_t size, uc_cb_mmio_read_t read_cb, void *user_data_read,
                   uc_cb_mmio_write_t write_cb, void *user_data_write)
{
    return core_model().mmio_map(uc, address, size, read_cb, user_data_read, write_cb, user_data_write);
}

uc_err uc_mem_read(uc_engine *uc, uint64_t address, void *bytes, size_t size)
{
    return core_model().mem_read(uc, address, bytes, size);
}

uc_err uc_mem_write(uc_engine *uc, uint64_t address, const void *bytes, size_t size)
{
    return core_model().mem_write(uc, address, bytes, size);
}

uc_err uc_reg_read(uc_engine *uc, int regid, void *value) { return core_model().reg_read(uc, regid, value); }

uc_err uc_reg_write(uc_engine *uc, int regid, const void *value) { return core_model().reg_write(uc, regid, value); }

// An instruction hook names its instruction after the range (uc_hook_add reads it for that
// type alone); no other hook the project adds takes more.
uc_err uc_hook_add(uc_engine *uc, uc_hook *hh, int type, void *callback, void *user_data, uint64_t begin, uint64_t end,
                   ...)
{
    if ((type & UC_HOOK_INSN) == 0)
        return core_model().hook_add(uc, hh, type, callback, user_data, begin, end);
    va_list arguments;
    va_start(arguments, end);
    const int instruction = va_arg(arguments, int);
    va_end(arguments);
    return core_model().hook_add(uc, hh, type, callback, user_data, begin, end, instruction);
}

uc_err uc_hook_del(uc_engine *uc, uc_hook hh) { return core_model().hook_del(uc, hh); }

uc_err uc_emu_start(uc_engine *uc, uint64_t begin, uint64_t until, uint64_t timeout, size_t count)
{
    return core_model().emu_start(uc, begin, until, timeout, count);
}

uc_err uc_emu_stop(uc_engine *uc) { return core_model().emu_stop(uc); }

} // extern "C"

namespace vboard::iss {

void load_core_model_library() { (void)core_model(); }

uc_err select_cpu_model(uc_engine *uc, int model)
{
    return core_model().ctl(uc, UC_CTL_WRITE(UC_CTL_CPU_MODEL, 1), model);
}

uc_err remove_translated_code(uc_engine *uc, uint64_t begin, uint64_t end)
{
    return core_model().ctl(uc, UC_CTL_WRITE(UC_CTL_TB_REMOVE_CACHE, 2), begin, end);
}

} // namespace vboard::iss
