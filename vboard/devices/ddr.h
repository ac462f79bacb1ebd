// The board's DDR behind the memory controller: region 0 (0x0 to 0x7FFFFFFF) and region 1
// (0x800000000 to 0x97FFFFFFF). Sparse: storage exists only where something was written;
// memory never written reads 0. Fault knobs: stuck data bits, shorted address lines, a
// word that reads wrong only in single uncached reads, dead chips and ranges that never
// respond. While a fault is set, cacheable accesses go through the core's last-level data
// cache, so the faults act on what its line fills read and its write-backs store, as on
// the board; healthy memory skips the cache, which could change nothing there.
#pragma once

#include "core/data_cache.h"
#include "core/device.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vboard {

class ScenarioReader;

struct DdrFault {
    enum class Kind { StuckBit, ShortedAddressBits, UncachedOnly, Dead, NoResponse };
    Kind kind = Kind::StuckBit;
    // Word addresses, both included (StuckBit, Dead, NoResponse; UncachedOnly: one word).
    // UncachedOnly acts on single-word reads, as uncached accesses make them, and not on
    // the bursts of a cache's line fill.
    uint64_t from = 0;
    uint64_t to = 0;
    unsigned bit = 0;       // StuckBit: data bit of each word
    unsigned value = 0;     // StuckBit: what it reads as
    unsigned lines[2] = {}; // ShortedAddressBits: the two address lines
    uint32_t xor_mask = 0;  // UncachedOnly
};

// Scenario key "ddr"; the default is healthy memory.
struct DdrConfig {
    std::vector<DdrFault> faults;
};

DdrConfig read_ddr_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key);

class Ddr {
public:
    struct Range {
        uint64_t base;
        uint64_t size;
    };
    static constexpr std::array<Range, 2> kRegions{{{0x0, 0x80000000}, {0x800000000, 0x180000000}}};

    // `cache` is the core's data cache, which the model puts itself behind when a fault is
    // set; `cacheable` tells whether the core's access to an address goes through it now
    // (the data cache on, and the address mapped write-back).
    Ddr(const DdrConfig &config, DataCache &cache, std::function<bool(uint64_t address)> cacheable);
    ~Ddr();
    Ddr(const Ddr &) = delete;
    Ddr &operator=(const Ddr &) = delete;

    // The bus device of region `index`, to be mapped at kRegions[index].base.
    Device &region(unsigned index);

    // The core's accesses by absolute address, through the cache where they are cacheable
    // and a fault is set, with the faults applied (what the bus devices do).
    uint64_t read(uint64_t address, unsigned size);
    void write(uint64_t address, unsigned size, uint64_t value);

    // The host bytes of the stored page that holds `address` while no fault is set; an
    // empty span once one is (every access must meet the cache and the faults) or where
    // nothing is stored yet (core/device.h).
    HostSpan host_span(uint64_t address, bool lasting_only) const;

    // Whether a fault is set: an image run then sends every DDR access through the model,
    // and keeps healthy DDR as the core model's own memory otherwise.
    bool has_faults() const { return !faults_.empty(); }

    // Test-side handle: the stored word, faults left out; storage is never allocated by it.
    uint32_t stored32(uint64_t address) const;
    uint64_t allocated_bytes() const { return allocated_pages_ * kPageSize; }

    // {"allocated_bytes", "faulted_reads"}: storage in use, reads that a fault changed.
    nlohmann::json report() const;

private:
    static constexpr uint64_t kPageSize = 0x10000;
    class RegionDevice;
    class LinePort;

    static uint64_t linear(uint64_t address);
    uint8_t *stored_at(uint64_t address) const; // null where nothing was written
    uint8_t *storage_for(uint64_t address);
    uint64_t routed(uint64_t address) const;
    // `single_beat`: a read of its own, not part of a line fill.
    uint32_t faulty_word(uint64_t word_address, uint32_t stored, bool single_beat) const;
    bool touches_data_fault(uint64_t address, unsigned size) const;
    bool responds(uint64_t address, unsigned size) const;
    // Stop the run with a data abort when [address, address + size) reaches a range that
    // never responds: a core's access, or a cache's line `transfer`.
    void check_response(uint64_t address, unsigned size, bool is_write, uint64_t value) const;
    void check_response(uint64_t address, unsigned size, const char *transfer) const;
    uint64_t read_stored(uint64_t address, unsigned size) const;
    uint64_t read_uncached(uint64_t address, unsigned size);
    void fill_line(uint64_t line_address, uint8_t *line, unsigned bytes);
    void write_back_line(uint64_t line_address, const uint8_t *line, unsigned bytes);

    std::vector<DdrFault> faults_;
    DataCache &cache_;
    std::function<bool(uint64_t)> cacheable_;
    std::unique_ptr<LinePort> line_port_;
    std::vector<uint64_t> short_masks_; // per short: both address bits, set when either is
    // Pages by linear page number, in two levels: a run touches a few megabytes of the
    // eight gigabytes, and a flat table of every page would cost each run a megabyte to
    // clear.
    static constexpr uint64_t kPagesPerChunk = 1024;
    using Chunk = std::array<std::unique_ptr<uint8_t[]>, kPagesPerChunk>;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    uint64_t allocated_pages_ = 0;
    uint64_t faulted_reads_ = 0;
    std::array<std::unique_ptr<RegionDevice>, 2> regions_;
};

} // namespace vboard
