// Scenario section "operator".
#include "operator_agent.h"

#include <algorithm>

namespace vboard {

namespace {

using json = nlohmann::json;

OperatorConfig::Mode operator_mode(const ScenarioReader &r, const json &value, const std::string &key)
{
    const std::string mode = r.text(value, key);
    if (mode == "responsive")
        return OperatorConfig::Mode::Responsive;
    if (mode == "absent")
        return OperatorConfig::Mode::Absent;
    if (mode == "script")
        return OperatorConfig::Mode::Script;
    // No return follows, so the function counts on r.fail not coming back.
    r.fail(key, "must be \"responsive\", \"absent\" or \"script\", not \"" + mode + "\"");
}

// One label or a list of labels of buttons pressed together.
std::vector<std::string> pressed_buttons(const ScenarioReader &r, const json &value, const std::string &key,
                                         const std::vector<std::string> &known)
{
    std::vector<std::string> labels;
    if (value.is_string()) {
        // A single label becomes a list of one, so the check against the board's buttons below
        // serves both forms. An empty list is refused, which lets the caller take an empty result
        // to mean that no 'press' was given.
        labels.push_back(value.get<std::string>());
    } else if (value.is_array() && !value.empty()) {
        for (size_t i = 0; i < value.size(); ++i)
            labels.push_back(r.text(value[i], key + "[" + std::to_string(i) + "]"));
    } else {
        r.fail(key, "must be a button label or a list of them");
    }
    for (const std::string &label : labels) {
        if (std::find(known.begin(), known.end(), label) != known.end())
            continue;
        std::string names;
        // Joins the names for the message: one name stands alone, three read "SW5, SW6 and SW7".
        for (size_t i = 0; i < known.size(); ++i)
            names += (i == 0 ? "" : i + 1 == known.size() ? " and " : ", ") + known[i];
        r.fail(key, "names no button of the board: '" + label + "' (the buttons are " + names + ")");
    }
    return labels;
}

uint32_t switch_positions(const ScenarioReader &r, const json &value, const std::string &key, unsigned switch_count)
{
    // Any bit left after shifting out the existing switches belongs to none: with four switches
    // 0xF leaves 0 and passes, 0x1F leaves 1 and fails. The 64-bit type keeps the shift defined
    // even for 32 switches.
    const uint64_t positions = r.number(value, key, 0xFFFFFFFF);
    if ((positions >> switch_count) != 0)
        r.fail(key, "is wider than the " + std::to_string(switch_count) + " DIP switches");
    return static_cast<uint32_t>(positions);
}

OperatorConfig::Action operator_action(const ScenarioReader &r, const json &value, const std::string &key,
                                       const std::vector<std::string> &labels, unsigned switch_count)
{
    OperatorConfig::Action action;
    // at_s defaults to 0, which is also a valid time, so its value cannot tell whether the key was
    // given.
    bool timed = false;
    r.object(value, key, {
        {"at_s", [&](const json &x, const std::string &k) { action.at_s = r.seconds(x, k, true); timed = true; }},
        {"press", [&](const json &x, const std::string &k) { action.press = pressed_buttons(r, x, k, labels); }},
        {"hold_s", [&](const json &x, const std::string &k) { action.hold_s = r.seconds(x, k, false); }},
        {"dip", [&](const json &x, const std::string &k) { action.dip = switch_positions(r, x, k, switch_count); }},
    });
    // These checks wait until the whole object has been read, because 'hold_s' may come before the
    // 'press' it belongs to.
    if (!timed)
        r.fail(key, "needs 'at_s', its time in virtual seconds");
    if (action.press.empty() && !action.dip)
        r.fail(key, "must 'press' buttons or set the 'dip' switches");
    if (action.hold_s && action.press.empty())
        r.fail(key + ".hold_s", "belongs to a 'press'");
    return action;
}

} // namespace

// Keys left out keep the defaults of OperatorConfig. Labels and switch patterns are checked here
// against the board's panel, so a bad one is reported with its scenario key before OperatorAgent
// would throw on it.
OperatorConfig read_operator_section(const ScenarioReader &r, const json &value, const std::string &key,
                                     const std::vector<std::string> &button_labels, unsigned switch_count)
{
    OperatorConfig op;
    // Records that the key was present, so that even an empty script is refused in another mode.
    bool scripted = false;
    r.object(value, key, {
        {"mode", [&](const json &x, const std::string &k) { op.mode = operator_mode(r, x, k); }},
        {"react_s", [&](const json &x, const std::string &k) { op.react_s = r.seconds(x, k, true); }},
        {"hold_s", [&](const json &x, const std::string &k) { op.hold_s = r.seconds(x, k, false); }},
        {"switch_s", [&](const json &x, const std::string &k) { op.switch_s = r.seconds(x, k, true); }},
        {"script",
         [&](const json &x, const std::string &k) {
             if (!x.is_array())
                 r.fail(k, "must be a list of timed actions");
             op.script.clear();
             for (size_t i = 0; i < x.size(); ++i)
                 op.script.push_back(
                     operator_action(r, x[i], k + "[" + std::to_string(i) + "]", button_labels, switch_count));
             scripted = true;
         }},
    });
    // Checked after the object, since "mode" may follow "script". The reverse is accepted: mode
    // "script" without a list gives an operator who makes no moves of its own.
    if (scripted && op.mode != OperatorConfig::Mode::Script)
        r.fail(key + ".script", "needs \"mode\": \"script\"");
    return op;
}

} // namespace vboard
