// Scenario section "console_uart".
#include "pl011.h"

namespace vboard {

namespace {
using json = nlohmann::json;
} // namespace

ConsoleUartConfig read_console_uart_section(const ScenarioReader &r, const nlohmann::json &value,
                                            const std::string &key)
{
    ConsoleUartConfig c;
    r.object(value, key, {
        {"baud",
         [&](const json &x, const std::string &k) {
             // number() caps the value at kMaxBaud, so the cast to 32 bits is lossless. The lower
             // bound also keeps zero away from the Pl011 constructor, which divides by the baud.
             const uint64_t baud = r.number(x, k, ConsoleUartConfig::kMaxBaud);
             if (baud < ConsoleUartConfig::kMinBaud)
                 r.fail(k, "must be at least " + std::to_string(ConsoleUartConfig::kMinBaud));
             c.baud = static_cast<uint32_t>(baud);
         }},
    });
    return c;
}

} // namespace vboard
