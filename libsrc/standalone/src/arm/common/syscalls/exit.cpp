/* C library exit path: there is nothing to return to, so the core stops here. */
#include <unistd.h>

#include "kel_stop.h"
#include "kel_types.h"

extern "C" void _exit(int status)
{
    (void)status;
    Kel_StopCore("exit", "_exit", 0);
}
