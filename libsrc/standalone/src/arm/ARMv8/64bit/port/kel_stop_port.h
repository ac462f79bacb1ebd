/* Board side of stopping the core: a tight branch-to-self, interrupt mask unchanged. */
#pragma once

[[noreturn]] static inline void Kel_StopCore(const char8 *Why, const char8 *Where, s32 Line)
{
    (void)Why;
    (void)Where;
    (void)Line;
    for (;;) {
        __asm__ volatile("b .");
    }
}
