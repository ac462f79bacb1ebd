/* The push-button test's wait for one operator press. */
#pragma once

#include "kel_types.h"

/* Waits for a press among the buttons in accept, stores the pressed ones (masked with
 * accept) in *pressed, then waits until no button at all is held. 0 on success, 1 on a
 * timeout in either wait. */
int ReadButton(u32 accept, u32 *pressed);
