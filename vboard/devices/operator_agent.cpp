// Operator at the bench.
#include "operator_agent.h"

#include <algorithm>
#include <stdexcept>

namespace vboard {

namespace {

// What the operator recognises on the console.
constexpr std::string_view kButtonPrompt = "Press button"; // "Press buttons SW7 or SW6 (1 of 2)"
constexpr std::string_view kSwitchesStart = "DIP switches read timeout";

// The words of a button prompt between "Press button(s)" and the "(i of n)" at its end.
std::vector<std::string_view> named_words(std::string_view prompt)
{
    // A prompt with no " (" makes rfind return npos, so the whole text is kept. The leading
    // "Press" and "buttons" stay in the list too: "Press buttons SW7 or SW6 (1 of 2)" gives Press,
    // buttons, SW7, or, SW6, and the caller passes over words that are no label.
    prompt = prompt.substr(0, prompt.rfind(" ("));
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < prompt.size()) {
        // After the last word find_first_of returns npos, which min turns into the end of the
        // prompt. Two separators in a row, as in "SW7, SW6", give end == at, and that empty word
        // is dropped.
        const size_t end = std::min(prompt.find_first_of(" ,", at), prompt.size());
        if (end > at)
            words.push_back(prompt.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

} // namespace

// held_until_ is sized from the member panel_, as the parameter has been moved from by then; this
// relies on panel_ being declared before it. The console and clock callbacks capture this, so the
// agent must stay at its address for as long as they can run.
OperatorAgent::OperatorAgent(VirtualClock &clock, ConsoleLines &console, Panel panel, OperatorConfig settings)
    : clock_(clock), panel_(std::move(panel)), settings_(std::move(settings)), held_until_(panel_.labels.size(), 0)
{
    // Every operator reads the console; only a responsive one answers it.
    console.subscribe([this](std::string_view line) { on_console_line(line); });
    if (settings_.mode == OperatorConfig::Mode::Script)
        schedule_script();
}

uint32_t OperatorAgent::button_mask(const std::vector<std::string> &labels) const
{
    uint32_t mask = 0;
    for (const std::string &label : labels) {
        const auto it = std::find(panel_.labels.begin(), panel_.labels.end(), label);
        if (it == panel_.labels.end())
            throw std::invalid_argument("operator: no button labelled '" + label + "'");
        // The position in panel_.labels is the bit number: with labels SW6, SW7 the label SW7
        // gives mask 2. A label listed twice sets the same bit again.
        mask |= 1U << (it - panel_.labels.begin());
    }
    return mask;
}

void OperatorAgent::schedule_script()
{
    const uint32_t all_switches = (1U << panel_.switch_count) - 1;
    for (const OperatorConfig::Action &action : settings_.script) {
        const uint64_t when = VirtualClock::counts_from_seconds(action.at_s);
        if (!action.press.empty()) {
            const uint32_t buttons = button_mask(action.press);
            const double hold_s = action.hold_s.value_or(settings_.hold_s);
            clock_.schedule_at(when, [this, buttons, hold_s] { press(buttons, hold_s); });
        }
        // An action may both press and set switches; the two moves are then scheduled for the same
        // time, the press first.
        if (action.dip) {
            if ((*action.dip & ~all_switches) != 0)
                throw std::invalid_argument("operator: switch pattern wider than the DIP switches");
            clock_.schedule_at(when, [this, positions = *action.dip] { set_switches(positions); });
        }
    }
}

void OperatorAgent::press(uint32_t buttons, double hold_s)
{
    // A press can only lengthen what is already under way. A button pressed at 1.0 s and again at
    // 1.2 s, each for 0.3 s, is due at 1.5 s, and one marked kHeld keeps that mark because it is
    // the largest value.
    const uint64_t until = clock_.now() + VirtualClock::counts_from_seconds(hold_s);
    for (size_t b = 0; b < held_until_.size(); ++b) {
        if (buttons & (1U << b))
            held_until_[b] = std::max(held_until_[b], until);
    }
    pressed_ |= buttons;
    panel_.buttons.drive_inputs(1, pressed_);
    if (activity_) {
        activity_->end_open("operator prompt");
        std::string label = "press";
        for (size_t b = 0; b < panel_.labels.size(); ++b)
            label += (buttons & (1U << b)) ? " " + panel_.labels[b] : "";
        activity_->span("operator", label, clock_.now(), until);
    }
    // Each press schedules its own check and cancels none. In the example above the check at 1.3 s
    // finds the button due at 1.5 s and leaves it down; the second check lets it go.
    clock_.schedule_at(until, [this] { release_due(); });
}

void OperatorAgent::hold(uint32_t buttons)
{
    for (size_t b = 0; b < held_until_.size(); ++b) {
        if (buttons & (1U << b))
            held_until_[b] = kHeld;
    }
    pressed_ |= buttons;
    panel_.buttons.drive_inputs(1, pressed_);
    if (activity_)
        activity_->end_open("operator prompt");
}

void OperatorAgent::release(uint32_t buttons)
{
    for (size_t b = 0; b < held_until_.size(); ++b) {
        // Only buttons put down by hold() are let go here; a timed press keeps its own end.
        // Setting the end to the current time makes release_due() clear the bit straight away.
        if ((buttons & (1U << b)) && held_until_[b] == kHeld) {
            held_until_[b] = clock_.now();
            if (activity_)
                activity_->span("operator", "released " + panel_.labels[b], clock_.now(), clock_.now());
        }
    }
    release_due();
}

uint32_t OperatorAgent::held() const
{
    uint32_t buttons = 0;
    for (size_t b = 0; b < held_until_.size(); ++b)
        buttons |= held_until_[b] == kHeld ? 1U << b : 0;
    return buttons;
}

// A button pressed again while held stays down until its last press ends.
void OperatorAgent::release_due()
{
    for (size_t b = 0; b < held_until_.size(); ++b) {
        // kHeld lies beyond any time the clock reaches, so held buttons stay down. Buttons never
        // pressed have time 0 and are cleared again without effect.
        if (held_until_[b] <= clock_.now())
            pressed_ &= ~(1U << b);
    }
    panel_.buttons.drive_inputs(1, pressed_);
}

void OperatorAgent::set_switches(uint32_t positions)
{
    panel_.switches.drive_inputs(1, positions);
    if (activity_) {
        std::string label = "DIP switches ";
        // The highest switch is written first, as in a binary number: with four switches,
        // positions 3 gives "0011". Testing n before the decrement lets the unsigned counter stop
        // at zero.
        for (unsigned n = panel_.switch_count; n-- > 0;)
            label += (positions & (1U << n)) ? '1' : '0';
        activity_->span("operator", label, clock_.now(), clock_.now());
    }
}

void OperatorAgent::turn_switch(unsigned n, bool on)
{
    // The present positions are read back at each move, so a change made by a script or a test
    // between two moves is kept.
    const uint32_t positions = switches();
    set_switches(on ? positions | (1U << n) : positions & ~(1U << n));
}

void OperatorAgent::on_console_line(std::string_view line)
{
    const bool button_prompt = line.substr(0, kButtonPrompt.size()) == kButtonPrompt;
    const bool switches_prompt = line.substr(0, kSwitchesStart.size()) == kSwitchesStart;
    // For a line of nothing but line ends find_last_not_of returns npos, and adding 1 wraps to 0,
    // so text is empty. Such a line leaves the waiting prompt as it is.
    const std::string text(line.substr(0, line.find_last_not_of("\r\n") + 1));
    if (button_prompt || switches_prompt) {
        waiting_prompt_ = text;
        prompt_since_s_ = clock_.seconds();
    } else if (!text.empty()) {
        waiting_prompt_.clear();
    }
    if (activity_) {
        if (button_prompt || switches_prompt)
            activity_->begin("operator prompt", text);
        else if (line.find_first_not_of("\r\n") != std::string_view::npos)
            activity_->end_open("operator prompt");
    }
    // The waiting prompt and the activity log are kept up to date in every mode; only the
    // answering below depends on the mode.
    if (settings_.mode != OperatorConfig::Mode::Responsive)
        return;
    if (button_prompt)
        answer_button_prompt(line);
    else if (switches_prompt)
        work_the_switches();
}

// Presses the first button the prompt names; a prompt naming none is left unanswered.
void OperatorAgent::answer_button_prompt(std::string_view prompt)
{
    for (std::string_view word : named_words(prompt)) {
        const auto it = std::find(panel_.labels.begin(), panel_.labels.end(), word);
        if (it == panel_.labels.end())
            continue;
        const uint32_t button = 1U << (it - panel_.labels.begin());
        // The button's mask is captured by value and not the word, which is a view into a console
        // line that may be gone when the reaction time is over.
        clock_.schedule_in(VirtualClock::counts_from_seconds(settings_.react_s),
                           [this, button] { press(button, settings_.hold_s); });
        return;
    }
}

// Every switch on, one at a time, then every switch off, one at a time.
void OperatorAgent::work_the_switches()
{
    const unsigned n = panel_.switch_count;
    // All moves are scheduled at once, the first n turning switches on and the rest turning them
    // off. With four switches and the default times, switch 0 goes on at 0.8 s after the prompt,
    // switch 0 goes off at 2.8 s and switch 3 goes off last at 4.3 s.
    for (unsigned move = 0; move < 2 * n; ++move) {
        const double after_s = settings_.react_s + move * settings_.switch_s;
        clock_.schedule_in(VirtualClock::counts_from_seconds(after_s),
                           [this, n, move] { turn_switch(move % n, move < n); });
    }
}

} // namespace vboard
