// The translation tables of the built image against the TQB710's memory map: every range
// of the 42-bit address space, its attributes, and the shape of the three table levels.
#include "firmware_image.h"
#include "iss/elf_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace translation_table_test {

using vboard::iss::ElfImage;

// Block attributes (everything but the output address) as the memory map names them.
constexpr uint64_t kMemory = 0x705;                 // normal write-back, inner shareable, AF
constexpr uint64_t kNonCacheable = 0x401;           // normal non-cacheable, AF
// PXN and XN are bits 53 and 54, above the output address, while the other attributes lie below
// it. Code that separates attributes from the address must keep both ends.
constexpr uint64_t kDevice = 0x0060000000000409ULL; // device nGnRnE, AF, PXN and XN
// Cannot be mistaken for a mapped range, since the three other values all have bit 0, the valid
// bit, set.
constexpr uint64_t kInvalid = 0;

constexpr uint64_t kGiB = 1ULL << 30;
constexpr uint64_t kMiB = 1ULL << 20;
// 4 TiB, which is eight level-0 entries of 512 GiB each.
constexpr uint64_t kAddressSpace = 1ULL << 42;

struct Range {
    uint64_t start;
    uint64_t end; // exclusive
    uint64_t attrs;
};

// GoogleTest needs this operator to compare the vectors of ranges.
bool operator==(const Range &a, const Range &b) { return a.start == b.start && a.end == b.end && a.attrs == b.attrs; }

void PrintTo(const Range &r, std::ostream *os)
{
    char text[96];
    std::snprintf(text, sizeof text, "[0x%llX, 0x%llX) attrs 0x%llX", static_cast<unsigned long long>(r.start),
                  static_cast<unsigned long long>(r.end), static_cast<unsigned long long>(r.attrs));
    *os << text;
}

// The TQB710's memory map, range by range.
const std::vector<Range> kMemoryMap = {
    {0x0, 0x80000000, kMemory},                       // DDR region 0
    {0x80000000, 0xB8000000, kDevice},                // programmable-logic peripherals
    {0xB8000000, 0xBBE00000, kInvalid},
    {0xBBE00000, 0xBC000000, kNonCacheable},          // OCM
    {0xBC000000, 0xE1000000, kDevice},
    {0xE1000000, 0xE2000000, kInvalid},
    {0xE2000000, 0xE2400000, kDevice},                // interrupt controller
    {0xE2400000, 0xE4000000, kInvalid},
    {0xE4000000, 0xE5000000, kDevice},
    {0xE5000000, 0xE6000000, kInvalid},
    {0xE6000000, 0xE6800000, kDevice},
    {0xE6800000, 0xE8000000, kInvalid},
    {0xE8000000, 0xE8800000, kDevice},
    {0xE8800000, 0xEA000000, kInvalid},
    {0xEA000000, 0xEE000000, kDevice},                // system counter, boot status words
    {0xEE000000, 0xF0000000, kInvalid},
    {0xF0000000, 0xFC000000, kDevice},                // PMC, console UART, OSPI, RTC
    {0xFC000000, 0x800000000, kInvalid},
    {0x800000000, 0x980000000, kMemory},              // DDR region 1
    {0x980000000, 0x2000000000, kInvalid},
    {0x2000000000, 0x4000000000, kDevice},
    {0x4000000000, 0x20000000000, kInvalid},
    {0x20000000000, 0x20100000000, kDevice},
    {0x20100000000, 0x20200000000, kInvalid},
    {0x20200000000, 0x203C0000000, kDevice},
    {0x203C0000000, 0x20400000000, kInvalid},
    {0x20400000000, 0x40000000000, kDevice},
};

// Loads the built image and finds its three tables. Derived fixtures add parameters and share the
// same walk.
class TranslationTables : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp() keeps the test body from running, so the bodies
        // can use image_ and all three tables_ entries without checking them.
        SKIP_UNLESS_FIRMWARE_IMAGE_BUILT();
        image_ = std::make_unique<ElfImage>(ElfImage::load(firmware_image_path()));
        // The order matters: the index in tables_ is the table level, and walk() relies on that.
        for (const char *name : {"MMUTableL0", "MMUTableL1", "MMUTableL2"}) {
            const auto at = image_->symbol(name);
            ASSERT_TRUE(at) << name << " is not in the image";
            tables_.push_back(*at);
        }
    }

    // Adds `size` bytes from `start` with `attrs` to `map`, merging with the range before.
    static void append(std::vector<Range> &map, uint64_t start, uint64_t size, uint64_t attrs)
    {
        // Calls must come in ascending address order, since only the last range is looked at. The
        // 1 GiB blocks at 0 and 0x40000000 share their attributes and become [0, 0x80000000), so
        // the result does not depend on the block sizes used.
        if (!map.empty() && map.back().end == start && map.back().attrs == attrs)
            map.back().end += size;
        else
            map.push_back(Range{start, start + size, attrs});
    }

    // The map the tables describe, walked from level 0 as the MMU would. A block's output
    // address must equal its input address (an identity map).
    std::vector<Range> walk()
    {
        std::vector<Range> map;
        for (uint64_t i = 0; i < 8; ++i) {
            const uint64_t l0 = image_->read64(tables_[0] + 8 * i);
            // A table descriptor is the address of the next table plus 3, so entry 1 must read
            // MMUTableL1 + 0x1003. The walk goes on from the symbol and not from this entry, so
            // this check is what ties the two levels together.
            EXPECT_EQ(l0, tables_[1] + 0x1000 * i + 3) << "level-0 entry " << i;
            for (uint64_t j = 0; j < 512; ++j) {
                // Each level-0 entry spans 512 GiB and each level-1 entry 1 GiB. For example, i =
                // 0 and j = 32 give 0x800000000, the start of DDR region 1.
                const uint64_t va = (i << 39) | (j << 30);
                const uint64_t l1 = image_->read64(tables_[1] + 0x1000 * i + 8 * j);
                // Low bits 11 mean a further table. Everything else, block or invalid, is left for
                // block() to judge.
                if ((l1 & 3) == 3) {
                    const uint64_t l2_table = l1 & 0x0000FFFFFFFFF000ULL;
                    // The level-2 tables lie one after another, one page for each GiB from address
                    // 0. The entry for 0x80000000 must thus point 0x2000 bytes into MMUTableL2.
                    EXPECT_EQ(l2_table, tables_[2] + 0x1000 * (va / kGiB)) << "level-1 entry for " << va;
                    for (uint64_t k = 0; k < 512; ++k) {
                        // Each level-2 entry covers 2 MiB. In the table for 0x80000000, k = 448
                        // gives 0xB8000000, where the peripheral range ends.
                        const uint64_t va2 = va | (k << 21);
                        const uint64_t l2 = image_->read64(l2_table + 8 * k);
                        append(map, va2, 2 * kMiB, block(l2, va2, 2 * kMiB));
                    }
                } else {
                    append(map, va, kGiB, block(l1, va, kGiB));
                }
            }
        }
        return map;
    }

    // Checks one descriptor and returns its attributes, with the output address removed so that
    // neighbouring blocks can compare equal.
    static uint64_t block(uint64_t descriptor, uint64_t va, uint64_t size)
    {
        // With bit 0 clear the MMU ignores the rest of the descriptor, so leftover bits there must
        // not make two invalid ranges differ.
        if ((descriptor & 1) == 0)
            return kInvalid;
        EXPECT_EQ(descriptor & 3, 1U) << "block descriptor expected at " << va;
        // The address field starts at the block size. For 2 MiB the mask is 0x0000FFFFFFE00000,
        // which splits 0x00600000B0000409 into address 0xB0000000 and attributes
        // 0x0060000000000409, the value of kDevice. Any stray bit outside the mask stays in the
        // attributes and shows up as a mismatch.
        const uint64_t output_mask = 0x0000FFFFFFFFFFFFULL & ~(size - 1);
        EXPECT_EQ(descriptor & output_mask, va) << "not an identity map at " << va;
        return descriptor & ~output_mask;
    }

    std::unique_ptr<ElfImage> image_;
    std::vector<uint64_t> tables_;
};

TEST_F(TranslationTables, DescribeTheMemoryMapRangeByRange)
{
    const std::vector<Range> map = walk();
    // The walk adds a range for every entry, invalid ones too, so the map is not empty and has no
    // gaps. The end is checked first because a wrong extent would make the long comparison below
    // hard to read.
    ASSERT_EQ(map.back().end, kAddressSpace);
    EXPECT_EQ(map, kMemoryMap);
}

struct Probe {
    uint64_t address;
    uint64_t attrs;
    const char *what;
};

void PrintTo(const Probe &p, std::ostream *os) { *os << p.what; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class MemoryMapProbe : public TranslationTables, public testing::WithParamInterface<Probe> {};

// The addresses the firmware's start-up and its tests depend on, one by one.
TEST_P(MemoryMapProbe, HasItsAttributes)
{
    const std::vector<Range> map = walk();
    const Probe &probe = GetParam();
    for (const Range &r : map) {
        // The end is exclusive, so 0x7FFFFFFF still belongs to DDR region 0 and 0x80000000 does
        // not. Only an address at or above the end of the walked map gets past this loop.
        if (probe.address >= r.start && probe.address < r.end) {
            EXPECT_EQ(r.attrs, probe.attrs) << probe.what;
            return;
        }
    }
    ADD_FAILURE() << probe.what << " lies outside the map";
}

INSTANTIATE_TEST_SUITE_P(
    TranslationTables, MemoryMapProbe,
    testing::Values(Probe{0x0, kMemory, "DDR region 0 is cacheable"},
                    Probe{0x7FFFFFFF, kMemory, "the last byte of DDR region 0"},
                    Probe{0x800000000, kMemory, "DDR region 1 is cacheable"},
                    Probe{0x97FFFFFFF, kMemory, "the last byte of DDR region 1"},
                    Probe{0xBBF00000, kNonCacheable, "the image in OCM is not cacheable"},
                    Probe{0xB8000000, kInvalid, "0xB8000000 faults"},
                    Probe{0xBBDFFFFF, kInvalid, "just below OCM faults"},
                    Probe{0x980000000, kInvalid, "0x980000000, just past DDR region 1, faults"},
                    Probe{0xF1110000, kDevice, "the PMC is a device"},
                    Probe{0xF1920000, kDevice, "the console UART is a device"},
                    Probe{0xEC920000, kDevice, "the system counter is a device"},
                    Probe{0xECB10000, kDevice, "the boot status words are a device"},
                    Probe{0xE2000000, kDevice, "the interrupt controller is a device"},
                    Probe{0xB0110000, kDevice, "the LED GPIO is a device"},
                    Probe{0xE1000000, kInvalid, "below the interrupt controller faults"},
                    Probe{0x3FFFFFFFFFF, kDevice, "the top of the address space is a device"}),
    [](const auto &param) { return "probe" + std::to_string(param.index); });

// A linker section, the table symbol that must stand at its start, and its exact size in bytes.
struct TableSection {
    const char *section;
    const char *symbol;
    uint64_t size;
};

void PrintTo(const TableSection &t, std::ostream *os) { *os << t.section; }

class TableLayout : public TranslationTables, public testing::WithParamInterface<TableSection> {};

// Each level has its own section of the planned size, on a 4 KiB boundary as table
// descriptors and TTBR0_EL3 require.
TEST_P(TableLayout, SectionHoldsTheTableAligned)
{
    const TableSection &t = GetParam();
    const vboard::iss::ElfSection *section = image_->section(t.section);
    ASSERT_NE(section, nullptr) << t.section;
    EXPECT_EQ(section->size, t.size);
    EXPECT_EQ(section->address % 0x1000, 0U);
    // The symbol must be the first byte of the section, so the alignment checked above holds for
    // the table itself.
    EXPECT_EQ(image_->symbol(t.symbol), section->address);
}

// Sizes follow from the walk: 8 entries of 8 bytes are 0x40, eight level-1 tables of 0x1000 bytes
// are 0x8000, and four level-2 tables, for the first 4 GiB, are 0x4000.
INSTANTIATE_TEST_SUITE_P(TranslationTables, TableLayout,
                         testing::Values(TableSection{".mmu_tbl0", "MMUTableL0", 0x40},
                                         TableSection{".mmu_tbl1", "MMUTableL1", 0x8000},
                                         TableSection{".mmu_tbl2", "MMUTableL2", 0x4000}),
                         [](const auto &param) { return "level" + std::to_string(param.index); });

} // namespace translation_table_test
