// The core's set-up: the recompiler with the system as its host, the image loaded into
// OCM, and the core's registers and memory as the other parts read them.
#include "input/numbers.h"
#include "iss/image_core.h"

#include "iss/a64_decode.h"
#include "iss/core_model_library.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vboard::iss {

namespace {

std::vector<GuestMemory::Range> plain_regions()
{
    return {{ImageRunner::kDdr0Base, ImageRunner::kDdr0Size},
            {ImageRunner::kDdr1Base, ImageRunner::kDdr1Size},
            {ImageRunner::kOcmBase, ImageRunner::kOcmSize}};
}

// The DDR ranges the board's DDR model answers through the bus: whole pages, sorted, each
// inside one DDR region.
std::vector<GuestMemory::Range> checked_ddr_on_bus(const std::vector<ImageRunner::Range> &ranges)
{
    std::vector<GuestMemory::Range> holes;
    uint64_t at = 0;
    for (const ImageRunner::Range &r : ranges) {
        if (r.base % ImageRunner::kPageSize != 0 || r.size % ImageRunner::kPageSize != 0)
            throw std::logic_error("DDR ranges for the bus must be whole pages");
        const bool in_one_region = (r.base >= ImageRunner::kDdr0Base &&
                                    r.base + r.size <= ImageRunner::kDdr0Base + ImageRunner::kDdr0Size) ||
                                   (r.base >= ImageRunner::kDdr1Base &&
                                    r.base + r.size <= ImageRunner::kDdr1Base + ImageRunner::kDdr1Size);
        // `at` is the end of the previous range, so overlapping ranges are refused too, while one
        // that starts exactly where the last ended is accepted.
        if (r.base < at || !in_one_region)
            throw std::logic_error("DDR ranges for the bus must be sorted and lie in one region each");
        holes.push_back(GuestMemory::Range{r.base, r.size});
        at = r.base + r.size;
    }
    return holes;
}

} // namespace

ElfImage load_checked_image(const std::string &path)
{
    ElfImage image = ElfImage::load(path);
    constexpr uint64_t kOcmEnd = ImageRunner::kOcmBase + ImageRunner::kOcmSize;
    for (const ElfSegment &s : image.segments()) {
        // The size is compared with the room left above the address, which cannot wrap because the
        // address is already known to lie below the end. memory_size is used so that the
        // zero-filled part must fit as well.
        if (s.address < ImageRunner::kOcmBase || s.address >= kOcmEnd || s.memory_size > kOcmEnd - s.address)
            throw ElfError(path + ": the loadable segment at " + hex(s.address) + " does not lie in OCM (" +
                           hex(ImageRunner::kOcmBase) + " to " + hex(kOcmEnd - 1) + ")");
    }
    if (image.entry() < ImageRunner::kOcmBase || image.entry() >= kOcmEnd)
        throw ElfError(path + ": the entry point " + hex(image.entry()) + " does not lie in OCM");
    return image;
}

// Members are built in the order the class declares them: the image is checked before a core is
// opened, and `memory` and `pstate` need that core. While open_core_model() runs, the members
// declared after `core` do not exist yet, so it must not call back into this host.
ImageRunner::Core::Core(const std::string &path, Bus &bus_, Cpu &cpu_, const std::vector<Range> &ddr_on_bus)
    : image(load_checked_image(path)), bus(bus_), cpu(cpu_), core(open_core_model(*this)),
      memory(*core, plain_regions(), checked_ddr_on_bus(ddr_on_bus)), pstate(*core),
      translation([this](SysReg r) { return cpu.peek(r); }, [this](uint64_t address) { return read_physical64(address); })
{
    load();
    find_stop_points();
}

void ImageRunner::Core::load()
{
    // Only the file bytes are copied. The rest of each segment must read as zero, and does because
    // the host memory is fresh; loading again after a run would not clear it.
    for (const ElfSegment &s : image.segments())
        std::memcpy(plain(s.address, s.bytes.size()), s.bytes.data(), s.bytes.size());
    core->set_pc(image.entry());
    // Sets the flags and the interrupt masks; the mode bits in kReset are dropped by write(), as
    // read() supplies them itself.
    pstate.write(El3Pstate::kReset);
}

// The branches to themselves in the image's code, where the core stops for good.
void ImageRunner::Core::find_stop_points()
{
    for (const ElfSection &section : image.sections()) {
        if (!section.executable || !section.allocated || !section.has_bytes)
            continue;
        // Section addresses are looked up among the segments' physical addresses, so code must be
        // linked where it is loaded; otherwise this throws ElfError. The scan sees the file's code
        // once, at set-up, not what the guest writes later.
        const std::vector<uint8_t> code = image.read(section.address, section.size);
        for (size_t at = 0; at + 4 <= code.size(); at += 4) {
            uint32_t word;
            std::memcpy(&word, code.data() + at, 4);
            if (word == kInsnBranchToSelf)
                stop_points.push_back(section.address + at);
        }
    }
    // stop_point_at() searches by halves and needs the list sorted, while sections may come in any
    // address order.
    std::sort(stop_points.begin(), stop_points.end());
}

bool ImageRunner::Core::stop_point_at(uint64_t address) const
{
    return std::binary_search(stop_points.begin(), stop_points.end(), address);
}

uint8_t *ImageRunner::Core::plain(uint64_t address, size_t size) const
{
    uint8_t *at = memory.at(address, size);
    if (!at)
        throw std::out_of_range(hex(address) + " (" + std::to_string(size) + " bytes) is not plain memory");
    return at;
}

// Reads memory itself, so interpret() gets the real instruction where code_word() gave the
// recompiler the hand-over word. An address outside plain memory yields 0 instead of an error.
uint32_t ImageRunner::Core::memory_word(uint64_t address) const
{
    uint32_t word = 0;
    if (const uint8_t *at = memory.at(address, sizeof word))
        std::memcpy(&word, at, sizeof word);
    return word;
}

// Serves `translation` as its reader of physical memory. Outside plain memory it gives 0, which as
// a translation table descriptor is an invalid entry, so a walk that strays there finds no
// mapping.
uint64_t ImageRunner::Core::read_physical64(uint64_t address) const
{
    uint64_t value = 0;
    if (const uint8_t *at = memory.at(address, sizeof value))
        std::memcpy(&value, at, sizeof value);
    return value;
}

uint64_t ImageRunner::Core::general_register(unsigned n) const { return n == 31 ? 0 : core->x(n); }

void ImageRunner::Core::set_general_register(unsigned n, uint64_t value)
{
    // Register 31 is the zero register here, not the stack pointer, so a write to it is discarded.
    if (n != 31)
        core->set_x(n, value);
}

std::string ImageRunner::Core::where(uint64_t address) const
{
    if (const ElfSymbol *symbol = image.code_symbol_at(address))
        return readable_symbol_name(symbol->name);
    return hex(address);
}

// Ends the run with `error` (the first one counts). The core stops at the next block's
// start; the accesses it makes until then reach nothing (see refused()).
void ImageRunner::Core::fail(std::exception_ptr error)
{
    // Later errors may only be consequences of the first, so they are dropped. From here on
    // stopping() is true, and interpret() just halts the core again.
    if (!pending)
        pending = error;
    core->halt();
}

} // namespace vboard::iss
