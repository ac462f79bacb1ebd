// Scenario section "pl_uart".
#include "uart16550.h"

namespace vboard {

namespace {
using json = nlohmann::json;
} // namespace

// `c` starts from the defaults of Uart16550Config, so `stuck` stays false unless the handler
// stores a value from the section.
Uart16550Config read_pl_uart_section(const ScenarioReader &r, const nlohmann::json &value, const std::string &key)
{
    Uart16550Config c;
    r.object(value, key, {
        {"stuck", [&](const json &x, const std::string &k) { c.stuck = r.boolean(x, k); }},
    });
    return c;
}

} // namespace vboard
