// Wiring of the TQB710's models from a scenario, and a power-on of the firmware.
#include "board/board.h"

#include "core/stall_guard.h"
#include "port/abandonable_run.h"
#include "port/attach.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vboard {

namespace {

// The AXI GPIO blocks of the programmable-logic design, as its hardware description lists them.
struct GpioBlock {
    const char *name;
    uint64_t base;
    unsigned width;
};
// Board::gpio() finds blocks by the bases in this table and throws for one it does not hold, so
// kLedBase, kButtonBase, kDipBase and every base clock_counters() names must stay listed, or the
// Board constructor fails.
constexpr GpioBlock kGpioBlocks[] = {
    {"clk95211_out0_sysclk2", 0xB0000000, 24},  {"clk95211_out1_sysclk1", 0xB0010000, 24},
    {"clk95211_out2_sysclk0", 0xB0020000, 24},  {"clk95211_out9_b206_refclk0", 0xB0030000, 24},
    {"clk95314_out2_b206_refclk1", 0xB0040000, 24}, {"fmcp1_clk0_m2c", 0xB0050000, 24},
    {"fmcp1_clk1_m2c", 0xB0060000, 24},         {"fmcp1_gbtclk1_m2c", 0xB0070000, 24},
    {"fmcp1_refclk_m2c", 0xB0080000, 24},       {"hdmi_8t49n241_out_c", 0xB0090000, 24},
    {"hdmi_rclk_out_c", 0xB00A0000, 24},        {"hdmi_rx_refclk_out", 0xB00B0000, 24},
    {"pl_eth_refclk_dut", 0xB00C0000, 24},      {"pmod_in", 0xB00E0000, 4},
    {"pmod_out", 0xB00F0000, 4},                {"misc_i2c1_alt_in", 0xB2050000, 1},
    {"misc_pcie_ep", 0xB2060000, 3},            {"misc_pl_io_l16p", 0xB2070000, 1},
    {"misc_sc_gpio_in", 0xB2080000, 2},         {"misc_sc_gpio_out", 0xB2090000, 2},
    {"fmcp1_la_in", 0xB0130000, 17},            {"gpio_dip", 0xB0100000, 4},
    {"gpio_led", 0xB0110000, 4},                {"gpio_pb", 0xB0120000, 2},
};

// The position is the bit in gpio_pb's data: SW7 is bit 0 and SW6 is bit 1.
const std::vector<std::string> kButtonLabels = {"SW7", "SW6"};

} // namespace

const std::vector<std::string> &Board::button_labels() { return kButtonLabels; }

// scenario_ is declared ahead of the models in the class, because their member initialisers take
// their configurations from this copy and not from the argument. Moving it below them would have
// them read an unbuilt object.
Board::Board(const Scenario &scenario) : scenario_(scenario)
{
    bus_.map(PmcGlobal::kBase, PmcGlobal::kSize, pmc_);
    bus_.map(Pl011::kBase, Pl011::kSize, uart_);
    bus_.map(SystemCounter::kBase, SystemCounter::kSize, counter_);
    bus_.map(BootStatus::kBase, BootStatus::kSize, boot_status_);
    bus_.map(Rtc::kBase, Rtc::kSize, rtc_);
    bus_.map(GicV3::kDistBase, GicV3::kDistSize, gic_.distributor());
    bus_.map(GicV3::kRedistBase, GicV3::kRedistSize, gic_.redistributors());
    bus_.map(Uart16550::kBase, Uart16550::kSize, pl_uart_);
    for (unsigned i = 0; i < Ddr::kRegions.size(); ++i)
        bus_.map(Ddr::kRegions[i].base, Ddr::kRegions[i].size, ddr_.region(i));
    // The GPIO blocks have to exist before the operator's panel and the LED callback below ask for
    // theirs through gpio(), which throws when a base is missing.
    wire_gpio(scenario);
    wire_ospi();
    operator_ = std::make_unique<OperatorAgent>(
        clock_, console_lines_,
        OperatorAgent::Panel{gpio(kButtonBase), button_labels(), gpio(kDipBase), kDipSwitchCount}, scenario.op);
    gpio(kLedBase).on_data_write(1, [this](uint32_t value) { led_writes_.push_back(LedWrite{clock_.seconds(), value}); });
    uart_.note_activity(activity_);
    flash_.note_activity(activity_);
    operator_->note_activity(activity_);

    uart_.on_transmit([this](uint8_t byte) {
        // opens_line() stands first in the condition so that the timer is shown each byte, even
        // once kConsoleLineTimes starts are kept and no more are added.
        if (console_line_timer_.opens_line(byte) && console_line_start_s_.size() < RunReport::kConsoleLineTimes)
            console_line_start_s_.push_back(clock_.seconds());
        console_lines_.feed(byte);
    });
    // An empty text would be found in any line, so the subscription is made only when there is
    // something to look for. The first matching line is kept as a copy of its own, and it is
    // stored before finish() ends the run so that the report can name it.
    if (!scenario.detect.empty()) {
        console_lines_.subscribe([this](std::string_view line) {
            if (!detected_ && line.find(scenario_.detect) != std::string_view::npos) {
                detected_ = std::string(line);
                control_.finish();
            }
        });
    }
    debug_host_.configure(scenario.dcc_host);
    pacer_.set_fixed_step(scenario.step_counts);
    pacer_.set_access_cost(VirtualClock::counts_from_ns(static_cast<double>(scenario.bus_access_ns)));
    cpu_.set_affinity(scenario.cpu.cluster, scenario.cpu.core);
    // CurrentEL holds the exception level in bits 3:2, so level 3 is stored as 0xC. The mask keeps
    // a larger number out of the neighbouring bits.
    cpu_.poke(SysReg::currentel, uint64_t{scenario.cpu.el & 3} << 2);
    if (!scenario.image.empty()) {
        // Healthy DDR stays the core model's own memory. With a fault set, the model answers
        // for all of it: any access may evict a line that a fault acts on.
        std::vector<iss::ImageRunner::Range> ddr_on_bus;
        if (ddr_.has_faults()) {
            for (const Ddr::Range &r : Ddr::kRegions)
                ddr_on_bus.push_back(iss::ImageRunner::Range{r.base, r.size});
        }
        image_runner_ =
            std::make_unique<iss::ImageRunner>(scenario.image, bus_, cpu_, ddr_on_bus);
    } else {
        // The firmware compiled into the virtual board starts at main: the core is as the
        // boot code leaves it, with both caches on.
        cpu_.poke(SysReg::sctlr_el3, Cpu::kSctlrC | Cpu::kSctlrI);
    }
    // Either firmware reaches the memory the bus hands out as host bytes through the bus's
    // direct window: the one compiled for the PC through its accessors, the image's core
    // for the DDR the board's model answers.
    bus_.offer_direct_window();

    const double watchdog_s = scenario.watchdog_s;
    // This limit counts virtual time, so it ends firmware that keeps the clock moving without
    // finishing; when virtual time stands still the event never comes due, and the stall guard in
    // run_firmware_guarded has to act. The exception is caught in power_on.
    clock_.schedule_at(VirtualClock::counts_from_seconds(watchdog_s), [this, watchdog_s] {
        // The fixed text takes 48 characters and %g at most 13 more, so 96 bytes hold the message;
        // what_was_running() is appended as a string, outside this buffer.
        char where[96];
        std::snprintf(where, sizeof where, "no result within watchdog_s = %g s of virtual time", watchdog_s);
        throw CoreStopped{"watchdog", where + std::string("; ") + what_was_running()};
    });
}

Board::~Board() = default;

void Board::wire_gpio(const Scenario &scenario)
{
    for (const GpioBlock &block : kGpioBlocks) {
        auto gpio = std::make_unique<AxiGpio>(block.name, block.width);
        bus_.map(block.base, AxiGpio::kSize, *gpio);
        // The bus has been given a reference to the model, so each one lives in its own heap
        // object: the vector may move its pointers as it grows, but the models stay where they
        // are.
        gpios_.emplace_back(block.base, std::move(gpio));
    }
    for (const ClockCounter &counter : clock_counters()) {
        const auto it = scenario.clock_counts.find(counter.name);
        // A counter missing from the scenario and one with an empty list both fall back to the
        // nominal count. The list therefore has at least one element, which the first read of
        // counts[0] below relies on.
        std::vector<uint32_t> counts = it != scenario.clock_counts.end() && !it->second.empty()
                                           ? it->second
                                           : std::vector<uint32_t>{counter.nominal_count};
        // One reading per read of the counter, the last one repeating.
        gpio(counter.base).set_input_source(1, [counts = std::move(counts), next = size_t{0}]() mutable {
            // With counts {5, 7} the reads give 5, 7, 7 and so on. The index belongs to this
            // closure, so each counter moves through its own list.
            const uint32_t value = counts[next];
            if (next + 1 < counts.size())
                ++next;
            return value;
        });
    }
}

void Board::wire_ospi()
{
    bus_.map(PmcIouSlcr::kBase, PmcIouSlcr::kSize, pmc_iou_);
    bus_.map(PmcGpio::kBase, PmcGpio::kSize, pmc_gpio_);
    bus_.map(OspiController::kBase, OspiController::kSize, ospi_);
    bus_.map(OspiController::kWindowBase, OspiController::kWindowSize, ospi_.linear_window());
    // The pin and multiplexer settings written to the IOU block act on other models, so they are
    // passed on by callback: tristate bits to the GPIO model, the choice of linear path to the
    // flash controller.
    pmc_iou_.on_tristate([this](uint32_t tristated) { pmc_gpio_.set_tristated(tristated); });
    pmc_iou_.on_ospi_mux([this](bool linear) { ospi_.set_linear_path(linear); });
    // The flash's reset input is MIO 12, active low.
    pmc_gpio_.on_pin_change([this](unsigned pin, bool level) {
        if (pin == kFlashResetPin)
            flash_.set_reset_line(level);
    });
}

void Board::write_memory(uint64_t address, const std::vector<uint8_t> &bytes)
{
    // An address this high is a pointer into this process, where the firmware compiled for the PC
    // keeps its own buffers. It is tested first because neither the image's memory nor the bus
    // answers for it.
    if (address >= port::kHostMemoryStart) {
        std::memcpy(reinterpret_cast<void *>(address), bytes.data(), bytes.size());
        return;
    }
    if (image_runner_) {
        image_runner_->write_memory(address, bytes);
        return;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        bus_.write(address + i, 1, bytes[i]);
}

AxiGpio &Board::gpio(uint64_t base)
{
    // Only the exact base matches: 0xB0110000 finds the LEDs, while 0xB0110008, a register inside
    // the same block, throws.
    for (auto &[b, gpio] : gpios_) {
        if (b == base)
            return *gpio;
    }
    throw std::out_of_range("no GPIO block at this base");
}

bool Board::ddr_cacheable(uint64_t address) const
{
    if (!cpu_.data_cache_on())
        return false;
    // Firmware compiled into the process has no translation tables to ask, so for it the cache
    // enable bit alone decides.
    return !image_runner_ || image_runner_->maps_write_back(address);
}

iss::ImageRunner &Board::image_runner()
{
    if (!image_runner_)
        throw std::logic_error("the scenario names no image to run");
    return *image_runner_;
}

Board::Attachment::Attachment(Board &board) { port::attach(board.bus_, board.cpu_); }

Board::Attachment::~Attachment() { port::detach(); }

std::string Board::stall_reason() const
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", scenario_.stall_s);
    return std::string("no progress for ") + seconds +
           " s of wall time: virtual time stood still and nothing reached the bus";
}

std::string Board::what_was_running() const
{
    // For a test named rtc the text reads "the rtc test had run 1.500000 s, 1 console line";
    // between tests it is "no test was running, 12 console lines".
    const size_t lines = console_lines_.lines_fed();
    const std::string console = std::to_string(lines) + (lines == 1 ? " console line" : " console lines");
    const TestRecord *test = sc_.running_test();
    if (!test)
        return "no test was running, " + console;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", sc_.running_test_s());
    return "the " + test->name + " test had run " + seconds + " s, " + console;
}

std::string Board::last_access_made() const
{
    const Pacer::Access &last = pacer_.last_access();
    char address[24];
    std::snprintf(address, sizeof address, "0x%llX", static_cast<unsigned long long>(last.address));
    switch (last.kind) {
    case Pacer::Access::Kind::None:
        return "before any access";
    case Pacer::Access::Kind::CounterRead:
        return "after a read of CNTPCT_EL0";
    case Pacer::Access::Kind::Read:
        return std::string("after a read of ") + address + " (" + bus_.describe(last.address) + ")";
    case Pacer::Access::Kind::Write:
        return std::string("after a write to ") + address + " (" + bus_.describe(last.address) + ")";
    }
    return {};
}

void Board::run_firmware_guarded()
{
    // With a debugger attached the core stands still whenever the debugger holds it; the
    // debugger's own interrupt shows where a spinning core is.
    const bool debugged = image_runner_ && image_runner_->debugged();
    // The first function gives the guard the measure it watches, the second is what it does once
    // that has not changed for the limit. An image run is told to stop with the reason, while a
    // host run has no core model to ask and is abandoned.
    StallGuard::Watch watch{[this] { return pacer_.progress(); }, [this] {
                                if (image_runner_)
                                    image_runner_->stop_stalled(stall_reason());
                                else
                                    port::abandon_run();
                            }};
    // Declared outside the guard's scope, so that the guard is already gone when the stall is
    // thrown below. Only a host run sets it.
    bool abandoned = false;
    {
        StallGuard guard(debugged ? 0 : scenario_.stall_s, std::move(watch));
        if (image_runner_)
            image_runner_->run();
        else
            abandoned = !port::run_abandonable(port::run_firmware);
    }
    if (abandoned) {
        // Direct accesses are settled before last_access_made() reads the pacer for the message.
        bus_.settle_direct_accesses();
        throw CoreStopped{stall_reason(), last_access_made()};
    }
}

RunReport Board::power_on()
{
    // The flag is shared by all Board objects in the process and is set before the run starts, so
    // a run that fails uses up the one power-on too.
    static bool powered_on = false;
    if (powered_on)
        throw std::logic_error("the firmware's state lives in the process: power a board on once per process");
    powered_on = true;

    RunReport report;
    {
        Attachment attached(*this);
        ScAgent::Script script;
        script.silent = scenario_.sc.silent;
        // Raw words win whenever the scenario gives them, even as an empty list; only their
        // absence makes the SC send the board's name.
        script.words = scenario_.sc.words ? *scenario_.sc.words : ScAgent::words_for_name(scenario_.board_name);
        script.batches = scenario_.batches;
        sc_.start(std::move(script));
        try {
            run_firmware_guarded();
            // The three endings stay distinguishable in the report: main returning is recorded as
            // a stop of its own, a Stop leaves report.stopped empty, and a CoreStopped hands over
            // its reason and place.
            report.stopped = StopRecord{"main returned", "main"};
        } catch (const Stop &) {
        } catch (const CoreStopped &stopped) {
            report.stopped = StopRecord{stopped.reason, stopped.where, stopped.signal};
            // Only an interrupt needs the running test added here, since the watchdog put the same
            // text into its message when it threw.
            if (stopped.reason == RunControl::kInterrupted)
                report.stopped->where += "; " + what_was_running();
        }
    }
    sc_.end_of_run();
    // What the console UART still holds goes out after the run, as on the board.
    uart_.drain();
    report.batches = sc_.batches();
    report.name_sent = sc_.name_sent();
    report.detected = detected_;
    if (image_runner_)
        report.el3_stack = image_runner_->el3_stack_use();
    // Read after uart_.drain(), or the last bytes the firmware wrote would be missing from the
    // report.
    report.console = uart_.transmitted();
    report.console_left_out = uart_.transmitted_left_out();
    report.led_writes = led_writes_;
    report.activity = activity_.spans();
    report.console_line_start_s = console_line_start_s_;
    report.virtual_s = clock_.seconds();
    report.devices["rtc"] = rtc_.report();
    report.devices["gic"] = gic_.report();
    report.devices["pl_uart"] = pl_uart_.report();
    report.devices["flash"] = flash_.report();
    report.devices["debug_channel"] = debug_host_.report();
    report.devices["cpu"] = cpu_.report();
    report.devices["ddr"] = ddr_.report();
    return report;
}

} // namespace vboard
