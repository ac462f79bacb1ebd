// The TQB710 as the firmware sees it: bus, devices, CPU model, system controller, wired
// from a scenario. Tests reach every model through its handle here.
#pragma once

#include "board/scenario.h"
#include "core/bus.h"
#include "core/clock.h"
#include "core/cpu.h"
#include "core/pacer.h"
#include "core/run_control.h"
#include "core/run_report.h"
#include "core/trace.h"
#include "devices/axi_gpio.h"
#include "devices/boot_status.h"
#include "devices/console_lines.h"
#include "devices/ddr.h"
#include "devices/debug_host.h"
#include "devices/gic_v3.h"
#include "devices/octal_flash.h"
#include "devices/operator_agent.h"
#include "devices/ospi_controller.h"
#include "devices/pl011.h"
#include "devices/pmc_global.h"
#include "devices/pmc_gpio.h"
#include "devices/pmc_iou_slcr.h"
#include "devices/rtc.h"
#include "devices/sc_agent.h"
#include "devices/system_counter.h"
#include "devices/uart16550.h"
#include "iss/image_runner.h"

#include <memory>
#include <string_view>
#include <vector>

namespace vboard {

class Board {
public:
    // The lines an operator sees or moves, each on channel 1 of its block: the LEDs the
    // firmware drives, the push buttons (bit b labelled button_labels()[b]) and the DIP
    // switches (bit n is switch n).
    static constexpr uint64_t kLedBase = 0xB0110000;
    static constexpr uint64_t kButtonBase = 0xB0120000;
    static constexpr uint64_t kDipBase = 0xB0100000;
    static constexpr unsigned kLedCount = 4;
    static constexpr unsigned kDipSwitchCount = 4;
    static const std::vector<std::string> &button_labels();
    // The MIO pin wired to the OSPI flash's reset input (active low).
    static constexpr unsigned kFlashResetPin = 12;

    explicit Board(const Scenario &scenario);
    ~Board();
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    // Makes this board the one the firmware's accesses reach, for as long as the returned
    // guard lives (unit tests call firmware functions directly under it).
    class Attachment {
    public:
        explicit Attachment(Board &board);
        ~Attachment();
        Attachment(const Attachment &) = delete;
        Attachment &operator=(const Attachment &) = delete;
    };

    // Powers the board on: runs the initialisers and the firmware's main until the SC has
    // read its last result, or the core stops. Firmware state lives in the process, so a
    // process powers on one board once; run_isolated gives each run its own process.
    RunReport power_on();

    VirtualClock &clock() { return clock_; }
    RunControl &control() { return control_; }
    Pacer &pacer() { return pacer_; }
    // Where a stalled host run stands: the last access the firmware made.
    std::string last_access_made() const;
    // For a run stopped from outside the firmware (watchdog, interrupt): the test under way
    // and how far the console has come.
    std::string what_was_running() const;
    Trace &trace() { return trace_; }
    Bus &bus() { return bus_; }
    Cpu &cpu() { return cpu_; }
    SystemCounter &system_counter() { return counter_; }
    DebugHost &debug_host() { return debug_host_; }
    Pl011 &console_uart() { return uart_; }
    ConsoleLines &console_lines() { return console_lines_; }
    PmcGlobal &pmc() { return pmc_; }
    ScAgent &sc() { return sc_; }
    BootStatus &boot_status() { return boot_status_; }
    Rtc &rtc() { return rtc_; }
    GicV3 &gic() { return gic_; }
    Uart16550 &pl_uart() { return pl_uart_; }
    OctalFlash &flash() { return flash_; }
    OspiController &ospi() { return ospi_; }
    PmcIouSlcr &pmc_iou() { return pmc_iou_; }
    PmcGpio &pmc_gpio() { return pmc_gpio_; }
    Ddr &ddr() { return ddr_; }
    // The core model running the scenario's image; std::logic_error when it names none.
    iss::ImageRunner &image_runner();
    AxiGpio &gpio(uint64_t base);
    OperatorAgent &bench_operator() { return *operator_; }
    // Every firmware write to the LEDs' data register so far, with its virtual time.
    const std::vector<LedWrite> &led_writes() const { return led_writes_; }

private:
    void wire_gpio(const Scenario &scenario);
    // Runs the firmware under the no-progress guard.
    void run_firmware_guarded();
    std::string stall_reason() const;
    void wire_ospi();
    // Whether the core's access to DDR at `address` goes through its data cache now: the
    // cache on and, in an image run, the address mapped write-back by the live tables (the
    // firmware compiled into the virtual board runs as the boot code leaves it, with DDR
    // mapped write-back).
    bool ddr_cacheable(uint64_t address) const;
    // Bytes a bus master other than the core writes to memory: host memory above the
    // platform's range, else the image's memory or the bus.
    void write_memory(uint64_t address, const std::vector<uint8_t> &bytes);

    Scenario scenario_;
    VirtualClock clock_;
    ActivityLog activity_{clock_};
    RunControl control_;
    Trace trace_;
    Pacer pacer_{clock_};
    Bus bus_{clock_, control_, trace_, pacer_};
    SystemCounter counter_{clock_};
    DebugHost debug_host_{clock_};
    Cpu cpu_{clock_, control_, trace_, pacer_, counter_, debug_host_};
    Pl011 uart_{clock_, scenario_.console_uart};
    ConsoleLines console_lines_;
    PmcGlobal pmc_;
    ScAgent sc_{clock_, control_, pmc_, uart_, console_lines_};
    BootStatus boot_status_;
    Rtc rtc_{clock_, scenario_.rtc};
    GicV3 gic_{scenario_.gic};
    Uart16550 pl_uart_{clock_, scenario_.pl_uart};
    PmcIouSlcr pmc_iou_;
    PmcGpio pmc_gpio_;
    OctalFlash flash_{clock_, scenario_.ospi};
    OspiController ospi_{clock_, flash_, scenario_.ospi,
                         [this](uint64_t address, const std::vector<uint8_t> &bytes) { write_memory(address, bytes); }};
    Ddr ddr_{scenario_.ddr, cpu_.data_cache(), [this](uint64_t address) { return ddr_cacheable(address); }};
    std::vector<std::pair<uint64_t, std::unique_ptr<AxiGpio>>> gpios_;
    std::unique_ptr<OperatorAgent> operator_;
    std::unique_ptr<iss::ImageRunner> image_runner_;
    std::vector<LedWrite> led_writes_;
    std::vector<double> console_line_start_s_;
    LineTimer console_line_timer_;
    std::optional<std::string> detected_; // the console line that held the scenario's `detect` text
};

} // namespace vboard
