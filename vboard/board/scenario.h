// Everything that describes one run of the virtual board. The defaults describe a healthy
// board, an SC that sends the name TQB710 and requests every test once, and a debug host
// that drains the channel.
#pragma once

#include "devices/clock_counters.h"
#include "devices/ddr.h"
#include "devices/debug_host.h"
#include "devices/gic_v3.h"
#include "devices/operator_agent.h"
#include "devices/ospi_config.h"
#include "devices/pl011.h"
#include "devices/rtc.h"
#include "devices/uart16550.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct Scenario {
    // What a board engineer learns from this scenario (catalogue scenarios carry one); the
    // CLI prints it with the run, the JUnit report keeps it. It changes nothing on the board.
    std::string description;
    std::string board_name = "TQB710";
    std::vector<uint32_t> batches = {0x1FF};
    // The scenario means its batches to run no test (request bits no test answers, or no
    // batch at all): the run's verdict is then the firmware's. Otherwise such a run is
    // refused before it starts, and a run in which no test ran does not pass.
    bool no_test_expected = false;
    // A console line holding this text ends the run as detected (a fault campaign's runs
    // stop at the first sign of their fault instead of printing for hours); empty: never.
    std::string detect;

    struct Sc {
        bool silent = false;
        std::optional<std::vector<uint32_t>> words; // raw mailbox words in place of the name
    } sc;

    OperatorConfig op;

    ClockCounts clock_counts;

    DebugHost::Config dcc_host;

    struct Cpu {
        unsigned cluster = 0;
        unsigned core = 0;
        unsigned el = 3; // exception level the core starts at (an image run starts at reset)
    } cpu;

    // The firmware image to run instruction by instruction (tqb710-sim --image); empty:
    // the firmware compiled into the virtual board runs.
    std::string image;

    RtcConfig rtc;
    GicConfig gic;
    Uart16550Config pl_uart;
    // The OSPI boot flash and its controller (scenario key "ospi").
    OspiConfig ospi;
    DdrConfig ddr;

    ConsoleUartConfig console_uart;
    // Counts of virtual time per read of the count register; none: the adaptive step.
    std::optional<uint64_t> step_counts;
    // Virtual time each access to a device model's register takes.
    uint64_t bus_access_ns = 100;
    double watchdog_s = 3600;
    // Wall seconds without progress (no virtual time moved, no bus access) after which the
    // run stops; 0: never.
    double stall_s = 10;
};

} // namespace vboard
