// The firmware's delays for test code. On the PC the firmware's usleep, msleep and sleep
// are built under other names, beside the C library's functions of the same names;
// <unistd.h> is read first under the real names, then the firmware's header under the
// firmware's.
#pragma once

#include <unistd.h>

#define usleep kel_usleep
#define msleep kel_msleep
#define sleep kel_sleep
#include "keltimer.h"
