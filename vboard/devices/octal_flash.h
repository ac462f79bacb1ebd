// The board's OSPI boot flash, a MT25Q/MT35X-class NOR part, as its controller sees it on
// chip select 0: one command at a time (opcode, address, dummy cycles, data). It has a
// write-enable latch, a status and a flag status register whose ready bit is clear while
// a program or an erase is busy, a volatile configuration register, 3- and 4-byte
// addressing, page program (bits only go from 1 to 0), 4 KiB and 64 KiB erase, and reads
// that check their dummy cycles: a read with the wrong count returns its data shifted by
// the difference, as a real part's bus would. It speaks one interface at a time: extended
// SPI from power-on and reset (instruction on one line, address and data on the lines each
// opcode defines, single data rate), or octal DDR once its I/O mode register says so
// (every phase on eight lines, both edges). A command on other lines or edges is not
// understood: reads see the floating lines (0xFF), writes and erases do nothing. Its
// hardware reset input is active low. Contents persist for the whole run.
#pragma once

#include "core/activity_log.h"
#include "core/clock.h"
#include "devices/ospi_config.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vboard {

// One command on the SPI lines, as the controller drives it.
struct SpiCommand {
    uint8_t opcode = 0;
    unsigned address_bytes = 0; // 0: no address phase
    uint32_t address = 0;
    unsigned dummy_cycles = 0;
    // Lines of each phase: 1, 2, 4 or 8.
    unsigned instruction_lines = 1;
    unsigned address_lines = 1;
    unsigned data_lines = 1;
    bool ddr = false; // address and data on both clock edges
    std::vector<uint8_t> write_data;
    size_t read_count = 0; // bytes the controller samples in the data phase
};

class OctalFlash {
public:
    // Commands of the part (JEDEC-style SPI NOR command set).
    enum Opcode : uint8_t {
        kPageProgram = 0x02,
        kRead = 0x03,
        kWriteDisable = 0x04,
        kReadStatus = 0x05,
        kWriteEnable = 0x06,
        kFastRead = 0x0B,
        kFastRead4B = 0x0C,
        kPageProgram4B = 0x12,
        kRead4B = 0x13,
        kSubSectorErase = 0x20,
        kSubSectorErase4B = 0x21,
        kDualRead = 0x3B,
        kDualRead4B = 0x3C,
        kQuadRead = 0x6B,
        kQuadRead4B = 0x6C,
        kReadFlagStatus = 0x70,
        kWriteConfig = 0x81,
        kOctalProgram4B = 0x84,
        kReadConfig = 0x85,
        kReadId = 0x9F,
        kReadIdMulti = 0x9E,
        kEnter4Byte = 0xB7,
        kOctalIoRead = 0xCB,
        kOctalIoRead4B = 0xCC,
        kSectorErase = 0xD8,
        kSectorErase4B = 0xDC,
        kExit4Byte = 0xE9,
    };

    static constexpr uint32_t kSubSectorSize = 4096;
    static constexpr uint32_t kSectorSize = 0x10000;
    static constexpr uint32_t kPageSize = 256;
    // Power-on value of the volatile configuration register at address 0, the I/O mode:
    // extended SPI.
    static constexpr uint8_t kConfigDefault = 0xFB;
    // I/O mode values that select octal DDR (with and without the data strobe); every
    // other value keeps extended SPI.
    static constexpr uint8_t kIoModeOctalDdr = 0xE7;
    static constexpr uint8_t kIoModeOctalDdrNoStrobe = 0xC7;

    enum class Interface { ExtendedSpi, OctalDdr };
    // From reset released to the first command the part accepts.
    static constexpr double kResetRecoveryUs = 40;

    // Status register (0x05) and flag status register (0x70) bits.
    static constexpr uint8_t kSrWip = 0x01;
    static constexpr uint8_t kSrWel = 0x02;
    static constexpr uint8_t kFsrReady = 0x80;
    static constexpr uint8_t kFsr4ByteAddressing = 0x01;

    OctalFlash(VirtualClock &clock, const OspiConfig &config);

    // Dummy cycles the part inserts before the data of a read command at its default
    // configuration (0 for commands without them).
    static unsigned dummy_cycles_for(uint8_t opcode);

    // Runs one command; returns the `read_count` bytes the controller samples (all 1s
    // where the part drives nothing).
    std::vector<uint8_t> execute(const SpiCommand &command);

    // The reset input (MIO 12): low holds the part in reset; releasing it returns the part
    // to its power-on state after the recovery time.
    void set_reset_line(bool high);

    // Test-side handle.
    std::vector<uint8_t> contents(uint32_t address, size_t count) const;
    std::vector<uint8_t> power_on_contents(uint32_t address, size_t count) const;
    void fill(uint32_t address, const std::vector<uint8_t> &bytes);
    bool ready() const { return !busy_ && !stuck_; }
    bool four_byte_addressing() const { return four_byte_; }
    Interface interface() const { return interface_; }
    // Commands refused because they came on lines or edges the interface does not use.
    unsigned misunderstood() const { return misunderstood_; }
    bool write_enabled() const { return wel_; }
    uint8_t config_register() const { return config_; }
    unsigned programs() const { return programs_; }
    unsigned erases() const { return erases_; }
    unsigned resets() const { return resets_; }
    uint32_t capacity() const { return capacity_; }
    bool subsector0_unchanged() const;
    // {"id": "0x20BB18", "programs": n, "erases": n, "subsector0_unchanged": bool}
    nlohmann::json report() const;
    // Notes its busy times and a never-ready fault once it strikes, on the "flash" track.
    void note_activity(ActivityLog &log) { activity_ = &log; }

private:
    using SubSector = std::array<uint8_t, kSubSectorSize>;

    uint8_t power_on_byte(uint32_t address) const;
    uint8_t byte_at(uint32_t address) const;
    SubSector &writable(uint32_t address);
    std::optional<unsigned> address_bytes_for(uint8_t opcode) const;
    bool understands(const SpiCommand &c) const;
    std::vector<uint8_t> read_phase(const SpiCommand &c, unsigned expected_dummy, std::vector<uint8_t> data) const;
    std::vector<uint8_t> array_read(uint32_t address, size_t count) const;
    void program(uint32_t address, const std::vector<uint8_t> &data);
    void erase(uint32_t address, uint32_t size);
    void start_busy(double microseconds, const char *what);
    void count_towards_stuck(OspiConfig::Fault::After after, unsigned count);
    void power_on_state();

    VirtualClock &clock_;
    OspiConfig config_in_;
    uint32_t capacity_;
    std::map<uint32_t, SubSector> written_; // sub-sectors changed since power-on, by base

    bool wel_ = false;
    bool four_byte_ = false;
    uint8_t config_ = kConfigDefault;
    Interface interface_ = Interface::ExtendedSpi;
    bool busy_ = false;
    bool stuck_ = false; // never ready again (fault)
    ActivityLog *activity_ = nullptr;
    bool in_reset_ = false;
    uint64_t generation_ = 0; // bumps at each reset so a pending busy end is dropped
    uint64_t accepting_from_ = 0;

    unsigned programs_ = 0;
    unsigned erases_ = 0;
    unsigned enters_4byte_ = 0;
    unsigned resets_ = 0;
    unsigned misunderstood_ = 0;
};

} // namespace vboard
