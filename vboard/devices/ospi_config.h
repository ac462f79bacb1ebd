// The OSPI boot flash and its controller as a scenario describes them (key "ospi"): what
// the flash answers to the identification command, what its array holds at power-on, its
// busy times, and the faults of the flash and of the controller.
#pragma once

#include "input/scenario_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vboard {

struct OspiConfig {
    // The identification a MT25QU128-class part sends: manufacturer 0x20, memory type
    // 0xBB (1.8 V), density 0x18 (128 Mbit), then the length of the unique ID, the
    // extended device ID, the device configuration and the unique ID itself.
    std::vector<uint8_t> flash_id = {0x20, 0xBB, 0x18, 0x10, 0x44, 0x00, 0x3B, 0x71};

    // The array at power-on: unset is a fixed non-erased pattern (so that a lost
    // sub-sector shows), otherwise every byte holds this value (0xFF: erased).
    std::optional<uint8_t> fill;

    // Typical busy times of such a part: an 8-byte page program and a 4 KiB sub-sector
    // erase, in microseconds.
    double program_us = 120;
    double erase_us = 50'000;

    struct Fault {
        enum class Kind {
            ConfigRegisterIgnored, // writes to the volatile configuration register do not take
            NeverReady,            // the ready bit never sets again after the nth `after` command
            DmaStuck,              // the nth DMA read never completes
            ProgramIgnored,        // program commands leave the array as it was
            ControllerNeverIdle,   // the controller's IDLE bit never reads 1
            TapWindow,             // only receive taps from..to read correctly
        } kind;
        enum class After { Program, Erase, Enter4Byte } after = After::Program;
        unsigned nth = 1;
        unsigned from = 0;
        unsigned to = 0;
    };
    std::vector<Fault> faults;

    bool has(Fault::Kind kind) const;
    const Fault *find(Fault::Kind kind) const;
};

// Reads the "ospi" section; every bad value is a UsageError naming its key.
OspiConfig read_ospi_section(const ScenarioReader &r, const nlohmann::json &v, const std::string &key);

} // namespace vboard
