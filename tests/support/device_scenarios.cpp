// The device scenarios.
#include "device_scenarios.h"

#include <functional>
#include <stdexcept>

namespace {

// Starts from a default scenario with one batch of the given mask and applies the change last, so
// a change can replace the batch list too: rtc_twice turns {0x2} into {0x2, 0x2}.
vboard::Scenario batch(uint32_t mask, const std::function<void(vboard::Scenario &)> &change = {})
{
    vboard::Scenario s;
    s.batches = {mask};
    // An empty std::function converts to false; calling it would throw std::bad_function_call.
    if (change)
        change(s);
    return s;
}

} // namespace

const std::vector<NamedScenario> &device_scenarios()
{
    // Built on the first call and kept until the program ends, so references into it stay valid.
    // Mask 0x26 is 0x2 | 0x4 | 0x20, the three single-device masks in one batch.
    static const std::vector<NamedScenario> scenarios = {
        {"rtc_solnara_pl_uart", batch(0x26)},
        {"rtc", batch(0x2)},
        {"rtc_twice", batch(0x2, [](vboard::Scenario &s) { s.batches = {0x2, 0x2}; })},
        {"rtc_stopped", batch(0x2, [](vboard::Scenario &s) { s.rtc.running = false; })},
        {"rtc_safety_check_stuck", batch(0x2, [](vboard::Scenario &s) { s.rtc.safety_check = 0x1; })},
        {"rtc_readback_zero", batch(0x2, [](vboard::Scenario &s) { s.rtc.set_time_readback = 0; })},
        {"rtc_readback_beyond_2100", batch(0x2, [](vboard::Scenario &s) { s.rtc.set_time_readback = 0xFFFFFFFF; })},
        {"solnara", batch(0x4)},
        {"solnara_distributor_running_here", batch(0x4, [](vboard::Scenario &s) {
             s.gic.distributor_enabled = true;
             s.gic.routing = {{32, 0x0}, {33, 0x0}, {287, 0x0}};
         })},
        {"solnara_distributor_running_elsewhere", batch(0x4, [](vboard::Scenario &s) {
             // Interrupt 33 has route 0x0 as in the case above, while 40 and 41 have other routes;
             // those two are the ones the scenario test expects to find still enabled.
             s.gic.distributor_enabled = true;
             s.gic.routing = {{33, 0x0}, {40, 0x100}, {41, 0x80000000}};
         })},
        {"solnara_no_frame", batch(0x4, [](vboard::Scenario &s) { s.gic.frames = {}; })},
        {"solnara_core_without_frame", batch(0x4, [](vboard::Scenario &s) { s.cpu.core = 2; })},
        {"pl_uart", batch(0x20)},
        {"pl_uart_stuck", batch(0x20, [](vboard::Scenario &s) { s.pl_uart.stuck = true; })},
    };
    return scenarios;
}

const vboard::Scenario &device_scenario(const std::string &name)
{
    for (const NamedScenario &s : device_scenarios()) {
        // Compares the text, not the pointers, and the first match wins, so names must be unique.
        if (name == s.name)
            return s.scenario;
    }
    throw std::out_of_range("no device scenario " + name);
}
