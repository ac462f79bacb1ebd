/* C library heap: a bump allocator over the heap section the linker script reserves.
 * Nothing in the firmware allocates; this only satisfies the library. */
#include <cstddef>

#include "kel_types.h"

extern "C" {

/* Bounds of the heap section, from the linker script. */
extern char8 _heap_start[];
extern char8 _heap_end[];

void *_sbrk(ptrdiff_t incr);

}

static char8 *Kel_HeapBreak = _heap_start;

extern "C" void *_sbrk(ptrdiff_t incr)
{
    const UINTPTR Previous = reinterpret_cast<UINTPTR>(Kel_HeapBreak);
    const UINTPTR Next = Previous + static_cast<UINTPTR>(incr);
    if (Next > reinterpret_cast<UINTPTR>(_heap_end)) {
        return reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    }
    Kel_HeapBreak = reinterpret_cast<char8 *>(Next);
    return reinterpret_cast<void *>(Previous);
}
