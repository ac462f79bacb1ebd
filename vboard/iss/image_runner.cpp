// ImageRunner's handles: each hands its work to the core behind it (image_core.h).
#include "iss/image_runner.h"

#include "iss/image_core.h"

#include <cstring>
#include <stdexcept>

namespace vboard::iss {

namespace {

// What the EL3 stack holds before the run: a word no frame is likely to store.
constexpr uint64_t kStackPaint = 0x4B41545320594D45ULL;

struct StackRange {
    uint64_t low;
    uint64_t top;
};

// Both symbols must exist and the top must lie above the low end, so the size callers get by
// subtraction is never zero and never wraps.
std::optional<StackRange> el3_stack_range(const ElfImage &image)
{
    const auto low = image.symbol("_el3_stack_end");
    const auto top = image.symbol("__el3_stack");
    if (!low || !top || *top <= *low)
        return std::nullopt;
    return StackRange{*low, *top};
}

} // namespace

ImageRunner::ImageRunner(const std::string &path, Bus &bus, Cpu &cpu, const std::vector<Range> &ddr_on_bus)
    : core_(std::make_unique<Core>(path, bus, cpu, ddr_on_bus))
{
    if (const auto stack = el3_stack_range(core_->image)) {
        uint8_t *words = core_->plain(stack->low, stack->top - stack->low);
        // Only whole words are painted, from the low end up; a remainder under eight bytes at the
        // top is left as it was.
        for (uint64_t at = 0; at + sizeof kStackPaint <= stack->top - stack->low; at += sizeof kStackPaint)
            std::memcpy(words + at, &kStackPaint, sizeof kStackPaint);
    }
}

std::optional<StackUse> ImageRunner::el3_stack_use() const
{
    const auto stack = el3_stack_range(core_->image);
    if (!stack)
        return std::nullopt;
    const uint64_t size = stack->top - stack->low;
    const uint8_t *words = core_->plain(stack->low, size);
    uint64_t untouched = 0;
    // The stack grows down, so the first changed word from the low end is the deepest write. If
    // the lowest 0x300 bytes of a 0x1000-byte stack still hold the paint, the use is 0xD00.
    while (untouched + sizeof kStackPaint <= size && std::memcmp(words + untouched, &kStackPaint, sizeof kStackPaint) == 0)
        untouched += sizeof kStackPaint;
    return StackUse{size, size - untouched};
}

void ImageRunner::check_image(const std::string &path) { (void)load_checked_image(path); }

bool ImageRunner::debugged() const { return core_->debugger != nullptr; }

void ImageRunner::stop_stalled(std::string reason) { core_->request_stall_stop(std::move(reason)); }

// Defined here because destroying the unique_ptr needs the complete Core, which the header only
// declares.
ImageRunner::~ImageRunner() = default;

void ImageRunner::run() { core_->run(); }

// Call it before run(), which checks for a debugger once, at its start, to decide whether to
// report the end to it.
void ImageRunner::attach_debugger(Debugger &debugger) { core_->attach(debugger); }

bool ImageRunner::maps_write_back(uint64_t address) const { return core_->translation.maps_write_back(address); }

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
    const uint8_t *at = core_->plain(address, size);
    return std::vector<uint8_t>(at, at + size);
}

void ImageRunner::write_memory(uint64_t address, const std::vector<uint8_t> &bytes)
{
    std::memcpy(core_->plain(address, bytes.size()), bytes.data(), bytes.size());
    // Code already translated from the old bytes would otherwise keep running.
    core_->core->invalidate(address, bytes.size());
}

void ImageRunner::watch(uint64_t address)
{
    core_->watched.push_back(address);
    // Drops the translation of this one instruction, so that it is translated again with the
    // address on the watch list.
    core_->core->invalidate(address, sizeof(uint32_t));
}

const std::vector<uint64_t> &ImageRunner::reached() const { return core_->reached; }

void ImageRunner::stop_at(uint64_t address)
{
    // reach() ends the run only for addresses on this list, and records them first, so a stop
    // address also shows up in reached().
    core_->stop_addresses.push_back(address);
    watch(address);
}

const std::vector<ImageRunner::TakenException> &ImageRunner::exceptions() const { return core_->taken; }

} // namespace vboard::iss
