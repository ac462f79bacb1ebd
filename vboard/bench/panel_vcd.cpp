// Value Change Dump of the operator's lines.
#include "bench/panel_vcd.h"

#include <cctype>
#include <string>

namespace vboard {

namespace {

// Names count from 0, so the number in a name is also the bit it shows: led2 is bit 2.
std::vector<std::string> numbered(const char *stem, unsigned count)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i)
        names.push_back(stem + std::to_string(i));
    return names;
}

// A test's name as a VCD identifier: "DIP Switches" -> "dip_switches".
std::string wire_name(const std::string &test)
{
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    std::string name;
    for (const char c : test)
        name += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

} // namespace

PanelVcd::PanelVcd(Board &board, std::ostream &out)
    : board_(board),
      vcd_(out, "1us", "tqb710", "virtual time of the system counter at " + std::to_string(kCounterHz) + " Hz")
{
    AxiGpio &leds = board.gpio(Board::kLedBase);
    AxiGpio &buttons = board.gpio(Board::kButtonBase);
    AxiGpio &switches = board.gpio(Board::kDipBase);
    // Wires take the present levels as their starting values, and all of them must be added before
    // begin(), after which add_wire throws.
    const auto led_wires = add_lines("leds", numbered("led", Board::kLedCount), leds.outputs(1));
    const auto button_wires = add_lines("buttons", Board::button_labels(), buttons.inputs(1));
    const auto switch_wires = add_lines("dip_switches", numbered("dip", Board::kDipSwitchCount), switches.inputs(1));
    for (const ScAgent::TestName &t : ScAgent::tests())
        test_wires_.emplace_back(t.name, vcd_.add_wire("test_under_way", wire_name(t.name), false));
    vcd_.begin();
    // The hooks go in after begin(), so a change can't reach the dump before its header. They
    // capture this, so the object must stay where it is while they can fire; the wire lists are
    // captured by value because the locals end with the constructor.
    board.sc().on_test_under_way([this](const std::string &name) { record_test(name); });
    leds.on_outputs(1, [this, led_wires](uint32_t levels) { record(led_wires, levels); });
    buttons.on_inputs(1, [this, button_wires](uint32_t levels) { record(button_wires, levels); });
    switches.on_inputs(1, [this, switch_wires](uint32_t levels) { record(switch_wires, levels); });
}

// Adding half of kCounterHz before the division rounds to nearest. At 99,999,001 Hz, 49 counts
// give 98,999,500, which divides to 0, and 51 give 100,999,500, which divides to 1. The product is
// 128 bits wide so that long runs don't overflow it.
uint64_t PanelVcd::microseconds(uint64_t counts)
{
    // Rounded to the nearest microsecond.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(counts) * 1'000'000U + kCounterHz / 2;
    return static_cast<uint64_t>(scaled / kCounterHz);
}

std::vector<size_t> PanelVcd::add_lines(const char *scope, const std::vector<std::string> &names, uint32_t levels)
{
    std::vector<size_t> wires;
    // Position in the returned list equals the bit number, which record() relies on. Levels 0b0101
    // start wires 0 and 2 high.
    for (size_t bit = 0; bit < names.size(); ++bit)
        wires.push_back(vcd_.add_wire(scope, names[bit], (levels >> bit) & 1U));
    return wires;
}

void PanelVcd::record(const std::vector<size_t> &wires, uint32_t levels)
{
    const uint64_t time = microseconds(board_.clock().now());
    // Every wire is passed on, changed or not; the writer drops those whose value is the same.
    for (size_t bit = 0; bit < wires.size(); ++bit)
        vcd_.change(time, wires[bit], (levels >> bit) & 1U);
}

// The named test's wire high, every other low ("": none under way).
void PanelVcd::record_test(const std::string &name)
{
    const uint64_t time = microseconds(board_.clock().now());
    // When one test follows another directly, the old wire falls and the new one rises at the same
    // time.
    for (const auto &[test, wire] : test_wires_)
        vcd_.change(time, wire, test == name);
}

// Nothing in this class calls it, so the owner must, once the last change is in; the closing time
// shows how long the final levels lasted.
void PanelVcd::finish() { vcd_.end(microseconds(board_.clock().now())); }

} // namespace vboard
