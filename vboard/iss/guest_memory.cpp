// Host memory is reserved without backing (MAP_NORESERVE): 8 GiB of DDR cost nothing until
// the guest touches a page, and then a page each.
#include "iss/guest_memory.h"

#include <sys/mman.h>

#include <new>
#include <stdexcept>

namespace vboard::iss {

namespace {

void *reserve(size_t size)
{
    // Anonymous pages read as zero until written, so guest memory starts out zeroed.
    void *at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED)
        throw std::bad_alloc();
    return at;
}

} // namespace

GuestMemory::GuestMemory(CoreModel &core, const std::vector<Range> &regions, std::vector<Range> holes)
    : holes_(std::move(holes)), page_table_(core.page_table())
{
    for (const Range &r : regions) {
        if (r.base + r.size > (uint64_t{1} << CoreModel::kPageTableBits))
            throw std::logic_error("plain memory must lie below the page table's top");
        blocks_.push_back(Block{r.base, r.size, static_cast<uint8_t *>(reserve(r.size))});
    }
}

GuestMemory::~GuestMemory()
{
    // The page table still holds pointers into these blocks, so the core must run no guest code
    // after this.
    for (const Block &b : blocks_)
        munmap(b.host, b.size);
}

bool GuestMemory::in_hole(uint64_t address, size_t size) const
{
    for (const Range &h : holes_) {
        if (address < h.base + h.size && h.base < address + size)
            return true;
    }
    return false;
}

uint8_t *GuestMemory::at(uint64_t address, size_t size) const
{
    for (const Block &b : blocks_) {
        // An address below the base wraps to a huge difference and fails the first test. For a
        // block of 0x1000 bytes at 0x1000, 4 bytes at 0x1FFC fit and 8 do not.
        if (address - b.base < b.size && size <= b.size - (address - b.base))
            return in_hole(address, size) ? nullptr : b.host + (address - b.base);
    }
    return nullptr;
}

void GuestMemory::map_page(uint64_t address)
{
    const uint64_t page = address / CoreModel::kPageSize;
    // The lookup covers the whole page, so a page touching a hole gets a null entry.
    page_table_[page] = at(page * CoreModel::kPageSize, CoreModel::kPageSize);
}

} // namespace vboard::iss
