// The board's DDR behind the memory controller: region 0 (0x0 to 0x7FFFFFFF) and region 1
// (0x800000000 to 0x97FFFFFFF). Sparse: storage exists only where something was written;
// memory never written reads 0. Fault knobs: stuck data bits, shorted address lines, a
// word that reads wrong only while the data cache is off, dead chips and ranges that
// never respond.
#pragma once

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

    // `data_cache_on` tells whether SCTLR_EL3.C is set now (faults that show only uncached).
    Ddr(const DdrConfig &config, std::function<bool()> data_cache_on);
    ~Ddr();
    Ddr(const Ddr &) = delete;
    Ddr &operator=(const Ddr &) = delete;

    // The bus device of region `index`, to be mapped at kRegions[index].base.
    Device &region(unsigned index);

    // Accesses by absolute address, with the faults applied (what the bus devices do).
    uint64_t read(uint64_t address, unsigned size);
    void write(uint64_t address, unsigned size, uint64_t value);

    // The host bytes of the stored page that holds `address`, where no fault acts on it;
    // an empty span where one does or nothing is stored yet (core/device.h).
    HostSpan host_span(uint64_t address) const;

    // Where the faults act, widened to whole `granule`-sized blocks and merged: an image
    // run sends these through the model and keeps the rest as the core model's memory.
    std::vector<Range> faulty_ranges(uint64_t granule) const;

    // Test-side handle: the stored word, faults left out; storage is never allocated by it.
    uint32_t stored32(uint64_t address) const;
    uint64_t allocated_bytes() const { return allocated_pages_ * kPageSize; }

    // {"allocated_bytes", "faulted_reads"}: storage in use, reads that a fault changed.
    nlohmann::json report() const;

private:
    static constexpr uint64_t kPageSize = 0x10000;
    class RegionDevice;

    static uint64_t linear(uint64_t address);
    uint8_t *stored_at(uint64_t address) const; // null where nothing was written
    uint8_t *storage_for(uint64_t address);
    uint64_t routed(uint64_t address) const;
    uint32_t faulty_word(uint64_t word_address, uint32_t stored) const;
    bool touches_data_fault(uint64_t address, unsigned size) const;
    void check_response(uint64_t address, unsigned size, bool is_write, uint64_t value) const;
    uint64_t read_stored(uint64_t address, unsigned size) const;

    std::vector<DdrFault> faults_;
    std::function<bool()> data_cache_on_;
    std::vector<uint64_t> short_masks_; // per short: both address bits, set when either is
    std::vector<std::unique_ptr<uint8_t[]>> pages_;
    uint64_t allocated_pages_ = 0;
    uint64_t faulted_reads_ = 0;
    std::array<std::unique_ptr<RegionDevice>, 2> regions_;
};

} // namespace vboard
