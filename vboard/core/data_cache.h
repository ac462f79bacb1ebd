// The core's last-level data cache in front of DDR: set-associative, write-back,
// write-allocate, least recently used replacement. It decides what the core reads back
// and what memory holds: a read served from a line never reaches memory, a dirty line
// reaches it only when it is evicted or cleaned. The memory behind it sees whole lines.
#pragma once

#include "host_span.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vboard {

// Memory as a cache sees it: whole lines filled and written back.
class LineMemory {
public:
    virtual ~LineMemory() = default;
    virtual void fill(uint64_t line_address, uint8_t *line, unsigned bytes) = 0;
    virtual void write_back(uint64_t line_address, const uint8_t *line, unsigned bytes) = 0;
};

class DataCache {
public:
    struct Geometry {
        unsigned sets;
        unsigned ways;
        unsigned line_bytes;
        // As CCSIDR_EL1 describes a cache (Arm ARM D17.2.22): LineSize, Associativity, NumSets.
        static Geometry from_ccsidr(uint64_t ccsidr);
    };

    enum class LineOp { Invalidate, Clean, CleanInvalidate };

    // `level` counts as set/way operands do: 0 for level 1, 1 for level 2.
    DataCache(Geometry geometry, unsigned level);
    ~DataCache();
    DataCache(const DataCache &) = delete;
    DataCache &operator=(const DataCache &) = delete;

    // Puts `memory` behind the cache; until then the cache holds nothing and stays out of
    // the way (no storage is made for it).
    void attach(LineMemory &memory);
    bool attached() const { return memory_ != nullptr; }

    // A cacheable access of 1, 2, 4 or 8 bytes: a miss fills the line first.
    uint64_t read(uint64_t address, unsigned size);
    void write(uint64_t address, unsigned size, uint64_t value);

    // DC ISW, CSW, CISW: `operand` as the instruction takes it (way in the top bits, set
    // above the line offset, level in bits 3:1); an operand for another level does nothing.
    void by_set_way(LineOp op, uint64_t operand);
    // DC IVAC, CVAC, CIVAC: the line holding `address`, if cached.
    void by_address(LineOp op, uint64_t address);

    // The cached line holding `address` as host bytes, writable once dirty (a write to a
    // clean line must mark it), or no span. It stands while only accesses to this line
    // are made: any other may evict it.
    HostSpan line_span(uint64_t address);

    const Geometry &geometry() const { return geometry_; }
    // Test-side handle: whether the line holding `address` is cached, and dirty.
    bool holds(uint64_t address) const;
    bool holds_dirty(uint64_t address) const;

private:
    struct Line {
        uint64_t address = 0; // of its first byte
        uint64_t last_use = 0;
        bool valid = false;
        bool dirty = false;
    };

    // Sets and line bytes are powers of two: shifts and masks, not divisions, on each access.
    unsigned set_of(uint64_t address) const { return static_cast<unsigned>((address >> set_shift_) & (geometry_.sets - 1)); }
    uint64_t line_of(uint64_t address) const { return address & ~uint64_t{geometry_.line_bytes - 1}; }
    int find(uint64_t line_address) const; // index into lines_, or -1
    unsigned allocate(uint64_t line_address);
    uint8_t *bytes(unsigned index) { return data_.get() + uint64_t{index} * geometry_.line_bytes; }
    unsigned line_for(uint64_t address); // the line holding `address`, filled on a miss
    void apply(LineOp op, unsigned index);
    // Runs `access` on each piece of [address, address + size) that lies in one line.
    template <typename Access>
    void per_line(uint64_t address, unsigned size, Access access);

    Geometry geometry_;
    unsigned level_;
    unsigned set_shift_;
    unsigned way_shift_;
    LineMemory *memory_ = nullptr;
    std::vector<Line> lines_; // set-major: set s holds lines s * ways to s * ways + ways - 1
    std::unique_ptr<uint8_t[]> data_;
    uint64_t uses_ = 0;
    int last_hit_ = -1; // sequential accesses stay in one line for long
};

} // namespace vboard
