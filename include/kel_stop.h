/* Stopping the core: a failed assertion with Kel_AssertWait set, the default exception
 * handlers and _exit end here. On the board the core spins on a branch-to-self; on the PC
 * the virtual board reports why and where. */
#pragma once

#include "kel_types.h"
#include "kel_stop_port.h"
