// Everything that describes one run of the virtual board. The defaults describe a healthy
// board, an SC that sends the name TQB710 and requests every test once, and a debug host
// that drains the channel.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct Scenario {
    std::string board_name = "TQB710";
    std::vector<uint32_t> batches = {0x1FF};

    struct Sc {
        bool silent = false;
        std::optional<std::vector<uint32_t>> words; // raw mailbox words in place of the name
    } sc;

    // Frequency-counter readings by clock name, taken one per read, the last repeating.
    // Clocks not named read their nominal frequency.
    std::map<std::string, std::vector<uint32_t>> clock_counts;

    struct DccHost {
        bool present = true;
        double drain_us = 1;
    } dcc_host;

    struct Cpu {
        unsigned cluster = 0;
        unsigned core = 0;
    } cpu;

    unsigned console_tx_full_polls = 0;
    uint64_t step_counts = 100;
    double watchdog_s = 3600;
};

} // namespace vboard
