/* PC side of stopping the core: the virtual board ends the run and reports why and where. */
#pragma once

namespace vboard::port {
[[noreturn]] void stop_core(const char8 *Why, const char8 *Where, s32 Line);
} // namespace vboard::port

[[noreturn]] static inline void Kel_StopCore(const char8 *Why, const char8 *Where, s32 Line)
{
    vboard::port::stop_core(Why, Where, Line);
}
