// Last-level data cache: lines, LRU replacement, fills, write-backs and maintenance.
#include "core/data_cache.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vboard {

namespace {

// The fewest bits whose power of two reaches `n`: 64 gives 6, 3 gives 2, and both 0 and 1 give 0.
unsigned log2_ceil(unsigned n)
{
    unsigned bits = 0;
    while ((1U << bits) < n)
        ++bits;
    return bits;
}

} // namespace

// The register holds sets and ways less one, and the line size as log2(bytes) - 4. For 0x707FE07A
// the fields are 1023, 15 and 2: 1024 sets of 16 ways with 64-byte lines, 1 MiB in all.
DataCache::Geometry DataCache::Geometry::from_ccsidr(uint64_t ccsidr)
{
    return Geometry{static_cast<unsigned>((ccsidr >> 13) & 0x7FFF) + 1, static_cast<unsigned>((ccsidr >> 3) & 0x3FF) + 1,
                    1U << ((ccsidr & 0x7) + 4)};
}

DataCache::DataCache(Geometry geometry, unsigned level)
    : geometry_(geometry), level_(level), set_shift_(log2_ceil(geometry.line_bytes)),
      way_shift_(32 - log2_ceil(geometry.ways))
{
    const auto power_of_two = [](unsigned n) { return n != 0 && (n & (n - 1)) == 0; };
    // set_of and line_of mask with the count less one, which only works for powers of two. With
    // lines of at least 8 bytes, an access of up to 8 bytes touches two lines at most. The ways
    // may be any count but zero.
    if (!power_of_two(geometry.sets) || geometry.ways == 0 || geometry.line_bytes < 8 || !power_of_two(geometry.line_bytes))
        throw std::logic_error("a cache needs a power of two sets, ways, and a line of a power of two bytes, at least 8");
}

DataCache::~DataCache() = default;

void DataCache::attach(LineMemory &memory)
{
    memory_ = &memory;
    lines_.assign(uint64_t{geometry_.sets} * geometry_.ways, Line{});
    data_ = std::make_unique<uint8_t[]>(uint64_t{geometry_.sets} * geometry_.ways * geometry_.line_bytes);
    // An index remembered from earlier lines means nothing for the new ones.
    last_hit_ = -1;
}

int DataCache::find(uint64_t line_address) const
{
    // The remembered line may have been evicted or invalidated since, so its valid flag and
    // address are checked again; that is why allocate and apply can leave last_hit_ alone.
    if (last_hit_ >= 0 && lines_[last_hit_].valid && lines_[last_hit_].address == line_address)
        return last_hit_;
    const unsigned first = set_of(line_address) * geometry_.ways;
    for (unsigned i = first; i < first + geometry_.ways; ++i) {
        if (lines_[i].valid && lines_[i].address == line_address)
            return static_cast<int>(i);
    }
    return -1;
}

// The way of the line's set that a new line takes: an empty one, else the one used least
// recently, written back first if dirty.
unsigned DataCache::allocate(uint64_t line_address)
{
    const unsigned first = set_of(line_address) * geometry_.ways;
    unsigned victim = first;
    for (unsigned i = first; i < first + geometry_.ways; ++i) {
        if (!lines_[i].valid) {
            victim = i;
            break;
        }
        if (lines_[i].last_use < lines_[victim].last_use)
            victim = i;
    }
    Line &line = lines_[victim];
    // The victim's bytes are about to be overwritten by the fill, so this is the last moment to
    // save them.
    if (line.valid && line.dirty)
        memory_->write_back(line.address, bytes(victim), geometry_.line_bytes);
    // The line stays invalid until line_for has filled it, so find cannot return it with the old
    // bytes under the new address.
    line = Line{line_address, 0, false, false};
    return victim;
}

unsigned DataCache::line_for(uint64_t address)
{
    const uint64_t line_address = line_of(address);
    int index = find(line_address);
    if (index < 0) {
        const unsigned victim = allocate(line_address);
        // A write miss fills too, since the write may cover only part of the line and a later
        // write-back sends all of it.
        memory_->fill(line_address, bytes(victim), geometry_.line_bytes);
        lines_[victim].valid = true;
        index = static_cast<int>(victim);
    }
    // Only reads and writes come through here, so maintenance and the test queries, which call
    // find directly, leave the replacement order as it is.
    lines_[index].last_use = ++uses_;
    last_hit_ = index;
    return static_cast<unsigned>(index);
}

template <typename Access>
void DataCache::per_line(uint64_t address, unsigned size, Access access)
{
    unsigned done = 0;
    while (done < size) {
        const uint64_t at = address + done;
        const unsigned in_line = static_cast<unsigned>(at & (geometry_.line_bytes - 1));
        const unsigned piece = std::min(size - done, geometry_.line_bytes - in_line);
        access(line_for(at), in_line, done, piece);
        done += piece;
    }
}

uint64_t DataCache::read(uint64_t address, unsigned size)
{
    // Zeroed so that the bytes above `size` read as 0; `size` must not exceed 8.
    uint8_t value[8] = {};
    per_line(address, size, [&](unsigned line, unsigned in_line, unsigned done, unsigned piece) {
        std::memcpy(value + done, bytes(line) + in_line, piece);
    });
    uint64_t result = 0;
    std::memcpy(&result, value, sizeof result);
    return result;
}

void DataCache::write(uint64_t address, unsigned size, uint64_t value)
{
    uint8_t from[8];
    std::memcpy(from, &value, sizeof from);
    per_line(address, size, [&](unsigned line, unsigned in_line, unsigned done, unsigned piece) {
        std::memcpy(bytes(line) + in_line, from + done, piece);
        // Memory is not told here: it sees the bytes when the line is evicted or cleaned.
        lines_[line].dirty = true;
    });
}

void DataCache::apply(LineOp op, unsigned index)
{
    Line &line = lines_[index];
    if (!line.valid)
        return;
    // The write-back comes before the reset below, which clears the address it needs. A plain
    // clean leaves the line valid, so later reads still hit.
    if (op != LineOp::Invalidate && line.dirty) {
        memory_->write_back(line.address, bytes(index), geometry_.line_bytes);
        line.dirty = false;
    }
    // An invalidate without clean drops what the line held and memory never saw.
    if (op != LineOp::Clean)
        line = Line{};
}

void DataCache::by_set_way(LineOp op, uint64_t operand)
{
    if (!attached() || ((operand >> 1) & 0x7) != level_)
        return;
    const auto set = static_cast<unsigned>((operand >> set_shift_) & ((1ULL << log2_ceil(geometry_.sets)) - 1));
    const auto way = way_shift_ >= 32 ? 0U : static_cast<unsigned>((operand & 0xFFFFFFFF) >> way_shift_);
    // Ways that are no power of two leave spare codes: 3 ways take a 2-bit field, and way 3 then
    // names no line.
    if (set < geometry_.sets && way < geometry_.ways)
        apply(op, set * geometry_.ways + way);
}

void DataCache::by_address(LineOp op, uint64_t address)
{
    if (!attached())
        return;
    const int index = find(line_of(address));
    if (index >= 0)
        apply(op, static_cast<unsigned>(index));
}

HostSpan DataCache::line_span(uint64_t address)
{
    if (!attached())
        return {};
    const uint64_t line_address = line_of(address);
    const int index = find(line_address);
    // A miss is not filled here; the caller gets a span only after a read or write has brought the
    // line in.
    if (index < 0)
        return {};
    // Accesses to this line alone leave it the most recently used: its place in the
    // replacement order is the same however many the window serves.
    return HostSpan{line_address, geometry_.line_bytes, bytes(static_cast<unsigned>(index)), lines_[index].dirty, false};
}

bool DataCache::holds(uint64_t address) const { return attached() && find(line_of(address)) >= 0; }

bool DataCache::holds_dirty(uint64_t address) const
{
    if (!attached())
        return false;
    const int index = find(line_of(address));
    return index >= 0 && lines_[index].dirty;
}

} // namespace vboard
