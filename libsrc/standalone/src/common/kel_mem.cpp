/* Width-aware memory copy. Every access goes through the register access layer, since
 * the source or destination may be a device (the OSPI FIFO, its memory window). */
#include "kel_mem.h"

#include "kel_io.h"

void Kel_MemCpy(void *dst, const void *src, u32 cnt)
{
    UINTPTR Dst = reinterpret_cast<UINTPTR>(dst);
    UINTPTR Src = reinterpret_cast<UINTPTR>(src);

    for (u32 Words = cnt / 4U; Words != 0U; --Words) {
        Kel_Out32(Dst, Kel_In32(Src));
        Dst += 4U;
        Src += 4U;
    }
    u32 Left = cnt % 4U;
    if (Left >= 2U) {
        Kel_Out16(Dst, Kel_In16(Src));
        Dst += 2U;
        Src += 2U;
        Left -= 2U;
    }
    if (Left == 1U) {
        Kel_Out8(Dst, Kel_In8(Src));
    }
}
