// Stage 1 translation from the live tables, with the memory attributes of a walk's block.
#include "iss/live_translation.h"

#include <utility>

namespace vboard::iss {

namespace {

constexpr uint64_t kSctlrM = 1ULL << 0; // stage 1 translation on
constexpr uint64_t kTcrT0szMask = 0x3F;
constexpr uint64_t kTranslationPageSize = 0x1000;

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

} // namespace

LiveTranslation::LiveTranslation(RegisterReader registers, DescriptorReader read)
    : registers_(std::move(registers)), read_(std::move(read))
{
}

bool LiveTranslation::mmu_on() const { return (registers_(SysReg::sctlr_el3) & kSctlrM) != 0; }

WalkResult LiveTranslation::walk(uint64_t va) const
{
    if (!mmu_on())
        return WalkResult{true, 0, 0};
    const uint64_t page = va / kTranslationPageSize;
    WalkEntry &entry = walks_[page % kWalkSlots];
    if (entry.page != page) {
        entry.result = walk_stage1(registers_(SysReg::ttbr0_el3),
                                   static_cast<unsigned>(registers_(SysReg::tcr_el3) & kTcrT0szMask), va, read_);
        entry.page = page;
    }
    return entry.result;
}

bool LiveTranslation::maps_write_back(uint64_t address)
{
    if (!mmu_on())
        return false;
    if (address - attributes_.base >= attributes_.size) {
        const WalkResult w = walk(address);
        const uint64_t size = w.mapped ? kBlockBytes[w.level] : kTranslationPageSize;
        const auto index = static_cast<unsigned>((w.descriptor >> kAttrIndxShift) & kAttrIndxMask);
        const auto attribute = static_cast<unsigned>(registers_(SysReg::mair_el3) >> (8 * index)) & 0xFF;
        const unsigned inner = attribute & 0xF;
        const bool normal = (attribute >> 4) != 0;
        attributes_ = AttributeEntry{address / size * size, size,
                                     w.mapped && normal && (inner & kInnerWriteBackBit) != 0 && inner != kInnerNonCacheable};
    }
    return attributes_.write_back;
}

void LiveTranslation::forget()
{
    attributes_ = AttributeEntry{};
    walks_.fill(WalkEntry{});
}

} // namespace vboard::iss
