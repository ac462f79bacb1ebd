// Streaming the console.
#include "bench/console_echo.h"

namespace vboard {

ConsoleEcho::ConsoleEcho(std::FILE *out, bool timestamps, std::function<double()> now_s)
    : out_(out), timestamps_(timestamps), now_s_(std::move(now_s))
{
}

std::string ConsoleEcho::prefix(double seconds)
{
    char text[48];
    // Padded to eleven characters with six decimals, so 12.345678 gets two leading spaces and
    // lines stay aligned.
    std::snprintf(text, sizeof text, "[%11.6f] ", seconds);
    return text;
}

void ConsoleEcho::put(uint8_t byte)
{
    // opens_line comes first in the condition so that the timer sees every byte, even with
    // timestamps off.
    if (line_timer_.opens_line(byte) && timestamps_)
        std::fputs(prefix(now_s_()).c_str(), out_);
    std::fputc(byte, out_);
    if (byte == '\n')
        std::fflush(out_);
}

} // namespace vboard
