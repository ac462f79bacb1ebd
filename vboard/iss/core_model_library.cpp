// The recompiler is loaded when an image first runs, not when the program starts: its
// library links LLVM (for a disassembler the project never calls), whose relocation costs
// a process 60 to 100 ms, and most runs (the firmware built into the simulator, --help,
// --version, campaigns of host runs) never use it. So the code that calls it lives in a
// module of its own, and the program knows the module only by its one entry point.
#include "iss/core_model_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace vboard::iss {

namespace {

using OpenCoreModel = CoreModel *(*)();

OpenCoreModel core_model_entry()
{
    static const OpenCoreModel entry = [] {
        // A build made where dynarmic was missing has no module: the simulator runs the
        // firmware built into it, and an image needs that build made again with dynarmic.
        if (std::string_view(TQB710_CORE_MODEL_MODULE).empty())
            throw std::runtime_error("this tqb710-sim was built without the core model that runs images, as dynarmic "
                                     "was missing: `make core-model` installs it and builds tqb710-sim again");
        void *module = dlopen(TQB710_CORE_MODEL_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!module)
            throw std::runtime_error(std::string("image runs need the core model library ") + TQB710_CORE_MODEL_LIBRARY +
                                     " (dynarmic), which cannot be loaded: " + dlerror());
        void *function = dlsym(module, "tqb710_open_core_model");
        if (!function)
            throw std::runtime_error(std::string("the core model module ") + TQB710_CORE_MODEL_MODULE +
                                     " has no tqb710_open_core_model");
        return reinterpret_cast<OpenCoreModel>(function);
    }();
    return entry;
}

// Building a core costs some 70 ms, most of it the recompiler's dispatch table.
std::unique_ptr<CoreModel> &core_built_ahead()
{
    static std::unique_ptr<CoreModel> core;
    return core;
}

} // namespace

void prepare_core_model()
{
    if (!core_built_ahead())
        core_built_ahead().reset(core_model_entry()());
}

std::unique_ptr<CoreModel> open_core_model(CoreModelHost &host)
{
    std::unique_ptr<CoreModel> core = std::move(core_built_ahead());
    if (!core)
        core.reset(core_model_entry()());
    core->attach(host);
    return core;
}

} // namespace vboard::iss
