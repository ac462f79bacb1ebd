// DDR model: sparse storage in 64 KiB pages, the faults applied on the way in and out,
// and the core's data cache in front of it while a fault is set.
#include "devices/ddr.h"
#include "input/numbers.h"

#include "core/run_control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vboard {

namespace {

constexpr uint64_t kWordMask = ~uint64_t{3};

bool overlaps(uint64_t first, uint64_t last, const DdrFault &f) { return first <= f.to && f.from <= last; }

} // namespace

// One region as the bus sees it: offsets from the region's base.
class Ddr::RegionDevice : public Device {
public:
    RegionDevice(Ddr &ddr, unsigned index)
        : ddr_(ddr), base_(kRegions[index].base), name_("ddr" + std::to_string(index))
    {
    }
    const std::string &name() const override { return name_; }
    uint64_t read(uint64_t offset, unsigned size) override { return ddr_.read(base_ + offset, size); }
    void write(uint64_t offset, unsigned size, uint64_t value) override { ddr_.write(base_ + offset, size, value); }
    bool is_memory() const override { return true; }
    HostSpan host_span(uint64_t offset, bool lasting_only) override
    {
        HostSpan span = ddr_.host_span(base_ + offset, lasting_only);
        if (span.size != 0)
            span.base -= base_;
        return span;
    }

private:
    Ddr &ddr_;
    uint64_t base_;
    std::string name_;
};

// The memory side of the cache: whole lines, in bursts.
class Ddr::LinePort : public LineMemory {
public:
    explicit LinePort(Ddr &ddr) : ddr_(ddr) {}
    void fill(uint64_t line_address, uint8_t *line, unsigned bytes) override { ddr_.fill_line(line_address, line, bytes); }
    void write_back(uint64_t line_address, const uint8_t *line, unsigned bytes) override
    {
        ddr_.write_back_line(line_address, line, bytes);
    }

private:
    Ddr &ddr_;
};

Ddr::Ddr(const DdrConfig &config, DataCache &cache, std::function<bool(uint64_t)> cacheable)
    : faults_(config.faults), cache_(cache), cacheable_(std::move(cacheable)), line_port_(std::make_unique<LinePort>(*this))
{
    uint64_t total = 0;
    for (const Range &r : kRegions)
        total += r.size;
    chunks_.resize((total / kPageSize + kPagesPerChunk - 1) / kPagesPerChunk);
    for (const DdrFault &f : faults_) {
        if (f.kind == DdrFault::Kind::ShortedAddressBits)
            short_masks_.push_back((uint64_t{1} << f.lines[0]) | (uint64_t{1} << f.lines[1]));
    }
    for (unsigned i = 0; i < regions_.size(); ++i)
        regions_[i] = std::make_unique<RegionDevice>(*this, i);
    // Healthy memory reads back what was written whether a cache holds it or not: only a
    // fault makes the cache visible, and only then is it worth its cost.
    if (!faults_.empty())
        cache_.attach(*line_port_);
}

Ddr::~Ddr() = default;

Device &Ddr::region(unsigned index) { return *regions_.at(index); }

// Region 1 follows region 0 in the page table.
uint64_t Ddr::linear(uint64_t address)
{
    return address < kRegions[1].base ? address : address - kRegions[1].base + kRegions[0].size;
}

uint8_t *Ddr::stored_at(uint64_t address) const
{
    const uint64_t at = linear(address);
    const uint64_t page = at / kPageSize;
    const std::unique_ptr<Chunk> &chunk = chunks_[page / kPagesPerChunk];
    if (!chunk)
        return nullptr;
    const std::unique_ptr<uint8_t[]> &p = (*chunk)[page % kPagesPerChunk];
    return p ? p.get() + at % kPageSize : nullptr;
}

uint8_t *Ddr::storage_for(uint64_t address)
{
    const uint64_t at = linear(address);
    const uint64_t page = at / kPageSize;
    std::unique_ptr<Chunk> &chunk = chunks_[page / kPagesPerChunk];
    if (!chunk)
        chunk = std::make_unique<Chunk>();
    std::unique_ptr<uint8_t[]> &p = (*chunk)[page % kPagesPerChunk];
    if (!p) {
        p = std::make_unique<uint8_t[]>(kPageSize); // zeroed: what never-written memory reads
        ++allocated_pages_;
    }
    return p.get() + at % kPageSize;
}

HostSpan Ddr::host_span(uint64_t address, bool lasting_only) const
{
    if (lasting_only && !faults_.empty())
        return {};
    const uint64_t page = address / kPageSize * kPageSize;
    uint8_t *data = stored_at(page);
    if (faults_.empty())
        return data ? HostSpan{page, kPageSize, data} : HostSpan{};
    // With a fault set, every cacheable access meets the cache: a healthy page's accesses
    // still decide which lines it evicts. What can be served directly is the line just
    // used, while the core keeps to it; uncached, a page that no fault reaches, until the
    // core turns its cache on.
    const unsigned line_bytes = cache_.geometry().line_bytes;
    const uint64_t line = address & ~uint64_t{line_bytes - 1};
    if (cacheable_(address))
        return responds(line, line_bytes) ? cache_.line_span(address) : HostSpan{};
    if (data == nullptr || !short_masks_.empty() || !responds(page, kPageSize) || touches_data_fault(page, kPageSize))
        return {};
    return HostSpan{page, kPageSize, data, true, false};
}

// Shorted address lines: an address with either line high drives both high.
uint64_t Ddr::routed(uint64_t address) const
{
    for (const uint64_t mask : short_masks_) {
        if (address & mask)
            address |= mask;
    }
    return address;
}

uint32_t Ddr::faulty_word(uint64_t word_address, uint32_t stored, bool single_beat) const
{
    uint32_t value = stored;
    for (const DdrFault &f : faults_) {
        if (word_address < f.from || word_address > f.to)
            continue;
        switch (f.kind) {
        case DdrFault::Kind::Dead:
            value = ~stored;
            break;
        case DdrFault::Kind::UncachedOnly:
            if (single_beat)
                value ^= f.xor_mask;
            break;
        default:
            break;
        }
    }
    // A stuck bit wins over whatever else the word went through.
    for (const DdrFault &f : faults_) {
        if (f.kind == DdrFault::Kind::StuckBit && word_address >= f.from && word_address <= f.to)
            value = f.value ? value | (1U << f.bit) : value & ~(1U << f.bit);
    }
    return value;
}

bool Ddr::touches_data_fault(uint64_t address, unsigned size) const
{
    const uint64_t first = address & kWordMask;
    const uint64_t last = address + size - 1;
    for (const DdrFault &f : faults_) {
        if (f.kind != DdrFault::Kind::ShortedAddressBits && f.kind != DdrFault::Kind::NoResponse &&
            overlaps(first, last, f))
            return true;
    }
    return false;
}

bool Ddr::responds(uint64_t address, unsigned size) const
{
    for (const DdrFault &f : faults_) {
        if (f.kind == DdrFault::Kind::NoResponse && overlaps(address & kWordMask, address + size - 1, f))
            return false;
    }
    return true;
}

void Ddr::check_response(uint64_t address, unsigned size, const char *transfer) const
{
    if (!responds(address, size))
        throw CoreStopped{"data abort at " + hex(address), std::to_string(size) + "-byte " + transfer + " (DDR does not respond)"};
}

void Ddr::check_response(uint64_t address, unsigned size, bool is_write, uint64_t value) const
{
    if (!responds(address, size)) {
        const std::string access = std::to_string(size * 8) + "-bit " + (is_write ? "write of " + hex(value) : "read");
        throw CoreStopped{"data abort at " + hex(address), access + " (DDR does not respond)"};
    }
}

uint64_t Ddr::read_stored(uint64_t address, unsigned size) const
{
    uint64_t value = 0;
    if (const uint8_t *at = stored_at(routed(address)))
        std::memcpy(&value, at, size);
    return value;
}

uint64_t Ddr::read(uint64_t address, unsigned size)
{
    if (faults_.empty())
        return read_stored(address, size);
    check_response(address, size, false, 0);
    if (cacheable_(address))
        return cache_.read(address, size);
    return read_uncached(address, size);
}

uint64_t Ddr::read_uncached(uint64_t address, unsigned size)
{
    if (!touches_data_fault(address, size))
        return read_stored(address, size);
    // Word by word, so each 32-bit word gets its own faults, then the bytes asked for.
    uint8_t bytes[16];
    const uint64_t first = address & kWordMask;
    for (uint64_t word = first; word < address + size; word += 4) {
        const auto stored = static_cast<uint32_t>(read_stored(word, 4));
        const uint32_t seen = faulty_word(word, stored, true);
        faulted_reads_ += seen != stored;
        std::memcpy(bytes + (word - first), &seen, 4);
    }
    uint64_t value = 0;
    std::memcpy(&value, bytes + (address - first), size);
    return value;
}

void Ddr::write(uint64_t address, unsigned size, uint64_t value)
{
    if (!faults_.empty()) {
        check_response(address, size, true, value);
        if (cacheable_(address)) {
            cache_.write(address, size, value);
            return;
        }
    }
    std::memcpy(storage_for(routed(address)), &value, size);
}

void Ddr::fill_line(uint64_t line_address, uint8_t *line, unsigned bytes)
{
    check_response(line_address, bytes, "line fill");
    if (short_masks_.empty() && !touches_data_fault(line_address, bytes)) {
        // A line of one page that no fault touches: what memory holds, whole.
        if (const uint8_t *at = stored_at(line_address))
            std::memcpy(line, at, bytes);
        else
            std::memset(line, 0, bytes);
        return;
    }
    for (unsigned at = 0; at < bytes; at += 4) {
        const auto stored = static_cast<uint32_t>(read_stored(line_address + at, 4));
        const uint32_t seen = faulty_word(line_address + at, stored, false);
        faulted_reads_ += seen != stored;
        std::memcpy(line + at, &seen, 4);
    }
}

void Ddr::write_back_line(uint64_t line_address, const uint8_t *line, unsigned bytes)
{
    check_response(line_address, bytes, "line write-back");
    if (short_masks_.empty()) {
        std::memcpy(storage_for(line_address), line, bytes);
        return;
    }
    // Word by word: a shorted address line may send each word elsewhere.
    for (unsigned at = 0; at < bytes; at += 4)
        std::memcpy(storage_for(routed(line_address + at)), line + at, 4);
}

uint32_t Ddr::stored32(uint64_t address) const
{
    uint32_t value = 0;
    if (const uint8_t *at = stored_at(address))
        std::memcpy(&value, at, 4);
    return value;
}

nlohmann::json Ddr::report() const
{
    return {{"allocated_bytes", allocated_bytes()}, {"faulted_reads", faulted_reads_}};
}

} // namespace vboard
