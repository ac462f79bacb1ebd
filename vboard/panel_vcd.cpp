// Value Change Dump of the operator's lines.
#include "panel_vcd.h"

#include <string>

namespace vboard {

namespace {

// The index in a name is also the line's bit: "led" with a count of 4 gives led0 to led3, for bits
// 0 to 3.
std::vector<std::string> numbered(const char *stem, unsigned count)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i)
        names.push_back(stem + std::to_string(i));
    return names;
}

} // namespace

PanelVcd::PanelVcd(Board &board, std::ostream &out)
    : board_(board),
      vcd_(out, "1ns", "tqb710", "virtual time of the system counter at " + std::to_string(kCounterHz) + " Hz")
{
    AxiGpio &leds = board.gpio(Board::kLedBase);
    AxiGpio &buttons = board.gpio(Board::kButtonBase);
    AxiGpio &switches = board.gpio(Board::kDipBase);
    // Wires are declared before begin() and the callbacks registered after it, since a dump's
    // declarations must precede its value changes.
    const auto led_wires = add_lines("leds", numbered("led", Board::kLedCount), leds.outputs(1));
    const auto button_wires = add_lines("buttons", Board::button_labels(), buttons.inputs(1));
    const auto switch_wires = add_lines("dip_switches", numbered("dip", Board::kDipSwitchCount), switches.inputs(1));
    vcd_.begin();
    // The wire list is captured by copy because the callback outlives this constructor; `this` is
    // captured too, so the recorder must stay in place while the GPIO can call back.
    leds.on_outputs(1, [this, led_wires](uint32_t levels) { record(led_wires, levels); });
    buttons.on_inputs(1, [this, button_wires](uint32_t levels) { record(button_wires, levels); });
    switches.on_inputs(1, [this, switch_wires](uint32_t levels) { record(switch_wires, levels); });
}

uint64_t PanelVcd::nanoseconds(uint64_t counts)
{
    // Rounded to the nearest nanosecond; the product outgrows 64 bits after about 18 s.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(counts) * 1'000'000'000U + kCounterHz / 2;
    // With a counter of 3 Hz, 2 counts would give (2000000000 + 1) / 3 = 666666667 ns, where plain
    // division gives 666666666.
    return static_cast<uint64_t>(scaled / kCounterHz);
}

std::vector<size_t> PanelVcd::add_lines(const char *scope, const std::vector<std::string> &names, uint32_t levels)
{
    std::vector<size_t> wires;
    // Levels of 0b0101 start wires 0 and 2 high and the others low.
    for (size_t bit = 0; bit < names.size(); ++bit)
        wires.push_back(vcd_.add_wire(scope, names[bit], (levels >> bit) & 1U));
    return wires;
}

// A callback brings the levels of the whole group, not which line moved, so each wire is passed on
// with the same time.
void PanelVcd::record(const std::vector<size_t> &wires, uint32_t levels)
{
    const uint64_t time = nanoseconds(board_.clock().now());
    for (size_t bit = 0; bit < wires.size(); ++bit)
        vcd_.change(time, wires[bit], (levels >> bit) & 1U);
}

void PanelVcd::finish() { vcd_.end(nanoseconds(board_.clock().now())); }

} // namespace vboard
